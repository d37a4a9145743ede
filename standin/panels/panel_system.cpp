// PanelSystem: installing the services, the script queue, the sessions and the registry through
// which the service tables find the system, panel or control behind a handle.
#include "standin/panels/panel_system.h"

#include <algorithm>
#include <cstring>

#include "standin/host.h"
#include "standin/panels/panel_system_impl.h"

namespace standin {

namespace {

// Keeps the list of live panel systems through which the service tables, plain functions without
// an object, find what a handle stands for. A system enters the list on construction, moves to its
// end on install and leaves on destruction. Lookups by handle walk the systems in turn, while a
// new panel goes to the system of the current host. The rest is the owner's side: queued scripts,
// recorded sessions, and copies of panel state. The list has no lock, so its users must share one
// thread.
std::vector<PanelSystem::Impl*>& liveSystems() {
    // Built on first use, so a PanelSystem constructed during static initialisation already finds
    // the list ready.
    static std::vector<PanelSystem::Impl*> systems;
    return systems;
}

}  // namespace

void registerSystem(PanelSystem::Impl* system) { liveSystems().push_back(system); }

void unregisterSystem(PanelSystem::Impl* system) {
    auto& systems = liveSystems();
    systems.erase(std::remove(systems.begin(), systems.end(), system), systems.end());
}

PanelSystem::Impl* systemForCurrentHost() {
    Host* current = Host::current();
    if (current == nullptr) return nullptr;
    const auto& systems = liveSystems();
    // Walks from the back because install moves a system to the end: with two systems on one host,
    // the one installed last answers.
    for (auto it = systems.rbegin(); it != systems.rend(); ++it) {
        if ((*it)->host == current) return *it;
    }
    return nullptr;
}

PanelRecord* findPanel(HostPanel panel, PanelSystem::Impl** owner) {
    if (panel == nullptr) return nullptr;
    for (PanelSystem::Impl* system : liveSystems()) {
        const auto found = system->panels.find(panel);
        if (found != system->panels.end()) {
            // Written only on success, so callers start with a null owner and test the returned
            // record.
            if (owner != nullptr) *owner = system;
            return found->second.get();
        }
    }
    return nullptr;
}

// The pointer serves only as a map key and is never dereferenced, so the handle of a released
// control is just not found.
ControlRecord* findControl(const HostControl* control) {
    if (control == nullptr) return nullptr;
    for (PanelSystem::Impl* system : liveSystems()) {
        const auto found = system->controls.find(control);
        if (found != system->controls.end()) return found->second;
    }
    return nullptr;
}

XPanelInfo* findXPanel(HostXPanel panel, PanelSystem::Impl** owner) {
    if (panel == nullptr) return nullptr;
    for (PanelSystem::Impl* system : liveSystems()) {
        const auto found = system->xpanels.find(panel);
        if (found != system->xpanels.end()) {
            if (owner != nullptr) *owner = system;
            // Points into the map itself and is good only while the entry exists.
            return &found->second;
        }
    }
    return nullptr;
}

std::uintptr_t nextHandleNumber() {
    // Panel handles are numbers, never addresses: a stale one cannot reach freed memory.
    static std::uintptr_t next = 0;
    constexpr std::uintptr_t kTag = 0x5A000000u;
    // Runs from 1 to 0x00FFFFFF and starts over at 1, so the number never spills into the tag's
    // bits. The first handle is 0x5A000001.
    next = next >= 0x00FFFFFFu ? 1 : next + 1;
    return kTag | next;
}

std::string copyText(const char* text) {
    if (text == nullptr) return {};
    std::size_t length = 0;
    // The length is tested before the byte, so at most kMaxTextLength bytes are read even without
    // a terminator; longer text is cut.
    while (length < kMaxTextLength && text[length] != '\0')
        ++length;
    return std::string(text, length);
}

void PanelRecord::log(const PanelCall& call) {
    // A full log keeps the oldest calls and drops the new ones.
    if (calls.size() < kMaxCallLog) calls.push_back(call);
}

void PanelSystem::Impl::release(HostPanel handle) {
    const auto found = panels.find(handle);
    if (found == panels.end()) return;
    // These entries must go before the panel does, since they point to records the panel owns. The
    // shells stay in controlShells, so their addresses are not reused for later controls.
    for (const auto& control : found->second->controls)
        controls.erase(control->control);
    panels.erase(found);
}

const char* panelCloseName(PanelClose close) {
    switch (close) {
        case PanelClose::Ok:
            return "ok";
        case PanelClose::Cancel:
            return "cancel";
        case PanelClose::ScriptEnded:
            return "script ended";
        case PanelClose::StoppedOnRefusal:
            return "stopped on refusal";
        case PanelClose::PanelDestroyed:
            return "panel destroyed";
    }
    // Only a value outside the enumeration gets here.
    return "cancel";
}

PanelSystem::PanelSystem() : impl_(std::make_unique<Impl>()) { registerSystem(impl_.get()); }

// Runs while impl_ still exists; afterwards the service tables find none of its handles.
PanelSystem::~PanelSystem() { unregisterSystem(impl_.get()); }

void PanelSystem::install(Host& host) {
    impl_->host = &host;
    // Latest installed wins when several systems serve one host.
    unregisterSystem(impl_.get());
    // Removing the entry first moves the system to the end instead of listing it twice.
    registerSystem(impl_.get());
    host.offerService(HOST_PANEL_SERVICES_NAME, &kPanelServicesTable);
    host.offerService(HOST_XPANEL_NAME, &kXPanelServicesTable);
}

const HostPanelFuncs* PanelSystem::panelServices() { return &kPanelServicesTable; }
const HostXPanelFuncs* PanelSystem::xpanelServices() { return &kXPanelServicesTable; }

void PanelSystem::queueScript(PanelScript script) { impl_->scripts.push_back(std::move(script)); }
std::size_t PanelSystem::pendingScripts() const { return impl_->scripts.size(); }
void PanelSystem::clearScripts() { impl_->scripts.clear(); }

const std::vector<PanelSession>& PanelSystem::sessions() const { return impl_->sessions; }

const PanelSession* PanelSystem::lastSession() const {
    // Points into the session list, so clearing it or adding a session can leave the pointer
    // dangling.
    return impl_->sessions.empty() ? nullptr : &impl_->sessions.back();
}

void PanelSystem::clearSessions() { impl_->sessions.clear(); }

std::vector<HostPanel> PanelSystem::livePanels() const {
    std::vector<std::pair<std::uintptr_t, HostPanel>> ordered;
    for (const auto& [handle, record] : impl_->panels) {
        ordered.emplace_back(reinterpret_cast<std::uintptr_t>(handle), handle);
    }
    // Handle numbers rise with each panel, so this is the order of creation until the counter
    // wraps.
    std::sort(ordered.begin(), ordered.end());
    std::vector<HostPanel> out;
    for (const auto& entry : ordered)
        out.push_back(entry.second);
    return out;
}

bool PanelSystem::snapshot(HostPanel panel, PanelSnapshot& out) const {
    const auto found = impl_->panels.find(panel);
    // An unknown or released handle leaves out as it was.
    if (found == impl_->panels.end()) return false;
    out = takeSnapshot(*found->second);
    return true;
}

std::vector<PanelCall> PanelSystem::calls(HostPanel panel) const {
    const auto found = impl_->panels.find(panel);
    return found == impl_->panels.end() ? std::vector<PanelCall>{} : found->second->calls;
}

void PanelSystem::refuseNewPanels(bool refuse) { impl_->refuseNew = refuse; }

std::vector<XPanelInfo> PanelSystem::xpanels() const {
    std::vector<XPanelInfo> out;
    for (const auto& entry : impl_->xpanels)
        out.push_back(entry.second);
    std::sort(out.begin(), out.end(), [](const XPanelInfo& a, const XPanelInfo& b) {
        return reinterpret_cast<std::uintptr_t>(a.handle) < reinterpret_cast<std::uintptr_t>(b.handle);
    });
    return out;
}

bool PanelSystem::xpanel(HostXPanel handle, XPanelInfo& out) const {
    const auto found = impl_->xpanels.find(handle);
    if (found == impl_->xpanels.end()) return false;
    out = found->second;
    return true;
}

}  // namespace standin
