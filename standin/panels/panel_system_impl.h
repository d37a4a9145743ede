// The inside of PanelSystem, shared by its service tables, its player and its snapshots.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/panel_services.h"
#include "host/xpanel.h"
#include "standin/panels/panel_system.h"

namespace standin {

struct PanelRecord;

inline constexpr std::size_t kMaxCallLog = 20000;  // calls kept per panel
inline constexpr std::size_t kMaxDrawLog = 1000;  // draw modes kept per control
inline constexpr std::size_t kMaxTextLength = 4096;  // titles, labels and XPanel texts
inline constexpr std::size_t kMaxChoiceLabels = 256;
inline constexpr std::size_t kMaxLeftOutItems = 65536;
inline constexpr std::size_t kMaxXPanelEntries = 4096;

struct ControlRecord {
    // What the plug-in holds: a shell owned by the system that outlives the record, so that a
    // call through a control of a destroyed panel finds no record and does nothing.
    HostControl* control = nullptr;
    PanelRecord* panel = nullptr;
    std::size_t index = 0;
    ControlKind kind = ControlKind::Float;
    std::string label;
    int x = 0;
    int y = 0;
    bool hidden = false;
    bool ghosted = false;
    std::vector<std::int32_t> drawModes;
    HostControlEventFunc event = nullptr;
    void* userData = nullptr;

    // Item lists.
    HostGlobalFunc global = nullptr;
    std::int32_t itemType = 0;
    std::vector<HostItem> leftOut;
    int listWidth = 0;
    HostItem item = nullptr;

    // Choice controls.
    std::vector<std::string> choiceLabels;
    bool vertical = false;
    std::intptr_t choiceIndex = 0;

    // Float fields.
    double number = 0.0;
};

struct PanelRecord {
    HostPanel handle = nullptr;
    std::string title;
    std::array<int, 4> attributes{};  // x, y, width, height
    bool open = false;  // shown: by a modal open while it plays, or left open
    bool playing = false;  // a modal open's player walks the panel
    bool destroyRequested = false;  // destroyed while playing: released when open returns
    std::vector<std::unique_ptr<ControlRecord>> controls;
    std::vector<PanelCall> calls;

    void log(const PanelCall& call);
};

struct PanelSystem::Impl {
    Host* host = nullptr;
    bool refuseNew = false;
    std::deque<PanelScript> scripts;
    std::vector<PanelSession> sessions;
    std::map<HostPanel, std::unique_ptr<PanelRecord>> panels;
    std::unordered_map<const HostControl*, ControlRecord*> controls;
    std::deque<HostControl> controlShells;  // never shrinks: every control ever handed out
    std::map<HostXPanel, XPanelInfo> xpanels;

    void release(HostPanel panel);
};

// ---- the registry of live panel systems (the service tables have no context argument) ----
void registerSystem(PanelSystem::Impl* system);
void unregisterSystem(PanelSystem::Impl* system);
// The system installed in the current host (the latest installed one), or none.
PanelSystem::Impl* systemForCurrentHost();
// The panel, control or XPanel behind a handle, in whichever system holds it; none otherwise.
PanelRecord* findPanel(HostPanel panel, PanelSystem::Impl** owner = nullptr);
ControlRecord* findControl(const HostControl* control);
XPanelInfo* findXPanel(HostXPanel panel, PanelSystem::Impl** owner = nullptr);
// A handle number unique among all panels and XPanels made in this process.
std::uintptr_t nextHandleNumber();

// ---- tables, snapshots and the player -------------------------------------------------------
extern const HostPanelFuncs kPanelServicesTable;
extern const HostXPanelFuncs kXPanelServicesTable;
// The control operations every control's HostControl carries.
void HOST_CALL controlDraw(HostControl* control, std::int32_t mode);
void HOST_CALL controlGet(HostControl* control, std::int32_t attribute, HostValue* value);
void HOST_CALL controlSet(HostControl* control, std::int32_t attribute, HostValue* value);

PanelSnapshot takeSnapshot(const PanelRecord& panel);
// Plays the next queued script on an open modal panel and returns what open returns.
std::int32_t playModal(PanelSystem::Impl& system, PanelRecord& panel, std::int32_t flags);

// A copy of a text the plug-in gave, read up to NUL or kMaxTextLength bytes; "" for none.
std::string copyText(const char* text);

}  // namespace standin
