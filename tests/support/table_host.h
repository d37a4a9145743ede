// Scene services that answer at once from tables: item parents and parameters, envelope values
// and keys, and a motion access record, with nothing of a real host's work behind them. The
// golden bits cases and the benchmarks of the plug-in's own share of an evaluation use them.
//
// The service entries take no context, so there is one table, tableScene(). Its items are its
// own (addItem) or items of another host that an instance was bound to (addForeignItem), answered
// as its own; a lookup costs a range check or a comparison, so that counting instructions
// counts the plug-in and not the table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/channel_info.h"
#include "host/envelope_service.h"
#include "host/host_types.h"
#include "host/item_info.h"
#include "host/motion_handler.h"

namespace qm_test {

using Triple = std::array<double, 3>;

// What the tables do besides answering, fixed when the plug-in takes the services (the lookup
// is asked at activation).
enum class TableMode {
    plain,  // every key exists; nothing is kept
    counted,  // as plain, and every service call is counted in calls
    recorded,  // keys exist as keyExists says; every key write is kept in keys
};

struct TableItem {
    HostItem parent = nullptr;
    std::array<Triple, 16> params{};  // by parameter code (HOST_PARAM_*); zeros unless set
};

struct TableKeyWrite {
    int envelope = -1;  // the index in outputs, 9 for another envelope
    double time = -1.0;  // -1 for a value set on a found key
    double value = 0.0;
};

struct TableScene {
    static constexpr std::size_t kMaxItems = 72;
    static constexpr std::size_t kMaxForeignItems = 2;
    static constexpr std::size_t kEnvelopeSlots = 8;

    std::array<TableItem, kMaxItems> items{};
    std::size_t itemCount = 0;
    std::size_t ownBytes = 0;  // itemCount entries
    std::array<HostItem, kMaxForeignItems> foreign{};  // answered by foreignEntries[i]; unused ones match no handle
    std::array<TableItem*, kMaxForeignItems> foreignEntries{};
    std::size_t foreignCount = 0;

    HostEnvelope blend = nullptr;
    HostEnvelope stretch = nullptr;
    double blendValue = 0.0;
    double stretchValue = 0.0;
    std::array<HostEnvelope, 4> outputs{};  // AngleArm1, AngleArm2, ZPosArm2, ZPosArm3
    bool keyExists = true;
    std::vector<TableKeyWrite> keys;

    Triple keyedRotation{};  // what the access record reads
    bool rotationWritten = false;  // and what it was handed
    Triple rotation{};

    std::uint64_t calls = 0;
};

// The one table.
TableScene& tableScene();
// Empties it; `keys` keeps its storage.
void resetTableScene();

// A new item of the tables with its parent (none, or another item of the tables).
HostItem addItem(HostItem parent = nullptr);
// An item of another host answered from a new item of the tables; at most maxForeignItems.
HostItem addForeignItem(HostItem foreign, HostItem parent = nullptr);
// The entry of an item of the tables (own or foreign), or none.
TableItem* tableItem(HostItem item) noexcept;
// Sets a parameter of an item of the tables.
void setParam(HostItem item, std::int32_t code, const Triple& value);
// Envelope handles that only the tables know, 0 to envelopeSlots - 1.
HostEnvelope tableEnvelope(int index);

// The lookup that hands the plug-in the tables' services in the mode.
HostGlobalFunc tableLookup(TableMode mode);
// The tables themselves, in the mode.
const HostItemInfo* tableItems(TableMode mode);
const HostChannelInfo* tableChannels(TableMode mode);
const HostEnvelopeFuncs* tableEnvelopes(TableMode mode);
// An access record for an evaluation of the item at the time: it reads keyedRotation and keeps
// the rotation it is handed.
HostMotionAccess tableAccess(HostItem item, double time);

}  // namespace qm_test
