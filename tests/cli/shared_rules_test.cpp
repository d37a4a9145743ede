// The rules the command repeats from the plug-in, against the plug-in file itself: where the
// default end item lies, where each setting stands in the instance's block, the panel's stretch
// fields and the stretch settings a new instance starts with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/checks/binding_diagnosis.h"
#include "cli/session/handler_instances.h"
#include "cli/session/host_session.h"
#include "cli/session/instance_settings.h"
#include "cli/session/limb_chain.h"
#include "cli/session/stretch_curve.h"
#include "host/interface_record.h"
#include "record/product_names.h"
#include "solver/two_bone_job.h"
#include "standin/panels/panel_system.h"

namespace qm_cli {
namespace {

using standin::ItemId;
using standin::ItemKind;

// A root object with a chain of first children below it, 'b' a bone and 'o' an object, named
// G1, G2, ... from the top; a controller for each of them (G1Ctrl, ...) at the top level, with
// nothing selected, so that the plug-in finds one for any end item its default rule takes.
struct ChainCase {
    const char* kinds;
    const char* end;  // the end item the plug-in takes; empty: none
    const char* reason;  // the diagnosis when it takes none
};

const ChainCase kChains[] = {
    {"b", "",
     R"(no end item: "Root" > "G1" has no child, and the end bone is the third generation below the root along first children)"},
    {"bb", "",
     R"(no end item: "Root" > "G1" > "G2" has no child, and the end bone is the third generation below the root along first children)"},
    {"bbb", "G3", ""},
    {"bbbb", "G3", ""},
    {"bbbbb", "G3", ""},
    {"bbob", "", R"(no end item: "Root" > "G1" > "G2" > "G3" ends in an item that is not a bone)"},
    {"bbobb", "", R"(no end item: "Root" > "G1" > "G2" > "G3" ends in an item that is not a bone)"},
};

TEST(SharedRules, TheDiagnosisWalksToTheEndItemThePluginTakes) {
    for (const ChainCase& c : kChains) {
        SCOPED_TRACE(c.kinds);
        standin::Host host;
        openPlugin(host, QM_PLUGIN_PATH);
        standin::Scene& scene = host.scene();
        const ItemId root = scene.createItem(ItemKind::Object, "Root");
        std::vector<ItemId> chain;
        for (const char* kind = c.kinds; *kind != '\0'; ++kind) {
            const std::string name = "G" + std::to_string(chain.size() + 1);
            const ItemId parent = chain.empty() ? root : chain.back();
            chain.push_back(*kind == 'b' ? scene.createBone(root, name, parent, 1.0)
                                         : scene.createItem(ItemKind::Object, name, parent));
        }
        for (std::size_t i = 1; i <= chain.size(); ++i)
            scene.createItem(ItemKind::Object, "G" + std::to_string(i) + "Ctrl");
        scene.clearSelection();
        std::string error;
        const standin::InstanceId instance = host.applyHandler(root, kHandlerServer, error, false);
        ASSERT_NE(instance, 0) << error;
        host.evaluate(0.0);

        const std::vector<ItemId> used = host.usedItems(instance);
        const ItemId pluginEnd = used.size() > 1 ? used[1] : standin::kNone;
        EXPECT_EQ(pluginEnd == standin::kNone ? std::string() : scene.name(pluginEnd), c.end);

        const EndWalk walk = defaultEndWalk(scene, root);
        if (pluginEnd != standin::kNone) {
            EXPECT_EQ(walk.reached, pluginEnd);
        } else {
            const BindingDiagnosis diagnosis = diagnoseBinding(host, limbChainOf(host, instance, root), {});
            EXPECT_FALSE(diagnosis.bound);
            EXPECT_EQ(diagnosis.reason, c.reason);
        }
    }
}

// Each setting typed into the plug-in's panel comes out of the command's reader as that setting,
// and each the command writes shows in the panel's field for it.
TEST(SharedRules, TheCommandReadsAndWritesEachSettingWhereThePluginKeepsIt) {
    standin::Host host;
    standin::PanelSystem panels;
    panels.install(host);
    openPlugin(host, QM_PLUGIN_PATH);
    openScene(host, std::string(QM_SOURCE_DIR) + "/tests/cli/rigs/small_arm.json");
    const standin::InstanceId instance = handlerInstances(host).at(0).id;
    host.evaluate(0.0);
    std::string error;
    HostInterface* ui = host.interfaceFor(instance, error);
    ASSERT_NE(ui, nullptr) << error;
    const auto openPanel = [&](std::vector<standin::PanelAction> actions) {
        panels.queueScript({std::move(actions), standin::OnRefusal::Stop});
        EXPECT_EQ(ui->options(ui->inst), nullptr);
        EXPECT_TRUE(panels.lastSession()->refusals.empty());
        return panels.lastSession()->final;
    };
    const auto field = [](const standin::PanelSnapshot& panel, const char* label) {
        for (const standin::ControlSnapshot& control : panel.controls)
            if (control.label == label) return control.number;
        ADD_FAILURE() << "no field " << label;
        return 0.0;
    };

    openPanel({standin::PanelAction::type(standin::ControlAddress::labelled(qm::kAutoStretchLabel), "0.125"),
               standin::PanelAction::type(standin::ControlAddress::labelled(qm::kMaxStretchLabel), "0.75"),
               standin::PanelAction::ok()});
    const auto read = readInstanceSettings(host, instance);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->controllerName, "HandCtrl");
    EXPECT_EQ(read->endName, "Hand");
    EXPECT_EQ(read->autoStretch, 0.125);
    EXPECT_EQ(read->maxStretch, 0.75);

    writeStretchSettings(host, instance, 0.375, 0.625);
    const standin::PanelSnapshot shown = openPanel({});
    EXPECT_EQ(field(shown, qm::kAutoStretchLabel), 0.375);
    EXPECT_EQ(field(shown, qm::kMaxStretchLabel), 0.625);
}

// The curve command plots, unless told otherwise, what a newly applied handler holds (in single
// precision, as the instance keeps its settings); a two-bone job not given settings solves with them.
TEST(SharedRules, TheCurveCommandAndTheJobStartFromANewInstancesSettings) {
    standin::Host host;
    openPlugin(host, QM_PLUGIN_PATH);
    const ItemId root = host.scene().createItem(ItemKind::Object, "Root");
    std::string error;
    const standin::InstanceId instance = host.applyHandler(root, kHandlerServer, error, false);
    ASSERT_NE(instance, 0) << error;
    const auto held = readInstanceSettings(host, instance);
    ASSERT_TRUE(held.has_value());
    const CurveSettings curve;
    EXPECT_EQ(held->autoStretch, static_cast<float>(curve.autoStretch));
    EXPECT_EQ(held->maxStretch, static_cast<float>(curve.maxStretch));
    const qm::TwoBoneInput job;
    EXPECT_EQ(held->autoStretch, static_cast<float>(job.autoStretch));
    EXPECT_EQ(held->maxStretch, static_cast<float>(job.maxStretch));
}

}  // namespace
}  // namespace qm_cli
