// The records a real host reads keep the layout of its own declarations on both targets: the
// 32-bit Windows host (ILP32, doubles aligned to 8 in records) and 64-bit builds (LP64 / LLP64).
// The checks are the compiler's: a moved field fails the build of the tests on that target.
#include <cstddef>
#include <cstdint>

#include "host/bone_info.h"
#include "host/channel_info.h"
#include "host/envelope_service.h"
#include "host/interface_info.h"
#include "host/interface_record.h"
#include "host/item_info.h"
#include "host/module_descriptor.h"
#include "host/motion_handler.h"
#include "host/panel_services.h"
#include "host/save_load.h"
#include "host/xpanel.h"

namespace {

// Picks the expected offset by pointer size at compile time and names the field in the error. For
// HostTagInfo's tag it demands 4 where pointers have 4 bytes and 8 elsewhere, and a failure reads
// "HostTagInfo::tag moved".
#define QM_EXPECT_LAYOUT(type, field, offset32, offset64) \
    static_assert(offsetof(type, field) == (sizeof(void*) == 4 ? (offset32) : (offset64)), #type "::" #field " moved")
// Complements the offsets: a field appended at the end moves no earlier field, but it can change
// the size.
#define QM_EXPECT_SIZE(type, size32, size64) \
    static_assert(sizeof(type) == (sizeof(void*) == 4 ? (size32) : (size64)), "sizeof(" #type ") changed")

// Both macros take every pointer size other than 4 as 64-bit, so a third width has to be refused
// here.
static_assert(sizeof(void*) == 4 || sizeof(void*) == 8, "a 32-bit or a 64-bit target");
// The expected numbers below are worked out from these widths.
static_assert(sizeof(std::uint32_t) == 4 && sizeof(double) == 8 && sizeof(float) == 4);

// The first three fields keep offsets 0, 4 and 8 on both targets. From startup on, the step is a
// pointer's size: 12, 16, 20 against 16, 24, 32, which ends the record at 24 and 40.
QM_EXPECT_SIZE(HostModuleDescriptor, 24, 40);
QM_EXPECT_LAYOUT(HostModuleDescriptor, sysSync, 0, 0);
QM_EXPECT_LAYOUT(HostModuleDescriptor, sysVersion, 4, 4);
QM_EXPECT_LAYOUT(HostModuleDescriptor, sysMachine, 8, 8);
QM_EXPECT_LAYOUT(HostModuleDescriptor, startup, 12, 16);
QM_EXPECT_LAYOUT(HostModuleDescriptor, shutdown, 16, 24);
QM_EXPECT_LAYOUT(HostModuleDescriptor, serverDefs, 20, 32);

// Four pointer-sized slots: 4 * 4 = 16 bytes and 4 * 8 = 32.
QM_EXPECT_SIZE(HostServerRecord, 16, 32);
QM_EXPECT_LAYOUT(HostServerRecord, className, 0, 0);
QM_EXPECT_LAYOUT(HostServerRecord, name, 4, 8);
QM_EXPECT_LAYOUT(HostServerRecord, activate, 8, 16);
QM_EXPECT_LAYOUT(HostServerRecord, tagInfo, 12, 24);

// A pointer and a 32-bit word: 8 bytes on the 32-bit host, padded to 16 on 64-bit targets.
QM_EXPECT_SIZE(HostTagInfo, 8, 16);
QM_EXPECT_LAYOUT(HostTagInfo, text, 0, 0);
QM_EXPECT_LAYOUT(HostTagInfo, tag, 4, 8);

QM_EXPECT_SIZE(HostMotionHandler, 16, 32);
QM_EXPECT_LAYOUT(HostMotionHandler, inst, 0, 0);
QM_EXPECT_LAYOUT(HostMotionHandler, item, 4, 8);
QM_EXPECT_LAYOUT(HostMotionHandler, evaluate, 8, 16);
// On 64-bit targets flags has bytes 24 to 32 to itself, so a 4-byte field with padding after it
// and an 8-byte field both fit these numbers.
QM_EXPECT_LAYOUT(HostMotionHandler, flags, 12, 24);

// Seven slots of one pointer each, 28 and 56 bytes. Swapping two callbacks would leave the size as
// it is; only the offsets by name catch that.
QM_EXPECT_SIZE(HostInstanceFuncs, 28, 56);
QM_EXPECT_LAYOUT(HostInstanceFuncs, priv, 0, 0);
QM_EXPECT_LAYOUT(HostInstanceFuncs, create, 4, 8);
QM_EXPECT_LAYOUT(HostInstanceFuncs, destroy, 8, 16);
QM_EXPECT_LAYOUT(HostInstanceFuncs, copy, 12, 24);
QM_EXPECT_LAYOUT(HostInstanceFuncs, load, 16, 32);
QM_EXPECT_LAYOUT(HostInstanceFuncs, save, 20, 40);
QM_EXPECT_LAYOUT(HostInstanceFuncs, describe, 24, 48);

QM_EXPECT_SIZE(HostItemFuncs, 8, 16);
QM_EXPECT_LAYOUT(HostItemFuncs, useItems, 0, 0);
QM_EXPECT_LAYOUT(HostItemFuncs, changeID, 4, 8);

QM_EXPECT_SIZE(HostInterface, 16, 32);
QM_EXPECT_LAYOUT(HostInterface, inst, 0, 0);
QM_EXPECT_LAYOUT(HostInterface, panel, 4, 8);
QM_EXPECT_LAYOUT(HostInterface, options, 8, 16);
QM_EXPECT_LAYOUT(HostInterface, command, 12, 24);

// The first slot is not checked by name here; the offset of writeText only fixes the room before
// it, 4 or 8 bytes. HostLoadState below follows the same pattern.
QM_EXPECT_SIZE(HostSaveState, 12, 24);
QM_EXPECT_LAYOUT(HostSaveState, writeText, 4, 8);
QM_EXPECT_LAYOUT(HostSaveState, writeFloats, 8, 16);
QM_EXPECT_SIZE(HostLoadState, 12, 24);
QM_EXPECT_LAYOUT(HostLoadState, readText, 4, 8);
QM_EXPECT_LAYOUT(HostLoadState, readFloats, 8, 16);

#if defined(_WIN32) || !defined(__i386__)
// The Windows host aligns the double to 8 bytes; only the i386 System V ABI would put it at 12.
QM_EXPECT_SIZE(HostMotionAccess, 32, 48);
QM_EXPECT_LAYOUT(HostMotionAccess, data, 0, 0);
QM_EXPECT_LAYOUT(HostMotionAccess, item, 4, 8);
QM_EXPECT_LAYOUT(HostMotionAccess, frame, 8, 16);
// On the 32-bit host the three fields before it end at 12, and the double's alignment moves time
// on to 16, leaving a 4-byte gap. On 64-bit targets they end at 24, already a multiple of 8.
QM_EXPECT_LAYOUT(HostMotionAccess, time, 16, 24);
QM_EXPECT_LAYOUT(HostMotionAccess, read, 24, 32);
// The last pointer ends at 28 + 4 = 32 or 40 + 8 = 48, both multiples of 8, so no padding follows.
QM_EXPECT_LAYOUT(HostMotionAccess, write, 28, 40);
#endif

// Panel records: the int record's value is one machine word; the float record's double is
// aligned to 8 on every target that matters.
QM_EXPECT_SIZE(HostIntValue, 8, 16);
QM_EXPECT_LAYOUT(HostIntValue, value, 4, 8);
#if defined(_WIN32) || !defined(__i386__)
QM_EXPECT_SIZE(HostFloatValue, 16, 16);
// Unlike the int record's value, this one stays at 8 on both targets: after a 4-byte start the
// double still skips to the next multiple of 8.
QM_EXPECT_LAYOUT(HostFloatValue, value, 8, 8);
// As large as HostFloatValue on both targets, though HostIntValue takes only 8 bytes on the 32-bit
// one.
QM_EXPECT_SIZE(HostValue, 16, 16);
#endif
QM_EXPECT_SIZE(HostItemListDesc, 24, 40);
QM_EXPECT_LAYOUT(HostItemListDesc, global, 4, 8);
QM_EXPECT_LAYOUT(HostItemListDesc, itemType, 8, 16);
QM_EXPECT_LAYOUT(HostItemListDesc, list, 12, 24);
QM_EXPECT_LAYOUT(HostItemListDesc, count, 16, 32);
// On 64-bit targets count and width share one 8-byte slot, at 32 and 36, so the record ends at 40
// and not at 48.
QM_EXPECT_LAYOUT(HostItemListDesc, width, 20, 36);
QM_EXPECT_SIZE(HostChoiceDesc, 12, 24);
QM_EXPECT_LAYOUT(HostChoiceDesc, labels, 4, 8);
QM_EXPECT_LAYOUT(HostChoiceDesc, vertical, 8, 16);
QM_EXPECT_SIZE(HostControl, 16, 32);
// The fourth slot, 3 * 4 = 12 or 3 * 8 = 24; together with the size it fixes how much room the
// slots before it take.
QM_EXPECT_LAYOUT(HostControl, priv, 12, 24);
QM_EXPECT_SIZE(HostPanelFuncs, 24, 48);
// The sixth and last slot: five pointers come before it, 20 or 40 bytes, and one more gives the
// size, 24 or 48.
QM_EXPECT_LAYOUT(HostPanelFuncs, addControl, 20, 40);
QM_EXPECT_SIZE(HostXPanelEntry, 12, 24);
QM_EXPECT_LAYOUT(HostXPanelEntry, label, 4, 8);
QM_EXPECT_LAYOUT(HostXPanelEntry, type, 8, 16);

// The five scene-service tables: entries in the host's order, one pointer each.
QM_EXPECT_SIZE(HostItemInfo, 36, 72);
// Entry k, counted from 0, lies at 4k or 8k: param is entry 7, at 28 or 56. An entry inserted
// earlier would shift all those after it.
QM_EXPECT_LAYOUT(HostItemInfo, first, 0, 0);
QM_EXPECT_LAYOUT(HostItemInfo, next, 4, 8);
QM_EXPECT_LAYOUT(HostItemInfo, firstChild, 8, 16);
QM_EXPECT_LAYOUT(HostItemInfo, nextChild, 12, 24);
QM_EXPECT_LAYOUT(HostItemInfo, parent, 16, 32);
QM_EXPECT_LAYOUT(HostItemInfo, type, 20, 40);
QM_EXPECT_LAYOUT(HostItemInfo, name, 24, 48);
QM_EXPECT_LAYOUT(HostItemInfo, param, 28, 56);
QM_EXPECT_LAYOUT(HostItemInfo, chanGroup, 32, 64);

// With a single entry, the size is what shows a second one being added, since the first stays at 0
// regardless.
QM_EXPECT_SIZE(HostBoneInfo, 4, 8);
QM_EXPECT_LAYOUT(HostBoneInfo, restLength, 0, 0);

QM_EXPECT_SIZE(HostChannelInfo, 24, 48);
QM_EXPECT_LAYOUT(HostChannelInfo, nextGroup, 0, 0);
QM_EXPECT_LAYOUT(HostChannelInfo, nextChannel, 4, 8);
QM_EXPECT_LAYOUT(HostChannelInfo, groupName, 8, 16);
QM_EXPECT_LAYOUT(HostChannelInfo, channelName, 12, 24);
QM_EXPECT_LAYOUT(HostChannelInfo, channelEnvelope, 16, 32);
QM_EXPECT_LAYOUT(HostChannelInfo, envelopeValue, 20, 40);

// Twelve entries, 48 or 96 bytes. Compiled code reaches an entry by its offset and not by its
// name, so a reordered table would call the wrong function.
QM_EXPECT_SIZE(HostEnvelopeFuncs, 48, 96);
QM_EXPECT_LAYOUT(HostEnvelopeFuncs, create, 0, 0);
QM_EXPECT_LAYOUT(HostEnvelopeFuncs, destroy, 4, 8);
QM_EXPECT_LAYOUT(HostEnvelopeFuncs, createGroup, 8, 16);
QM_EXPECT_LAYOUT(HostEnvelopeFuncs, destroyGroup, 12, 24);
QM_EXPECT_LAYOUT(HostEnvelopeFuncs, save, 16, 32);
QM_EXPECT_LAYOUT(HostEnvelopeFuncs, load, 20, 40);
QM_EXPECT_LAYOUT(HostEnvelopeFuncs, findKey, 24, 48);
QM_EXPECT_LAYOUT(HostEnvelopeFuncs, nextKey, 28, 56);
QM_EXPECT_LAYOUT(HostEnvelopeFuncs, createKey, 32, 64);
QM_EXPECT_LAYOUT(HostEnvelopeFuncs, destroyKey, 36, 72);
QM_EXPECT_LAYOUT(HostEnvelopeFuncs, keySet, 40, 80);
// Entry 11, the last: 11 * 4 = 44 and 11 * 8 = 88.
QM_EXPECT_LAYOUT(HostEnvelopeFuncs, keyGet, 44, 88);

QM_EXPECT_SIZE(HostInterfaceInfo, 4, 8);
QM_EXPECT_LAYOUT(HostInterfaceInfo, selectedItems, 0, 0);

#undef QM_EXPECT_LAYOUT
#undef QM_EXPECT_SIZE

}  // namespace
