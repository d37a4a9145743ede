// The instance's block through the stand-in host's save and load states, and reloaded scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "arm_scene.h"
#include "record/product_names.h"
#include "host/interface_record.h"
#include "standin/panels/panel_system.h"

namespace {

using plugin_test::Arm;
using standin::DataStream;
using standin::ItemId;
using standin::KeyData;
using standin::StreamValue;

DataStream storedBlock(const std::string& controller, const std::string& end, float autoStretch = 0.001f,
                       float maxStretch = 0.4f, std::vector<KeyData> stretchKeys = {}) {
    return {StreamValue::makeText(controller),
            StreamValue::makeText(end),
            StreamValue::makeFloat(autoStretch),
            StreamValue::makeFloat(maxStretch),
            StreamValue::makeEnvelope({}),
            StreamValue::makeEnvelope({}),
            StreamValue::makeEnvelope(std::move(stretchKeys))};
}

class LoadedScenePersistence : public plugin_test::PluginHost {
protected:
    DataStream save(standin::InstanceId id) {
        DataStream out;
        std::string error;
        EXPECT_TRUE(host.saveInstanceData(id, out, error)) << error;
        return out;
    }
    void load(standin::InstanceId id, const DataStream& data) {
        std::string error;
        EXPECT_TRUE(host.loadInstanceData(id, data, error)) << error;
    }
};

// The block's values in their order are the unit tests' case; here, what the file saves it loads
// into another instance, which saves it again unchanged.
TEST_F(LoadedScenePersistence, WhatOneInstanceSavesAnotherLoadsAndSavesAlike) {
    const Arm arm = buildArm();
    const DataStream block = save(apply(arm.root));
    ASSERT_EQ(block.size(), qm::kInstanceBlockLayout.size());
    EXPECT_EQ(block[qm_test::kBlockController].text, "HandCtrl");
    const standin::InstanceId second = apply(arm.root);
    load(second, block);
    EXPECT_EQ(save(second), block);
}

TEST_F(LoadedScenePersistence, StretchValuesComeBackInSinglePrecisionAndNamesAsStoredNames) {
    const Arm arm = buildArm();
    const DataStream block = save(apply(arm.root));
    const ItemId other = scene().createItem(standin::ItemKind::Object, "Other");
    const standin::InstanceId loaded = apply(other);
    load(loaded, block);
    qm_test::StretchSettings settings;
    ASSERT_TRUE(qm_test::savedStretch(host, loaded, settings));
    EXPECT_EQ(settings.maxStretch, 0.4000000059604645);
    EXPECT_EQ(settings.autoStretch, 0.0010000000474974513);
    // Until an evaluation resolves them, the names are stored names: the instance uses no item
    // and saves them as it loaded them.
    EXPECT_EQ(host.usedItems(loaded), std::vector<ItemId>{});
    const DataStream again = save(loaded);
    EXPECT_EQ(again.at(qm_test::kBlockController).text, "HandCtrl");
    EXPECT_EQ(again.at(qm_test::kBlockEnd).text, "Hand");
}

TEST_F(LoadedScenePersistence, LoadingIntoAnExistingGroupCreatesNoSecondGroup) {
    const Arm arm = buildArm();
    apply(arm.root);
    const standin::InstanceId second = apply(arm.root);
    load(second, storedBlock("HandCtrl", "Hand", 0.25f, 0.5f, {KeyData{0.0, 0.75}, KeyData{2.0, 1.5}}));
    const std::vector<standin::GroupId> groups = solverGroups(arm.root);
    ASSERT_EQ(groups.size(), 1u);
    const std::vector<KeyData> keys = scene().keys(scene().findEnvelope(groups[0], "Stretch"));
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].value, 0.75);
    EXPECT_EQ(keys[1].time, 2.0);
    EXPECT_EQ(scene().keyCount(scene().findEnvelope(groups[0], "IKFKBlend")), 0u);  // the stored empty one
}

TEST_F(LoadedScenePersistence, LoadingBindsTheChannelsOfARigThatCannotBindYet) {
    const Arm arm = buildArm("Hand", "NoSuchCtrl");
    const standin::InstanceId id = apply(arm.root);
    ASSERT_TRUE(solverGroups(arm.root).empty());
    load(id, storedBlock("", "", 0.5f, 0.5f, {KeyData{1.0, 0.5}}));
    ASSERT_EQ(solverGroups(arm.root).size(), 1u);
    EXPECT_EQ(scene().keys(scene().findEnvelope(solverGroups(arm.root)[0], "Stretch")).size(), 1u);
    // The empty names stored nothing: the instance keeps the end item it found and saves its name.
    EXPECT_EQ(save(id).at(qm_test::kBlockEnd).text, "Hand");
    host.evaluate(0.0);
    EXPECT_EQ(outputsKeyedAt(arm.root, 0.0), 0u);
}

TEST_F(LoadedScenePersistence, AReloadedSceneResolvesTheStoredNamesAtTheFirstEvaluation) {
    const Arm arm = buildArm();
    apply(arm.root);
    const std::string text = host.saveSceneText();
    std::string error;
    ASSERT_TRUE(host.loadSceneText(text, error)) << error;
    const ItemId shoulder = scene().findItem("Shoulder");
    ASSERT_EQ(host.instancesOn(shoulder).size(), 1u);
    const standin::InstanceId id = host.instancesOn(shoulder)[0];
    EXPECT_EQ(save(id).at(qm_test::kBlockController).text, "HandCtrl");
    host.evaluate(0.0);
    EXPECT_EQ(host.usedItems(id), (std::vector<ItemId>{scene().findItem("HandCtrl"), scene().findItem("Hand")}));
    EXPECT_EQ(solverGroups(shoulder).size(), 1u);
    // Resolved, not left waiting: the instance now saves the name its controller has.
    scene().rename(scene().findItem("HandCtrl"), "RenamedCtrl");
    EXPECT_EQ(save(id).at(qm_test::kBlockController).text, "RenamedCtrl");
}

TEST_F(LoadedScenePersistence, SavingBeforeTheFirstEvaluationKeepsTheStoredNames) {
    const Arm arm = buildArm();
    const ItemId otherCtrl = scene().createItem(standin::ItemKind::Object, "OtherCtrl");
    ASSERT_NE(otherCtrl, standin::kNone);
    const standin::InstanceId id = apply(arm.root);
    // The default discovery bound HandCtrl at creation; the stored block names another controller.
    load(id, storedBlock("OtherCtrl", "Hand"));
    const DataStream saved = save(id);
    ASSERT_GE(saved.size(), 2u);
    EXPECT_EQ(saved[0].text, "OtherCtrl");
    EXPECT_EQ(saved[1].text, "Hand");
    host.evaluate(0.0);
    EXPECT_EQ(host.usedItems(id), (std::vector<ItemId>{otherCtrl, arm.end}));
    EXPECT_EQ(save(id)[0].text, "OtherCtrl");
}

// The animator picked a second hand bone; it must survive a reload.
class LoadedStoredEndItem : public LoadedScenePersistence {
protected:
    void SetUp() override {
        LoadedScenePersistence::SetUp();
        arm = buildArm();
        pickedHand = scene().createBone(arm.root, "Hand (2)", arm.middle, 1.0);
        armCtrl = scene().createItem(standin::ItemKind::Object, "ArmCtrl");
        id = apply(arm.root);
        ASSERT_EQ(host.usedItems(id), (std::vector<ItemId>{arm.controller, arm.end}));
    }
    Arm arm;
    ItemId pickedHand = standin::kNone;
    ItemId armCtrl = standin::kNone;
    standin::InstanceId id = 0;
};

TEST_F(LoadedStoredEndItem, IsFoundInTheRootsHierarchyWhenItIsNotBelowTheController) {
    load(id, storedBlock("ArmCtrl", "Hand (2)"));
    host.evaluate(0.0);
    EXPECT_EQ(host.usedItems(id), (std::vector<ItemId>{armCtrl, pickedHand}));
    // Bound with the rest lengths of UpperArm and Forearm: the forearm's tip reaches the controller
    // (at Stretch 1; the stored block emptied the envelope).
    scene().setKeys(qm_test::solverEnvelope(scene(), arm.root, "Stretch"), {KeyData{0.0, 1.0}});
    EXPECT_LT(handMiss(arm, arm.end, armCtrl, {0.5, 1.0, 2.75}), 1e-3);
}

TEST_F(LoadedStoredEndItem, BelowTheControllerWinsByItsBaseName) {
    const ItemId marker = scene().createItem(standin::ItemKind::Object, "Hand (2) (5)", armCtrl);
    load(id, storedBlock("ArmCtrl", "Hand"));
    host.evaluate(0.0);
    EXPECT_EQ(host.usedItems(id), (std::vector<ItemId>{armCtrl, marker}));
}

TEST_F(LoadedStoredEndItem, NotFoundAnywhereFallsBackToTheDefaultEndBone) {
    load(id, storedBlock("ArmCtrl", "Gone"));
    host.evaluate(0.0);
    EXPECT_EQ(host.usedItems(id), (std::vector<ItemId>{armCtrl, arm.end}));
}

TEST_F(LoadedStoredEndItem, AStoredControllerThatIsGoneLeavesNoController) {
    load(id, storedBlock("GoneCtrl", "Hand (2)"));
    host.evaluate(0.0);
    EXPECT_EQ(host.usedItems(id), std::vector<ItemId>{});
    EXPECT_EQ(save(id).at(qm_test::kBlockEnd).text, "Hand (2)");
}

// Saving a scene and loading it back must leave the animator's input channels as they were:
// the keys of every input channel that exists stay, and no input channel comes back with fewer
// keys than a newly made solver group gives it (IKFKBlend and Stretch one each).
class InputKeysAcrossReload : public LoadedScenePersistence {
protected:
    using Keys = std::vector<KeyData>;
    struct InputKeys {
        bool hasGroup = false;
        std::vector<std::pair<std::string, Keys>> channels;  // the input channels that exist
    };

    // An arm whose controller sits at the top level: the default rule, searching the selected
    // root's hierarchy, does not find it, so an applied handler stays unbound.
    Arm buildUnboundArm() {
        qm_test::ArmLayout layout;
        layout.controllerAt = qm_test::ControllerAt::TopLevel;
        return qm_test::buildArm(scene(), layout);
    }

    InputKeys inputKeys(const std::string& rootName) {
        InputKeys found;
        const std::vector<standin::GroupId> groups = solverGroups(scene().findItem(rootName));
        EXPECT_LE(groups.size(), 1u);
        if (groups.empty()) return found;
        found.hasGroup = true;
        for (const char* name : {"IKFKBlend", "CtrlRotConst", "Stretch"}) {
            const standin::EnvelopeId envelope = scene().findEnvelope(groups[0], name);
            if (envelope != standin::kNone) found.channels.emplace_back(name, scene().keys(envelope));
        }
        return found;
    }

    void reload() {
        const std::string text = host.saveSceneText();
        ASSERT_FALSE(text.empty());
        std::string error;
        ASSERT_TRUE(host.loadSceneText(text, error)) << error;
    }

    // Saves and reloads, checking the invariant for the root named "Shoulder".
    void expectReloadKeepsInputs() {
        const InputKeys before = inputKeys("Shoulder");
        reload();
        host.evaluate(0.0);
        const InputKeys after = inputKeys("Shoulder");
        for (const auto& [name, keys] : before.channels) {
            const auto kept = std::find_if(after.channels.begin(), after.channels.end(),
                                           [&](const auto& channel) { return channel.first == name; });
            ASSERT_NE(kept, after.channels.end()) << name;
            EXPECT_EQ(kept->second, keys) << name;
        }
        for (const auto& [name, keys] : after.channels) {
            const std::size_t initialKeys = name == "CtrlRotConst" ? 0u : 1u;
            EXPECT_GE(keys.size(), initialKeys) << name;
        }
    }

    // Picks the controller in the instance's options panel, as the animator does.
    void pickController(standin::InstanceId id, const std::string& name) {
        standin::PanelSystem panels;
        panels.install(host);
        std::string error;
        HostInterface* const options = host.interfaceFor(id, error);
        ASSERT_NE(options, nullptr) << error;
        panels.queueScript(
            {{standin::PanelAction::pick(standin::ControlAddress::at(1), name), standin::PanelAction::ok()},
             standin::OnRefusal::Stop});
        host.makeCurrent();
        ASSERT_EQ(options->options(options->inst), nullptr);
        ASSERT_NE(panels.lastSession(), nullptr);
        ASSERT_TRUE(panels.lastSession()->refusals.empty());
    }

    standin::EnvelopeId inputChannel(const std::string& name) {
        const std::vector<standin::GroupId> groups = solverGroups(scene().findItem("Shoulder"));
        return groups.empty() ? standin::kNone : scene().findEnvelope(groups[0], name);
    }

    const Keys userStretch{KeyData{0.0, 1.25}, KeyData{1.0, 0.75}};
    const Keys userBlend{KeyData{0.5, 0.3}};
};

TEST_F(InputKeysAcrossReload, AnUnboundInstanceWithoutAGroupComesBackWithTheInitialKeys) {
    const Arm arm = buildUnboundArm();
    apply(arm.root);
    ASSERT_TRUE(solverGroups(arm.root).empty());
    expectReloadKeepsInputs();
    EXPECT_EQ(scene().keys(inputChannel("Stretch")), (Keys{KeyData{0.0, 1.0}}));
    EXPECT_EQ(scene().keys(inputChannel("IKFKBlend")), (Keys{KeyData{0.0, 0.0}}));
    // What the save made to store those keys is not left in the scene.
    for (standin::GroupId group = scene().nextGroup(standin::kNone, standin::kNone); group != standin::kNone;
         group = scene().nextGroup(standin::kNone, group)) {
        EXPECT_NE(scene().groupItem(group), standin::kNone) << scene().groupName(group);
    }
}

TEST_F(InputKeysAcrossReload, AnInstanceSavedBeforeItsControllerIsPickedKeepsItsKeysOnceBound) {
    const Arm arm = buildUnboundArm();
    apply(arm.root);
    expectReloadKeepsInputs();
    // The controller picked after the reload, as the options panel sets it, and keys set by the user.
    const standin::InstanceId id = host.instancesOn(scene().findItem("Shoulder"))[0];
    pickController(id, "HandCtrl");
    host.evaluate(0.0);
    ASSERT_EQ(outputsKeyedAt(scene().findItem("Shoulder"), 0.0), qm_test::kOutputChannels.size());
    scene().setKeys(inputChannel("Stretch"), userStretch);
    expectReloadKeepsInputs();
    EXPECT_EQ(scene().keys(inputChannel("Stretch")), userStretch);
    EXPECT_EQ(scene().keys(inputChannel("IKFKBlend")), (Keys{KeyData{0.0, 0.0}}));
}

TEST_F(InputKeysAcrossReload, AGroupTheRiggerMadeBeforeApplyingKeepsItsKeys) {
    const Arm arm = buildUnboundArm();
    const standin::GroupId group = scene().createGroup(scene().itemGroup(arm.root), "Quellomark");
    for (const std::string& name : qm_test::kSolverChannels)
        scene().createEnvelope(group, name);
    scene().setKeys(scene().findEnvelope(group, "Stretch"), userStretch);
    scene().setKeys(scene().findEnvelope(group, "IKFKBlend"), userBlend);
    const standin::InstanceId id = apply(arm.root);
    ASSERT_EQ(host.usedItems(id), std::vector<ItemId>{});  // no controller: unbound
    expectReloadKeepsInputs();
    EXPECT_EQ(scene().keys(inputChannel("Stretch")), userStretch);
    EXPECT_EQ(scene().keys(inputChannel("IKFKBlend")), userBlend);
}

TEST_F(InputKeysAcrossReload, ASecondHandlerOnABoundRootLeavesTheSharedKeys) {
    const Arm arm = buildUnboundArm();
    const standin::InstanceId first = apply(arm.root);
    load(first, storedBlock("HandCtrl", "Hand", 0.001f, 0.4f, userStretch));
    host.evaluate(0.0);
    ASSERT_EQ(outputsKeyedAt(arm.root, 0.0), qm_test::kOutputChannels.size());
    scene().setKeys(inputChannel("IKFKBlend"), userBlend);
    const standin::InstanceId second = apply(arm.root);
    ASSERT_EQ(host.usedItems(second), std::vector<ItemId>{});  // no controller: unbound
    expectReloadKeepsInputs();
    EXPECT_EQ(scene().keys(inputChannel("Stretch")), userStretch);
    EXPECT_EQ(scene().keys(inputChannel("IKFKBlend")), userBlend);
    EXPECT_EQ(host.instancesOn(scene().findItem("Shoulder")).size(), 2u);
}

TEST_F(InputKeysAcrossReload, AChannelDeletedFromTheGroupStaysDeletedAndTheOthersKeepTheirKeys) {
    const Arm arm = buildUnboundArm();
    const standin::InstanceId first = apply(arm.root);
    load(first, storedBlock("HandCtrl", "Hand", 0.001f, 0.4f, userStretch));
    host.evaluate(0.0);
    apply(arm.root);
    ASSERT_TRUE(scene().destroyEnvelope(inputChannel("IKFKBlend")));
    expectReloadKeepsInputs();
    EXPECT_EQ(inputChannel("IKFKBlend"), standin::kNone);
    EXPECT_EQ(scene().keys(inputChannel("Stretch")), userStretch);
}

// The scene file holds the input keys twice: in the solver group and in the instance's block.
// The block wins on load; where the two copies differ the host warns, naming the instance and
// the channel.
class TwoCopiesOfTheInputKeys : public InputKeysAcrossReload {
protected:
    // A saved scene of the bound arm with the user's Stretch keys, and further unbound handlers.
    std::string savedArm(int handlers = 1) {
        const Arm arm = buildUnboundArm();
        const standin::InstanceId first = apply(arm.root);
        load(first, storedBlock("HandCtrl", "Hand", 0.001f, 0.4f, userStretch));
        for (int i = 1; i < handlers; ++i)
            apply(arm.root);
        host.evaluate(0.0);
        return host.saveSceneText();
    }
    std::vector<std::string> warningsOnLoading(const std::string& text) {
        std::string error;
        EXPECT_TRUE(host.loadSceneText(text, error)) << error;
        return host.loadWarnings();
    }
    // The text with the first occurrence of `from` after `after` replaced.
    static std::string replaced(std::string text, const std::string& after, const std::string& from,
                                const std::string& to) {
        const std::size_t at = text.find(from, text.find(after));
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    }
};

TEST_F(TwoCopiesOfTheInputKeys, CopiesThatAgreeLoadWithoutAWarning) {
    EXPECT_EQ(warningsOnLoading(savedArm(2)), std::vector<std::string>{});
    EXPECT_EQ(scene().keys(inputChannel("Stretch")), userStretch);
}

TEST_F(TwoCopiesOfTheInputKeys, AHandEditedGroupKeyIsReplacedByTheBlockWithOneWarning) {
    // The group's copy comes before the handlers' blocks in the file.
    const std::string edited = replaced(savedArm(), "\"Stretch\"", "1.25", "1.5");
    const std::vector<std::string> warnings = warningsOnLoading(edited);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
              "\"Shoulder\": Quellomark: the keys of channel \"Quellomark/Stretch\" in the scene "
              "differ from the instance's stored copy, which replaces them");
    EXPECT_EQ(scene().keys(inputChannel("Stretch")), userStretch);
}

TEST_F(TwoCopiesOfTheInputKeys, ASecondInstanceWhoseBlockDiffersIsNamedByItsPlace) {
    const std::string text = savedArm(2);
    // The second handler's block: its Stretch envelope holds the last 1.25 of the file.
    const std::size_t last = text.rfind("1.25");
    ASSERT_NE(last, std::string::npos);
    std::string edited = text;
    edited.replace(last, 4, "1.5");
    const std::vector<std::string> warnings = warningsOnLoading(edited);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("\"Shoulder\": Quellomark #2: "), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("\"Quellomark/Stretch\""), std::string::npos) << warnings[0];
}

TEST_F(TwoCopiesOfTheInputKeys, AGroupMadeByTheLoadIsNoSecondCopy) {
    // Without the group in the file, loading makes it with its initial keys and then loads the block.
    const std::string text = savedArm();
    const std::size_t groups = text.find("\"groups\"");
    ASSERT_NE(groups, std::string::npos);
    const std::size_t handlers = text.find("\"handlers\"", groups);
    std::string edited = text;
    edited.erase(groups, handlers - groups);
    EXPECT_EQ(warningsOnLoading(edited), std::vector<std::string>{});
    EXPECT_EQ(scene().keys(inputChannel("Stretch")), userStretch);
}

}  // namespace
