// "LWPanelServices": the panel table and the operations of each control.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "standin/panels/panel_layout.h"
#include "standin/panels/panel_system_impl.h"

namespace standin {

namespace {

// Implements the panel service's function table and the draw, get and set operations of its
// controls. Entries that take a handle look it up in the registry first and do nothing, or answer
// null or 0, when it is unknown. Adding a control creates a record owned by the panel and a shell
// kept by the system; the shell's address is the handle by which the control operations find the
// record again. Those operations log to the control's panel, while a blocking open hands the panel
// to the script player.
int clampExtent(std::intptr_t value) {
    return static_cast<int>(std::clamp<std::intptr_t>(value, -kMaxExtent, kMaxExtent));
}

// A float record's number as a machine word: rounded toward zero, 0 for no number.
std::intptr_t wordOf(double value) {
    // Must come first: std::clamp lets NaN through, and converting NaN to an integer is undefined.
    if (!std::isfinite(value)) return 0;
    constexpr auto kLowest = static_cast<double>(std::numeric_limits<std::int32_t>::min());
    constexpr auto kHighest = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    // Clamping to the 32-bit range before the cast keeps the conversion defined: -2.7 gives -2 and
    // 1e12 gives 2147483647.
    return static_cast<std::intptr_t>(std::clamp(std::trunc(value), kLowest, kHighest));
}

// An integer record's word passes through unchanged, which is how item, event and user data
// pointers reach controlSet.
std::intptr_t wordIn(const HostValue& value) {
    return value.type == HOST_VALUE_FLOAT ? wordOf(value.flt.value) : value.intv.value;
}

double numberIn(const HostValue& value) {
    return value.type == HOST_VALUE_FLOAT ? value.flt.value : static_cast<double>(value.intv.value);
}

// wordIn and numberIn treat any type but float as an integer, so controlGet and controlSet turn
// other records away here before reading them.
bool knownRecord(const HostValue* value) {
    return value != nullptr && (value->type == HOST_VALUE_INT || value->type == HOST_VALUE_FLOAT);
}

ControlGeometry geometryOf(const ControlRecord& control) {
    return controlGeometry(control.kind, control.label, control.listWidth, control.choiceLabels, control.vertical);
}

HostPanel HOST_CALL panelCreate(const char* title, const HostPanelFuncs* /*services*/) {
    PanelSystem::Impl* system = systemForCurrentHost();
    if (system == nullptr || system->refuseNew) return nullptr;
    auto record = std::make_unique<PanelRecord>();
    // The counter behind nextHandleNumber wraps, so a number may still belong to a live panel.
    // findPanel searches all live systems, which keeps handles unique across them.
    do {
        record->handle = reinterpret_cast<HostPanel>(nextHandleNumber());
    } while (findPanel(record->handle) != nullptr);
    record->title = copyText(title);
    // Kept in a local because record is empty once moved into the map, and the handle is still to
    // be returned.
    const HostPanel handle = record->handle;
    system->panels.emplace(handle, std::move(record));
    return handle;
}

void HOST_CALL panelDestroy(HostPanel panel) {
    PanelSystem::Impl* system = nullptr;
    PanelRecord* record = findPanel(panel, &system);
    if (record == nullptr) return;
    // The player of a modal open still walks the panel; it lets go of it when open returns.
    // A panel only left open has no player and goes at once.
    if (record->playing) {
        // Only marked here; panelOpen releases the panel once playModal returns. Until then it
        // accepts no new controls and no further open.
        record->destroyRequested = true;
        return;
    }
    system->release(panel);
}

std::int32_t HOST_CALL panelOpen(HostPanel panel, std::int32_t flags) {
    PanelSystem::Impl* system = nullptr;
    PanelRecord* record = findPanel(panel, &system);
    if (record == nullptr || record->open || record->destroyRequested) return 0;
    if ((flags & HOST_PANEL_OPEN_BLOCKING) == 0) {
        // Shown and left open; a headless host has no user to play a script while it shows.
        record->open = true;
        return 1;
    }
    const std::int32_t result = playModal(*system, *record, flags);
    // Destruction may have been requested during play. The release frees record, so nothing may
    // read it afterwards; result is already a local copy.
    if (record->destroyRequested) system->release(panel);
    return result;
}

void HOST_CALL panelSet(HostPanel panel, std::int32_t attribute, void* value) {
    PanelRecord* record = findPanel(panel);
    if (record == nullptr || value == nullptr) return;
    // The attribute range doubles as the array bound: a negative number would turn into a huge
    // index in the cast below.
    if (attribute < HOST_PAN_X || attribute > HOST_PAN_H) return;
    int given = 0;
    // The caller must supply at least an int's worth of bytes; memcpy reads them whatever the
    // pointer's alignment.
    std::memcpy(&given, value, sizeof given);
    record->attributes[static_cast<std::size_t>(attribute)] = clampExtent(given);
}

void HOST_CALL panelGet(HostPanel panel, std::int32_t attribute, void* value) {
    const PanelRecord* record = findPanel(panel);
    if (record == nullptr || value == nullptr) return;
    if (attribute < HOST_PAN_X || attribute > HOST_PAN_H) return;
    const int answer = record->attributes[static_cast<std::size_t>(attribute)];
    std::memcpy(value, &answer, sizeof answer);
}

bool describeItemList(ControlRecord& control, const HostItemListDesc& desc) {
    control.kind = ControlKind::ItemList;
    control.global = desc.global;
    control.itemType = desc.itemType;
    control.listWidth = std::clamp<std::int32_t>(desc.width, 0, kMaxExtent);
    if (desc.list != nullptr && desc.count > 0) {
        // The count is known to be positive here, so the unsigned cast cannot wrap. The caller's
        // array must hold that many entries, up to the cap; they are copied, so it is not needed
        // after the call.
        const auto count = std::min<std::size_t>(static_cast<std::size_t>(desc.count), kMaxLeftOutItems);
        control.leftOut.assign(desc.list, desc.list + count);
    }
    return true;
}

bool describeChoice(ControlRecord& control, const HostChoiceDesc& desc) {
    control.kind = ControlKind::Choice;
    control.vertical = desc.vertical != 0;
    if (desc.labels != nullptr) {
        // A null pointer ends the labels. The bound is tested first, so an array without one is
        // read for at most kMaxChoiceLabels entries.
        for (std::size_t i = 0; i < kMaxChoiceLabels && desc.labels[i] != nullptr; ++i) {
            control.choiceLabels.push_back(copyText(desc.labels[i]));
        }
    }
    return true;
}

HostControl* HOST_CALL panelAddControl(HostPanel panel, const char* kind, HostControlDesc* desc, const char* label) {
    PanelSystem::Impl* system = nullptr;
    PanelRecord* record = findPanel(panel, &system);
    if (record == nullptr || kind == nullptr || desc == nullptr || record->destroyRequested) {
        return nullptr;
    }
    auto control = std::make_unique<ControlRecord>();
    bool described = false;
    // The kind's name and the description's type must agree before that part of desc is read; a
    // known name with another type adds no control.
    if (std::strcmp(kind, HOST_CONTROL_ITEM_LIST) == 0 && desc->type == HOST_DESC_ITEM_LIST) {
        described = describeItemList(*control, desc->itemList);
    } else if (std::strcmp(kind, HOST_CONTROL_CHOICE) == 0 && desc->type == HOST_DESC_CHOICE) {
        described = describeChoice(*control, desc->choice);
    } else if (std::strcmp(kind, HOST_CONTROL_FLOAT) == 0 && desc->type == HOST_DESC_FLOAT) {
        control->kind = ControlKind::Float;
        described = true;
    }
    // Nothing has been registered yet, so leaving here simply drops the new record.
    if (!described) return nullptr;

    control->label = copyText(label);
    control->panel = record;
    // Taken before the record joins the list, so the first control gets 0. The call log names
    // controls by this index.
    control->index = record->controls.size();
    // Until placed, a new control sits below the one added before it.
    constexpr int kMargin = 8;
    constexpr int kRowGap = 4;
    control->x = kMargin;
    // The first control lands at y 8, a later one kControlHeight + 4 below wherever its
    // predecessor is now, even if controlSet has moved that one. The cap holds a long column
    // within kMaxExtent.
    control->y = record->controls.empty() ? kMargin
                                          : std::min(record->controls.back()->y + kControlHeight + kRowGap, kMaxExtent);
    // The shell's address becomes both the plug-in's handle and the map key, so controlShells must
    // not move its elements as it grows.
    HostControl& shell = system->controlShells.emplace_back();
    shell.draw = controlDraw;
    shell.get = controlGet;
    shell.set = controlSet;
    shell.priv = nullptr;  // records are found through the system's map, never through priv
    control->control = &shell;

    HostControl* handle = &shell;
    // The map gets a plain pointer, and has to get it before the next line empties control. The
    // record itself stays where it is when ownership moves to the panel.
    system->controls.emplace(handle, control.get());
    record->controls.push_back(std::move(control));
    return handle;
}

}  // namespace

const HostPanelFuncs kPanelServicesTable = {panelCreate, panelDestroy, panelOpen, panelSet, panelGet, panelAddControl};

void HOST_CALL controlDraw(HostControl* handle, std::int32_t mode) {
    ControlRecord* control = findControl(handle);
    if (control == nullptr) return;
    PanelCall call;
    call.op = PanelCall::Op::Draw;
    call.control = control->index;
    call.code = mode;
    // Logged before the mode is looked at, so modes the switch ignores appear in the log too.
    control->panel->log(call);
    // A full mode list only stops the recording; the draw below still takes effect.
    if (control->drawModes.size() < kMaxDrawLog) control->drawModes.push_back(mode);
    switch (mode) {
        case HOST_DRAW_HIDE:
            control->hidden = true;
            // Hiding also ends ghosting, so ghost, hide, show leaves a control the user can change
            // again.
            control->ghosted = false;
            break;
        case HOST_DRAW_SHOW:
            control->hidden = false;
            control->ghosted = false;
            break;
        case HOST_DRAW_GHOST:
            // Ghosting dims a control; a hidden one stays hidden until it is shown.
            control->ghosted = true;
            break;
        default:
            break;  // a redraw shows the control as it is, hidden ones stay hidden
    }
}

// Every get and set goes into the panel's call log with the value record as it stands.
void logCall(ControlRecord& control, PanelCall::Op op, std::int32_t attribute, const HostValue& value) {
    PanelCall call;
    call.op = op;
    call.control = control.index;
    call.code = attribute;
    call.floatRecord = value.type == HOST_VALUE_FLOAT;
    // Only the member that fits the record's type is read; the other is logged as 0.
    call.intValue = call.floatRecord ? 0 : value.intv.value;
    call.floatValue = call.floatRecord ? value.flt.value : 0.0;
    control.panel->log(call);
}

void HOST_CALL controlGet(HostControl* handle, std::int32_t attribute, HostValue* value) {
    ControlRecord* control = findControl(handle);
    if (control == nullptr || !knownRecord(value)) return;
    const ControlGeometry geometry = geometryOf(*control);
    // Pointers and integers travel in word and a float field's value in number, so a pointer
    // answered into an integer record never passes through a double and loses no bits.
    std::intptr_t word = 0;
    double number = 0.0;
    bool isNumber = false;
    switch (attribute) {
        case HOST_CTL_X:
            word = control->x;
            break;
        case HOST_CTL_Y:
            word = control->y;
            break;
        case HOST_CTL_W:
            word = geometry.width;
            break;
        case HOST_CTL_H:
            word = geometry.height;
            break;
        case HOST_CTL_VALUE:
            switch (control->kind) {
                case ControlKind::ItemList:
                    word = reinterpret_cast<std::intptr_t>(control->item);
                    break;
                case ControlKind::Choice:
                    word = control->choiceIndex;
                    break;
                case ControlKind::Float:
                    number = control->number;
                    isNumber = true;
                    break;
            }
            break;
        case HOST_CTL_EVENT:
            word = reinterpret_cast<std::intptr_t>(control->event);
            break;
        case HOST_CTL_USERDATA:
            word = reinterpret_cast<std::intptr_t>(control->userData);
            break;
        default:
            return;  // an attribute the panel system does not have leaves the record alone
    }
    // The caller's record type decides the form of the answer: a float field at 2.9 reads as 2 in
    // an integer record, and an x of 8 reads as 8.0 in a float record.
    if (value->type == HOST_VALUE_FLOAT) {
        value->flt.value = isNumber ? number : static_cast<double>(word);
    } else {
        value->intv.value = isNumber ? wordOf(number) : word;
    }
    // Comes last so that the log holds the answer and not what the caller left in the record.
    // Unknown attributes have returned by now and are not logged.
    logCall(*control, PanelCall::Op::Get, attribute, *value);
}

void HOST_CALL controlSet(HostControl* handle, std::int32_t attribute, HostValue* value) {
    ControlRecord* control = findControl(handle);
    if (control == nullptr || !knownRecord(value)) return;
    // Logged before it is applied and whatever the attribute, so the log shows the value as given:
    // an x beyond kMaxExtent is logged in full but stored clamped.
    logCall(*control, PanelCall::Op::Set, attribute, *value);
    switch (attribute) {
        case HOST_CTL_X:
            control->x = clampExtent(wordIn(*value));
            break;
        case HOST_CTL_Y:
            control->y = clampExtent(wordIn(*value));
            break;
        case HOST_CTL_VALUE:
            switch (control->kind) {
                // A list keeps any item it is given, also one of another type: the picker copies
                // one pick into lists of every type.
                case ControlKind::ItemList:
                    control->item = reinterpret_cast<HostItem>(wordIn(*value));
                    break;
                case ControlKind::Choice:
                    // Any index is kept, also a negative one or one past the last label; it then
                    // selects no button.
                    control->choiceIndex = wordIn(*value);
                    break;
                case ControlKind::Float:
                    control->number = numberIn(*value);
                    break;
            }
            break;
        case HOST_CTL_EVENT:
            control->event = reinterpret_cast<HostControlEventFunc>(wordIn(*value));
            break;
        case HOST_CTL_USERDATA:
            control->userData = reinterpret_cast<void*>(wordIn(*value));
            break;
        default:
            break;  // sizes follow from the description; other attributes are not kept
    }
}

}  // namespace standin
