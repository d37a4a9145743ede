// The stand-in host's panel services: "LWPanelServices" (classic modal panels with item lists,
// choice buttons and float fields) and "LWXPanel" (declarative panels, kept as described).
//
// Headless and scriptable: a modal open plays the next queued script of user actions (see
// panel_script.h) and returns when the script closes the panel, or with Cancel when the script
// ends without closing it. Every user change sets the control's value and then calls its event
// function with the control and its data, as the host does. An action that a user could not do
// (a hidden or ghosted control, a control of another kind, an item the list does not offer, a
// text that is no number) is refused and recorded; the script then goes on, or closes the
// panel with Cancel when it was queued with OnRefusal::Stop.
//
// Usage:
//   standin::Host host;
//   standin::PanelSystem panels;
//   panels.install(host);  // offers both services on the host's lookup
//   panels.queueScript({{PanelAction::pick(ControlAddress::at(1), "HandCtrl"),
//                        PanelAction::type(ControlAddress::labelled("Max Stretch(0-1.0)"), "0.25"),
//                        PanelAction::ok()}});
//   ... the plug-in opens its panel ...
//   const standin::PanelSession* session = panels.lastSession();  // its final snapshot, refusals
//
// The service tables have no context argument: they serve the panel system installed in the
// current host (Host::current()). Panel, control and XPanel handles are checked before use, so
// stale or foreign ones are ignored (creates answer none).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/panel_services.h"
#include "host/xpanel.h"
#include "standin/panels/panel_script.h"
#include "standin/panels/panel_snapshot.h"

namespace standin {

class Host;

struct PanelRefusal {
    std::size_t action = 0;  // index of the refused action in its script
    std::string actionText;  // the action in its text form
    std::string reason;  // one line
};

enum class PanelClose {
    Ok,  // an ok action
    Cancel,  // a cancel action
    ScriptEnded,  // the script ended without ok or cancel: Cancel
    StoppedOnRefusal,  // an action was refused under OnRefusal::Stop: Cancel
    PanelDestroyed  // the plug-in destroyed the panel while it was open: Cancel
};

const char* panelCloseName(PanelClose close);  // "ok", "cancel", "script ended", ...

// One modal open of a panel, from opening to closing.
struct PanelSession {
    std::int32_t flags = 0;
    std::int32_t result = 0;  // what open returned: 1 for OK, 0 for Cancel
    PanelClose closedBy = PanelClose::ScriptEnded;
    std::size_t actionsPlayed = 0;  // refused ones included
    std::vector<PanelRefusal> refusals;
    std::vector<PanelSnapshot> snapshots;  // taken by snapshot actions, in order
    PanelSnapshot final;  // the panel as it stood when it closed
    std::vector<PanelCall> calls;  // the panel's control calls since it was created
};

struct XPanelEntryCopy {
    std::uint32_t id = 0;
    std::optional<std::string> label;  // none where the entry had none
    std::optional<std::string> type;
    bool operator==(const XPanelEntryCopy&) const = default;
};

struct XPanelInfo {
    HostXPanel handle = nullptr;
    std::int32_t kind = 0;
    std::vector<XPanelEntryCopy> controls;  // the control list, without its terminating entry
    bool described = false;
    std::vector<XPanelEntryCopy> data;  // the data description, without its terminating entry
    HostXPanelGetFunc get = nullptr;
    HostXPanelSetFunc set = nullptr;
};

class PanelSystem {
public:
    PanelSystem();
    // Releases every panel still alive. The host keeps offering the tables, which then answer
    // none to creates and ignore the rest.
    ~PanelSystem();
    PanelSystem(const PanelSystem&) = delete;
    PanelSystem& operator=(const PanelSystem&) = delete;

    // Offers "LWPanelServices" and "LWXPanel" on the host's lookup and serves them while that
    // host is current.
    void install(Host& host);
    static const HostPanelFuncs* panelServices();
    static const HostXPanelFuncs* xpanelServices();

    // ---- scripts ------------------------------------------------------------------------
    // The script for the next modal open; each open takes the oldest queued script, an open
    // with none queued closes at once with Cancel.
    void queueScript(PanelScript script);
    std::size_t pendingScripts() const;
    void clearScripts();

    // ---- what happened ------------------------------------------------------------------
    const std::vector<PanelSession>& sessions() const;  // every modal open, oldest first
    const PanelSession* lastSession() const;  // none before the first
    void clearSessions();

    // ---- panels alive now ---------------------------------------------------------------
    std::vector<HostPanel> livePanels() const;  // in creation order
    bool snapshot(HostPanel panel, PanelSnapshot& out) const;
    std::vector<PanelCall> calls(HostPanel panel) const;
    // While set, creating a panel answers none (a host that cannot make a panel).
    void refuseNewPanels(bool refuse);

    // ---- XPanels --------------------------------------------------------------------------
    std::vector<XPanelInfo> xpanels() const;  // those alive, in creation order
    bool xpanel(HostXPanel handle, XPanelInfo& out) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace standin
