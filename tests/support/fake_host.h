// The one fake host of the unit tests, which drive the plug-in's functions directly: items with
// their hierarchy, names, bones and parameters, channel groups, envelopes and keys behind the
// host's service tables, a motion access record, a log of the calls made and what was written.
// Its tables are public members: a test makes the host fail a service by emptying an entry or
// handing out another table. Once reserve() has run (the constructor does it), its entries
// allocate nothing unless the log is on, so allocation checks see the plug-in alone.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/bone_info.h"
#include "host/channel_info.h"
#include "host/envelope_service.h"
#include "host/interface_info.h"
#include "host/item_info.h"
#include "host/motion_handler.h"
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
    std::array<std::optional<std::array<double, 3>>, 16> params;  // by parameter code; unset ones leave out alone
    std::array<int, 16> paramQueries{};  // by parameter code
    int parentQueries = 0;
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
    double value = 0.0;  // what the channel service answers at every time
};

struct KeyWrite {
    HostEnvelope envelope;
    double time;
    double value;
};

struct RotationWrite {
    std::int32_t param;
    std::array<double, 3> value;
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

// The items of an arm: "Shoulder" > "UpperArm" > "Forearm" > "Hand", bones of the shoulder, and
// "HandCtrl" at the top level.
struct Arm {
    int root, upper, middle, end, controller;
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
    int addEnvelope(const std::string& name, int group, double value = 0.0);
    Arm addArm(double upperLength, double middleLength, double endLength = 1.0);
    void setParam(int item, std::int32_t code, double a, double b, double c);
    // The value of the key at exactly time, if there is one.
    std::optional<double> keyAt(int envelope, double time) const;
    // The access record of an evaluation of the item at time; reads answer keyedRotation.
    HostMotionAccess access(int item, double time);

    std::vector<int> childGroups(int parent) const;
    std::vector<int> envelopesIn(int group) const;

    std::vector<Item> items{Item{}};  // entry 0 stands for none; its children are the top level
    std::vector<Group> groups{Group{}};
    std::vector<Envelope> envelopes{Envelope{}};
    std::vector<int> selection;
    bool logsCalls = true;
    std::vector<std::string> calls;  // every service entry called, by name, while logsCalls
    std::vector<std::int32_t> paramCodes;  // the parameter codes asked for, in order, while logsCalls
    std::vector<KeyWrite> keyWrites;  // every key created or set
    std::array<double, 3> keyedRotation{};
    int rotationReads = 0;
    std::vector<RotationWrite> rotationWrites;

    HostItemInfo itemInfo{};
    HostBoneInfo boneInfo{};
    HostChannelInfo channelInfo{};
    HostEnvelopeFuncs envelopeFuncs{};
    HostInterfaceInfo interfaceInfo{};
    bool offersInterfaceInfo = true;

    // The tables as activation would keep them from this host.
    qm::HostServices services();

private:
    qm::HostServices saved_;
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
