// "LWXPanel": XPanels are kept as they were described, for tests and the command to look at.
#include "standin/panels/panel_system_impl.h"

namespace standin {

namespace {

// Keeps a record of each XPanel created through the host's function table, stored under its handle
// in the panel system of the current host. Creating a panel copies its control list, describing it
// later adds the data list and the two callbacks, and destroying it erases the record. Both lists
// pass through the same bounded copy, which this test ends at an entry with no id, label or type;
// an entry with id 0 and a label is still copied.
bool isTerminator(const HostXPanelEntry& entry) {
    return entry.id == 0 && entry.label == nullptr && entry.type == nullptr;
}

// The entries up to the all-zero one; a list without one within kMaxXPanelEntries is cut there.
std::vector<XPanelEntryCopy> copyEntries(const HostXPanelEntry* entries) {
    std::vector<XPanelEntryCopy> out;
    if (entries == nullptr) return out;
    for (std::size_t i = 0; i < kMaxXPanelEntries && !isTerminator(entries[i]); ++i) {
        XPanelEntryCopy copy;
        copy.id = entries[i].id;
        if (entries[i].label != nullptr) copy.label = copyText(entries[i].label);
        if (entries[i].type != nullptr) copy.type = copyText(entries[i].type);
        out.push_back(std::move(copy));
    }
    return out;
}

HostXPanel HOST_CALL xpanelCreate(std::int32_t kind, const HostXPanelEntry* controls) {
    PanelSystem::Impl* system = systemForCurrentHost();
    if (system == nullptr || system->refuseNew) return nullptr;
    if (kind != HOST_XPANEL_VIEW && kind != HOST_XPANEL_FORM) return nullptr;
    XPanelInfo info;
    // Draws numbers until one names no known panel, so that a new panel cannot take over a handle
    // still in use.
    do {
        info.handle = reinterpret_cast<HostXPanel>(nextHandleNumber());
    } while (findXPanel(info.handle) != nullptr);
    info.kind = kind;
    info.controls = copyEntries(controls);
    // Taken before info is moved into the map, so that neither the key nor the result is read from
    // a moved-from record.
    const HostXPanel handle = info.handle;
    system->xpanels.emplace(handle, std::move(info));
    return handle;
}

void HOST_CALL xpanelDestroy(HostXPanel panel) {
    PanelSystem::Impl* system = nullptr;
    if (findXPanel(panel, &system) != nullptr) system->xpanels.erase(panel);
}

// Describing a panel again replaces its data list and both callbacks; the controls from its
// creation stay.
void HOST_CALL xpanelDescribe(HostXPanel panel, const HostXPanelEntry* data, HostXPanelGetFunc get,
                              HostXPanelSetFunc set) {
    XPanelInfo* info = findXPanel(panel);
    if (info == nullptr) return;
    info->described = true;
    info->data = copyEntries(data);
    info->get = get;
    info->set = set;
}

}  // namespace

const HostXPanelFuncs kXPanelServicesTable = {xpanelCreate, xpanelDestroy, xpanelDescribe};

}  // namespace standin
