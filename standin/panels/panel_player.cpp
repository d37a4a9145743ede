// Playing a script of user actions on an open modal panel.
#include <string>

#include "standin/panels/item_list_entries.h"
#include "standin/panels/panel_system_impl.h"

namespace standin {

namespace {

std::string describeControl(const ControlRecord& control) {
    return "control " + std::to_string(control.index) + " (" + quotedText(control.label) + ")";
}

// An index, when set, wins over the label. Labels are compared exactly and counted in panel order,
// hidden controls included: with labels A, B, A, occurrence 1 of A skips the first and returns the
// control at index 2. The reason is set only when the result is null.
ControlRecord* addressed(const PanelRecord& panel, const ControlAddress& address, std::string& reason) {
    if (address.index) {
        if (*address.index < panel.controls.size()) return panel.controls[*address.index].get();
        reason = "no control " + std::to_string(*address.index) + " on the panel, which has " +
                 std::to_string(panel.controls.size());
        return nullptr;
    }
    std::size_t remaining = address.occurrence;
    for (const auto& control : panel.controls) {
        if (control->label != address.label) continue;
        if (remaining == 0) return control.get();
        --remaining;
    }
    reason = "no control labelled " + quotedText(address.label);
    if (address.occurrence != 0) reason += " number " + std::to_string(address.occurrence);
    return nullptr;
}

// The control the action addresses, if a user could change it now.
ControlRecord* reachable(const PanelRecord& panel, const PanelAction& action, ControlKind kind, std::string& reason) {
    ControlRecord* control = addressed(panel, action.control, reason);
    if (control == nullptr) return nullptr;
    // The kind is tested before the state, so an action meant for another kind of control is
    // reported as such even if the control is also hidden or ghosted.
    if (control->kind != kind) {
        reason =
            describeControl(*control) + " is a " + controlKindName(control->kind) + ", not a " + controlKindName(kind);
        return nullptr;
    }
    if (control->hidden) {
        reason = describeControl(*control) + " is hidden";
        return nullptr;
    }
    if (control->ghosted) {
        reason = describeControl(*control) + " is ghosted";
        return nullptr;
    }
    return control;
}

// Tells the plug-in of the user's change, as the host calls an event function.
void sendEvent(ControlRecord& control) {
    // The callers store the new value in the control first; this reads it back from there, so the
    // log shows the value after the change.
    PanelCall call;
    call.op = PanelCall::Op::Event;
    call.control = control.index;
    switch (control.kind) {
        case ControlKind::ItemList:
            call.intValue = reinterpret_cast<std::intptr_t>(control.item);
            break;
        case ControlKind::Choice:
            call.intValue = control.choiceIndex;
            break;
        case ControlKind::Float:
            call.floatRecord = true;
            call.floatValue = control.number;
            break;
    }
    // Logged before the callback runs, so gets, sets and draws made inside the callback follow
    // their event in the log.
    control.panel->log(call);
    // The callback may destroy the panel. While the panel is playing, panelDestroy only marks it,
    // so the control and its panel outlive this call.
    if (control.event != nullptr) control.event(control.control, control.userData);
}

bool pickItem(PanelRecord& panel, const PanelAction& action, std::string& reason) {
    ControlRecord* control = reachable(panel, action, ControlKind::ItemList, reason);
    if (control == nullptr) return false;
    if (action.kind == PanelActionKind::PickNone) {
        control->item = nullptr;
    } else {
        bool found = false;
        // Names must match exactly, and the first of several entries with the same name is taken.
        // The entries are asked for anew at each pick, from the control's own type and left-out
        // items.
        for (const ListEntry& entry : listEntries(control->global, control->itemType, control->leftOut)) {
            if (entry.name == action.text) {
                control->item = entry.item;
                found = true;
                break;
            }
        }
        // A refused pick leaves the old item in place and sends no event.
        if (!found) {
            reason = "the list of " + describeControl(*control) + " offers no item named " + quotedText(action.text);
            return false;
        }
    }
    sendEvent(*control);
    return true;
}

bool chooseButton(PanelRecord& panel, const PanelAction& action, std::string& reason) {
    ControlRecord* control = reachable(panel, action, ControlKind::Choice, reason);
    if (control == nullptr) return false;
    // The index counts from 0, so three labels allow 0 to 2, and a choice without labels refuses
    // every press.
    if (action.choice >= control->choiceLabels.size()) {
        reason = describeControl(*control) + " has " + std::to_string(control->choiceLabels.size()) +
                 " buttons, no button " + std::to_string(action.choice);
        return false;
    }
    control->choiceIndex = static_cast<std::intptr_t>(action.choice);
    sendEvent(*control);
    return true;
}

bool typeNumber(PanelRecord& panel, const PanelAction& action, std::string& reason) {
    ControlRecord* control = reachable(panel, action, ControlKind::Float, reason);
    if (control == nullptr) return false;
    double number = 0.0;
    // The text is read into a local first, so text that is not a number changes neither the
    // control nor the log.
    if (!readTypedNumber(action.text, number)) {
        reason = quotedText(action.text) + " typed into " + describeControl(*control) + " is not a number";
        return false;
    }
    control->number = number;
    sendEvent(*control);
    return true;
}

bool perform(PanelRecord& panel, const PanelAction& action, std::string& reason) {
    switch (action.kind) {
        case PanelActionKind::Pick:
        case PanelActionKind::PickNone:
            return pickItem(panel, action, reason);
        case PanelActionKind::Choose:
            return chooseButton(panel, action, reason);
        case PanelActionKind::Type:
            return typeNumber(panel, action, reason);
        // OK, Cancel and Snapshot are dealt with by playModal before it gets here.
        default:
            return true;
    }
}

}  // namespace

// Plays the next queued script against the panel and files the outcome as a session. With no
// script queued the panel closes at once as ScriptEnded. The result is 1 only for a close by OK,
// otherwise 0.
std::int32_t playModal(PanelSystem::Impl& system, PanelRecord& panel, std::int32_t flags) {
    PanelScript script;
    if (!system.scripts.empty()) {
        script = std::move(system.scripts.front());
        system.scripts.pop_front();
    }
    PanelSession session;
    session.flags = flags;
    // Opening shows every control that was not hidden; hidden ones wait for a draw with mode 1.
    panel.open = true;
    // This flag makes panelDestroy put off the release, which the loop below relies on when an
    // event callback destroys the panel.
    panel.playing = true;

    PanelClose close = PanelClose::ScriptEnded;
    // The destroy request is tested before each action, so once a callback has destroyed the panel
    // the rest of the script is not played.
    for (std::size_t i = 0; i < script.actions.size() && !panel.destroyRequested; ++i) {
        const PanelAction& action = script.actions[i];
        // Counts refused actions and the closing OK or Cancel too.
        ++session.actionsPlayed;
        if (action.kind == PanelActionKind::Ok) {
            close = PanelClose::Ok;
            break;
        }
        if (action.kind == PanelActionKind::Cancel) {
            close = PanelClose::Cancel;
            break;
        }
        if (action.kind == PanelActionKind::Snapshot) {
            session.snapshots.push_back(takeSnapshot(panel));
            session.snapshots.back().tag = action.text;
            continue;
        }
        std::string reason;
        if (!perform(panel, action, reason)) {
            // Keeps the action's position in the script, counted from 0, along with its text and
            // the reason.
            session.refusals.push_back({i, action.toText(), reason});
            if (script.onRefusal == OnRefusal::Stop) {
                close = PanelClose::StoppedOnRefusal;
                break;
            }
        }
    }
    // Needed when the last action destroyed the panel: the loop then ends with close still at
    // ScriptEnded.
    if (panel.destroyRequested) close = PanelClose::PanelDestroyed;

    // Taken while the panel still counts as open. It also works after a destroy request, since
    // panelOpen releases the panel only after this function returns.
    session.final = takeSnapshot(panel);
    panel.open = false;
    panel.playing = false;
    session.closedBy = close;
    session.result = close == PanelClose::Ok ? 1 : 0;
    session.calls = panel.calls;
    system.sessions.push_back(std::move(session));
    // The session has been moved into the list, so the result is read from there.
    return system.sessions.back().result;
}

}  // namespace standin
