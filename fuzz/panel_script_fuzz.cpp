// The text form of panel actions: every script that reads must read back from its own text as
// the same actions, and is then played on the plug-in's options panel for the arm rig.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_host.h"
#include "host/interface_record.h"
#include "standin/panels/panel_script.h"
#include "standin/panels/panel_system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;

    // One action: the whole input.
    standin::PanelAction single;
    if (standin::parsePanelAction(text, single, error)) {
        standin::PanelAction back;
        if (!standin::parsePanelAction(single.toText(), back, error) || !(back == single)) {
            qm_fuzz::fail("an action does not read back from its own text: " + single.toText());
        }
    }

    std::vector<standin::PanelAction> actions;
    if (!standin::parsePanelScript(text, actions, error)) return 0;
    for (const standin::PanelAction& action : actions) {
        standin::PanelAction back;
        if (!standin::parsePanelAction(action.toText(), back, error) || !(back == action)) {
            qm_fuzz::fail("a script action does not read back from its own text: " + action.toText());
        }
    }

    standin::Host host;
    qm_fuzz::registerPlugin(host);
    standin::PanelSystem panels;
    panels.install(host);
    const qm_fuzz::Arm arm = qm_fuzz::buildArm(host.scene());
    const standin::InstanceId id = host.applyHandler(arm.root, qm_fuzz::kServer, error);
    if (id == 0) qm_fuzz::fail("the handler could not be applied: " + error);
    HostInterface* interface = host.interfaceFor(id, error);
    if (interface == nullptr || interface->options == nullptr) qm_fuzz::fail("no options entry: " + error);

    const standin::OnRefusal onRefusal = size % 2 ? standin::OnRefusal::Stop : standin::OnRefusal::GoOn;
    panels.queueScript({actions, onRefusal});
    host.makeCurrent();
    interface->options(interface->inst);
    // What the panel set is what the next evaluation and save work with.
    host.evaluate(0.5);
    standin::DataStream saved;
    if (!host.saveInstanceData(id, saved, error)) qm_fuzz::fail("the save entry reported: " + error);
    return 0;
}
