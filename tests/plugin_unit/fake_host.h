// A small fake host for driving the plug-in's functions directly: a few items, channel groups,
// envelopes and keys behind the host's service tables, with a log of the calls made.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/bone_info.h"
#include "host/channel_info.h"
#include "host/envelope_service.h"
#include "host/interface_info.h"
#include "host/item_info.h"
#include "host/save_load.h"
#include "module/kept_services.h"

namespace fake {

struct Item {
    std::string name;
    bool named = true;  // false: the host gives no text
    std::int32_t kind = HOST_ITEM_OBJECT;
    int parent = 0;
    int owner = 0;  // for bones: the object whose first-of-kind query lists it
    double restLength = 0.0;
    int group = 0;  // its own channel group
    std::vector<int> children;
    std::vector<int> bones;  // for objects: the bones it owns
};

struct Group {
    std::string name;
    bool named = true;
    int parent = 0;
};

struct Envelope {
    std::string name;
    int group = 0;
    std::int32_t type = 0;
    std::vector<std::pair<double, double>> keys;  // time, value
};

// An instance's stored block: texts, floats and envelopes (their keys) in the order written.
struct Stream {
    struct Value {
        enum Kind { text, number, envelope } kind = text;
        std::string textValue;
        float numberValue = 0.0f;
        std::vector<std::pair<double, double>> keys;
        bool operator==(const Value&) const = default;
    };
    std::vector<Value> values;
    std::size_t readPosition = 0;
    std::vector<std::int32_t> textLimits;  // the limit of every text read

    HostSaveState saveState();
    HostLoadState loadState();
};

// While it exists, the one current host: its tables are in qm::hostServices.
class Host {
public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    static Host& current();

    int addItem(const std::string& name, int parent = 0, std::int32_t kind = HOST_ITEM_OBJECT);
    int addBone(const std::string& name, int parent, double restLength = 1.0, int owner = 0);
    int addGroup(const std::string& name, int parent);
    int addEnvelope(const std::string& name, int group);

    std::vector<int> childGroups(int parent) const;
    std::vector<int> envelopesIn(int group) const;

    std::vector<Item> items{Item{}};  // entry 0 stands for none; its children are the top level
    std::vector<Group> groups{Group{}};
    std::vector<Envelope> envelopes{Envelope{}};
    std::vector<int> selection;
    std::vector<std::string> calls;  // every service entry called, by name

    HostItemInfo itemInfo{};
    HostBoneInfo boneInfo{};
    HostChannelInfo channelInfo{};
    HostEnvelopeFuncs envelopeFuncs{};
    HostInterfaceInfo interfaceInfo{};
    bool offersInterfaceInfo = true;

    // The tables as activation would keep them from this host.
    qm::HostServices services();
};

HostItem item(int id);
int id(HostItem item);
HostChanGroup group(int id);
int id(HostChanGroup group);
HostEnvelope envelope(int id);
int id(HostEnvelope envelope);

// The lookup of the current host.
void* HOST_CALL lookup(const char* name, std::int32_t useCode);

}  // namespace fake
