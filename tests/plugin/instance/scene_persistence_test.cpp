// The instance's block in a scene file.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "support/fake_host.h"
#include "instance/scene_persistence.h"
#include "module/kept_services.h"
#include "module/service_entries.h"
#include "record/solver_instance.h"

namespace {

using fake::item;
using Value = fake::Stream::Value;
using Keys = std::vector<std::pair<double, double>>;

// Leaves the kind at its default, which stands for a text; the two helpers below set theirs.
Value text(std::string value) {
    Value made;
    made.textValue = std::move(value);
    return made;
}
Value number(float value) {
    Value made;
    made.kind = Value::number;
    made.numberValue = value;
    return made;
}
Value envelopeValue(Keys keys) {
    Value made;
    made.kind = Value::envelope;
    made.keys = std::move(keys);
    return made;
}

class ScenePersistence : public testing::Test {
protected:
    // Has to stay the first member: the initialisers below add items to it, and members are
    // initialised in the order of their declaration. For the same reason root comes before
    // rootGroup.
    fake::Host host;
    int root = host.addItem("Shoulder");
    int ctrl = host.addItem("ArmCtrl");
    // The count suffix is part of the stored name: the tests expect it back whole after saving and
    // loading.
    int end = host.addItem("Hand (2)");
    int rootGroup = host.items[static_cast<std::size_t>(root)].group;

    // Sets just the root and bypasses createInstance, so no rig is bound and no solver group
    // exists until a test adds one or a load creates it.
    qm::SolverInstance fresh() const {
        qm::SolverInstance made;
        made.rootItem = item(root);
        return made;
    }

    // Runs the real save entry against an in-memory stream and returns what was written. The entry
    // takes a non-const record, hence the cast.
    fake::Stream save(const qm::SolverInstance& instance) {
        fake::Stream stream;
        const HostSaveState state = stream.saveState();
        EXPECT_EQ(qm::saveInstance(const_cast<qm::SolverInstance*>(&instance), &state), nullptr);
        return stream;
    }
    // Takes the stream by reference because reading advances its readPosition. Tests check how far
    // a load got, and must set the position back to 0 before they read the same stream again.
    void load(qm::SolverInstance& instance, fake::Stream& stream) {
        const HostLoadState state = stream.loadState();
        EXPECT_EQ(qm::loadInstance(&instance, &state), nullptr);
    }
    // The fake's envelope ids are indexes into host.envelopes; at() makes a null or unknown
    // envelope throw instead of reading outside the vector.
    const Keys& keysOf(HostEnvelope envelope) const {
        return host.envelopes.at(static_cast<std::size_t>(fake::id(envelope))).keys;
    }
};

TEST_F(ScenePersistence, TheBlockHoldsSevenValuesInTheirOrder) {
    qm::SolverInstance instance = fresh();
    instance.controllerItem = item(ctrl);
    instance.endItem = item(end);
    // 0.25 and 0.75 are exact in single precision, so the comparison with the stored floats needs
    // no tolerance.
    instance.autoStretch = 0.25;
    instance.maxStretch = 0.75;
    const int blend = host.addEnvelope("IKFKBlend", rootGroup);
    const int stretch = host.addEnvelope("Stretch", rootGroup);
    host.envelopes[static_cast<std::size_t>(blend)].keys = {{0.0, 0.5}};
    host.envelopes[static_cast<std::size_t>(stretch)].keys = {{1.0, 1.0}, {2.0, 0.5}};
    instance.blendEnvelope = fake::envelope(blend);
    instance.stretchEnvelope = fake::envelope(stretch);

    const fake::Stream stream = save(instance);
    // The instance has no control rotation envelope, yet an empty one is written in its place.
    // Without it the stretch keys would move from seventh to sixth and be read into the wrong
    // channel.
    EXPECT_EQ(stream.values, (std::vector<Value>{text("ArmCtrl"), text("Hand (2)"), number(0.25f), number(0.75f),
                                                 envelopeValue({{0.0, 0.5}}), envelopeValue({}),
                                                 envelopeValue({{1.0, 1.0}, {2.0, 0.5}})}));
}

// The block as a reader that knows the seven values reads it: two texts, two floats, the three
// envelopes through the envelope service, and nothing after them.
struct SevenValues {
    std::string controller, end;
    float autoStretch = 0.0f, maxStretch = 0.0f;
    Keys blend, ctrlRot, stretch;
};
// Reads through the host's callbacks, without loadInstance, so the layout is checked independently
// of the code that normally reads it. The order of the reads is the order of the block.
SevenValues readSevenValues(fake::Host& host, fake::Stream& stream) {
    const HostLoadState state = stream.loadState();
    SevenValues read;
    // Zero-filled and one larger than the limit of 511, so the text always has room for its ending
    // null.
    char buffer[512] = {};
    state.readText(state.data, buffer, 511);
    read.controller = buffer;
    state.readText(state.data, buffer, 511);
    read.end = buffer;
    state.readFloats(state.data, &read.autoStretch, 1);
    state.readFloats(state.data, &read.maxStretch, 1);
    const int group = host.addGroup("Scratch", 0);
    // Has to follow the order of the envelopes in the block, since each load takes the next value
    // from the stream.
    Keys* targets[] = {&read.blend, &read.ctrlRot, &read.stretch};
    for (Keys* keys : targets) {
        const int envelope = host.addEnvelope("Read", group);
        // The envelope service puts the keys into a scene envelope, so each value gets a scratch
        // one from which the keys are then copied.
        qm::hostServices.envelopes->load(fake::envelope(envelope), &state);
        *keys = host.envelopes[static_cast<std::size_t>(envelope)].keys;
    }
    return read;
}

TEST_F(ScenePersistence, SmoothHandoverOnIsOneFloatAfterTheSeven) {
    qm::SolverInstance instance = fresh();
    instance.controllerItem = item(ctrl);
    instance.endItem = item(end);
    instance.autoStretch = 0.25;
    const int stretch = host.addEnvelope("Stretch", rootGroup);
    host.envelopes[static_cast<std::size_t>(stretch)].keys = {{1.0, 1.0}, {2.0, 0.5}};
    instance.stretchEnvelope = fake::envelope(stretch);
    const fake::Stream off = save(instance);
    // Off is not written as a 0: the block simply ends after seven values.
    ASSERT_EQ(off.values.size(), 7u);

    instance.smoothHandover = true;
    fake::Stream on = save(instance);
    ASSERT_EQ(on.values.size(), 8u);
    // Turning the setting on may only append. A changed or moved earlier value would break readers
    // that know just the seven.
    EXPECT_EQ(std::vector<Value>(on.values.begin(), on.values.begin() + 7), off.values);
    EXPECT_EQ(on.values[7], number(1.0f));

    // A reader of the seven finds them where they always were and leaves the eighth.
    const SevenValues seven = readSevenValues(host, on);
    EXPECT_EQ(seven.controller, "ArmCtrl");
    EXPECT_EQ(seven.end, "Hand (2)");
    EXPECT_EQ(seven.autoStretch, 0.25f);
    // maxStretch was never set here, so this is the initial 0.4 after its way through a float.
    EXPECT_EQ(seven.maxStretch, 0.4f);
    EXPECT_EQ(seven.stretch, (Keys{{1.0, 1.0}, {2.0, 0.5}}));
    EXPECT_EQ(on.readPosition, 7u);

    // The reader above stopped at 7; the load needs the block from its start.
    on.readPosition = 0;
    qm::SolverInstance loaded = fresh();
    load(loaded, on);
    EXPECT_TRUE(loaded.smoothHandover);
    EXPECT_EQ(on.readPosition, 8u);
}

// Every block written before the setting, and one whose value after the seven is not the one the
// handler writes, loads as off, also into an instance that had it on.
TEST_F(ScenePersistence, ABlockWithoutTheEighthValueLoadsAsOff) {
    qm::SolverInstance instance = fresh();
    instance.endItem = item(end);
    // A block saved with the setting off is the common beginning of all cases, each of which adds
    // its own values behind it.
    const fake::Stream seven = save(instance);
    struct Case {
        const char* what;
        std::vector<Value> after;
        bool on;
    };
    // Only exactly 1 turns the setting on. A 2 is a number but another one, NaN equals nothing,
    // and a text cannot be read as a float.
    const Case cases[] = {
        {"the seven alone", {}, false},
        {"1", {number(1.0f)}, true},
        {"0", {number(0.0f)}, false},
        {"2", {number(2.0f)}, false},
        {"NaN", {number(std::numeric_limits<float>::quiet_NaN())}, false},
        {"a text", {text("On")}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::Stream stream = seven;
        stream.values.insert(stream.values.end(), c.after.begin(), c.after.end());
        qm::SolverInstance loaded = fresh();
        // Starts as on, so an "off" afterwards proves that loading resets the setting and does not
        // merely leave it alone.
        loaded.smoothHandover = true;
        load(loaded, stream);
        EXPECT_EQ(loaded.smoothHandover, c.on);
        // An unusable eighth value must not cost the instance the values that came before it.
        EXPECT_EQ(loaded.pendingEndName, "Hand (2)");
    }
}

TEST_F(ScenePersistence, MissingItemsAreWrittenAsEmptyTexts) {
    qm::SolverInstance instance = fresh();
    instance.endItem = item(end);
    fake::Stream stream = save(instance);
    ASSERT_EQ(stream.values.size(), 7u);
    // The place of the missing controller is kept by an empty text, so the end item's name stays
    // the second value.
    EXPECT_EQ(stream.values[0], text(""));
    EXPECT_EQ(stream.values[1], text("Hand (2)"));

    qm::SolverInstance loaded = fresh();
    load(loaded, stream);
    // An empty text loads as no stored name, not as a stored name that is empty.
    EXPECT_FALSE(loaded.pendingControllerName);
    EXPECT_EQ(loaded.pendingEndName, "Hand (2)");
    // Compared with the float widened to double: 0.001 has no exact float, so it does not come
    // back as the double 0.001.
    EXPECT_EQ(loaded.autoStretch, static_cast<double>(0.001f));
    EXPECT_EQ(stream.readPosition, 7u);
}

TEST_F(ScenePersistence, LoadingKeepsTheNamesAsStoredNamesAndLeavesTheItems) {
    qm::SolverInstance instance = fresh();
    instance.controllerItem = item(ctrl);
    instance.endItem = item(end);
    fake::Stream stream = save(instance);

    qm::SolverInstance loaded = fresh();
    // A controller that matches no name in the block, to show that loading leaves the item fields
    // as they are and only stores names.
    loaded.controllerItem = item(root);
    load(loaded, stream);
    EXPECT_EQ(loaded.pendingControllerName, "ArmCtrl");
    EXPECT_EQ(loaded.pendingEndName, "Hand (2)");
    EXPECT_EQ(loaded.controllerItem, item(root));
    EXPECT_EQ(loaded.endItem, nullptr);
    // Both reads ask for at most 511 characters, which leaves the last of 512 bytes for the ending
    // null.
    EXPECT_EQ(stream.textLimits, (std::vector<std::int32_t>{511, 511}));
}

// Stored names stand for the instance's items only while both wait to be resolved; one name
// alone (an empty text kept the other unset) leaves the items the instance holds.
TEST_F(ScenePersistence, StoredNamesAreWrittenOnlyWhileBothWait) {
    struct Case {
        const char* what;
        bool controllerPending, endPending;
        const char* controllerText;
        const char* endText;
    };
    // In the second case "StoredCtrl" waits alone, so the block gets "ArmCtrl" and "Hand (2)" from
    // the items; mixing a stored name with an item's name would pair two that never belonged
    // together.
    const Case cases[] = {
        {"both stored", true, true, "StoredCtrl", "StoredEnd"},
        {"only the controller's", true, false, "ArmCtrl", "Hand (2)"},
        {"only the end item's", false, true, "ArmCtrl", "Hand (2)"},
        {"none", false, false, "ArmCtrl", "Hand (2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qm::SolverInstance instance = fresh();
        instance.controllerItem = item(ctrl);
        instance.endItem = item(end);
        if (c.controllerPending) instance.pendingControllerName = "StoredCtrl";
        if (c.endPending) instance.pendingEndName = "StoredEnd";
        const fake::Stream stream = save(instance);
        ASSERT_EQ(stream.values.size(), 7u);
        EXPECT_EQ(stream.values[0], text(c.controllerText));
        EXPECT_EQ(stream.values[1], text(c.endText));
    }
}

TEST_F(ScenePersistence, EmptyTextsKeepTheStoredNamesOfAnEarlierLoad) {
    qm::SolverInstance loaded = fresh();
    loaded.pendingControllerName = "Earlier";
    fake::Stream stream;
    // The block stops after the floats, so the envelope loads find nothing; the names still have
    // to follow their rule.
    stream.values = {text(""), text(""), number(0.5f), number(0.5f)};
    load(loaded, stream);
    EXPECT_EQ(loaded.pendingControllerName, "Earlier");
    EXPECT_FALSE(loaded.pendingEndName);
}

TEST_F(ScenePersistence, ATextReadThatDeliversNothingCountsAsEmpty) {
    // The fake leaves the buffer alone when the next value is no text: a buffer kept from the
    // first read would bring "ArmCtrl" back as the end name.
    qm::SolverInstance loaded = fresh();
    fake::Stream stream;
    stream.values = {text("ArmCtrl"), number(0.5f)};
    load(loaded, stream);
    EXPECT_EQ(loaded.pendingControllerName, "ArmCtrl");
    EXPECT_FALSE(loaded.pendingEndName);
}

TEST_F(ScenePersistence, StretchValuesTravelInSinglePrecision) {
    qm::SolverInstance instance = fresh();
    fake::Stream stream = save(instance);
    qm::SolverInstance loaded = fresh();
    // Zeros rule out that the expected values are just the initial settings left untouched.
    loaded.maxStretch = 0.0;
    loaded.autoStretch = 0.0;
    load(loaded, stream);
    // The float nearest to 0.4, widened to double. A setting saved and loaded once therefore
    // differs slightly from the one typed in.
    EXPECT_EQ(loaded.maxStretch, 0.4000000059604645);
    EXPECT_EQ(loaded.autoStretch, 0.0010000000474974513);
}

TEST_F(ScenePersistence, AFloatThatIsMissingOrNoNumberKeepsTheSetting) {
    qm::SolverInstance loaded = fresh();
    fake::Stream stream;
    // autoStretch meets a NaN and maxStretch finds the stream at its end, one case for each way of
    // having no usable number.
    stream.values = {text("A"), text("B"), number(std::numeric_limits<float>::quiet_NaN())};
    load(loaded, stream);
    // Equal to the double 0.001, not to its float: the old setting was kept and not passed through
    // single precision.
    EXPECT_EQ(loaded.autoStretch, 0.001);
    EXPECT_EQ(loaded.maxStretch, 0.4);
}

TEST_F(ScenePersistence, LoadingBindsTheChannelsAndLoadsTheThreeInputEnvelopes) {
    fake::Stream stream;
    stream.values = {text("ArmCtrl"),
                     text("Hand"),
                     number(0.5f),
                     number(0.25f),
                     envelopeValue({{0.0, 0.75}}),
                     envelopeValue({{3.0, 1.0}}),
                     envelopeValue({{0.0, 0.5}, {1.0, 2.0}})};
    qm::SolverInstance loaded = fresh();
    load(loaded, stream);
    // The root had no solver group before, so the load created it; the channels must be bound
    // before their keys can be loaded.
    ASSERT_EQ(host.childGroups(rootGroup).size(), 1u);
    ASSERT_NE(loaded.blendEnvelope, nullptr);
    EXPECT_EQ(keysOf(loaded.blendEnvelope), (Keys{{0.0, 0.75}}));
    EXPECT_EQ(keysOf(loaded.ctrlRotEnvelope), (Keys{{3.0, 1.0}}));
    EXPECT_EQ(keysOf(loaded.stretchEnvelope), (Keys{{0.0, 0.5}, {1.0, 2.0}}));
    EXPECT_EQ(loaded.autoStretch, 0.5);
    EXPECT_EQ(loaded.maxStretch, 0.25);
    // Loading binds channels but measures no bones; the rest lengths are not part of the block.
    EXPECT_TRUE(loaded.boneLengths.empty());

    // A second instance on the same root loads into the group that exists.
    stream.readPosition = 0;
    qm::SolverInstance second = fresh();
    load(second, stream);
    EXPECT_EQ(host.childGroups(rootGroup).size(), 1u);
    // The same envelope, not a copy with equal keys: both instances share the channels of one
    // group.
    EXPECT_EQ(second.stretchEnvelope, loaded.stretchEnvelope);
}

TEST_F(ScenePersistence, ANameLongerThanTheLimitIsCutAt511Characters) {
    // Any length above 511 would do; of the 700 characters, 189 are lost between saving and
    // loading.
    const std::string longName(700, 'n');
    host.items[static_cast<std::size_t>(ctrl)].name = longName;
    qm::SolverInstance instance = fresh();
    instance.controllerItem = item(ctrl);
    instance.endItem = item(end);
    fake::Stream stream = save(instance);
    qm::SolverInstance loaded = fresh();
    load(loaded, stream);
    EXPECT_EQ(loaded.pendingControllerName, longName.substr(0, 511));
}

// A host whose text read fills the whole buffer and ends nothing.
std::int32_t HOST_CALL overfullRead(void*, char* buffer, std::int32_t limit) {
    // Writes limit + 1 bytes, 512 for a limit of 511, so the place of the ending null is
    // overwritten too. The buffer passed in must be at least that large.
    std::memset(buffer, 'x', static_cast<std::size_t>(limit) + 1);
    // The count also exceeds the limit, so a loader that used it as the text's length would go one
    // character too far.
    return limit + 1;
}
// Reports that no float was delivered, so this host gives the load nothing but texts.
std::int32_t HOST_CALL noFloats(void*, float*, std::int32_t) { return 0; }

TEST_F(ScenePersistence, ATextThatTheHostLeavesUnendedStopsAtTheLimit) {
    fake::Stream stream;  // the envelope loads find nothing in it
    const HostLoadState state{&stream, overfullRead, noFloats};
    qm::SolverInstance loaded = fresh();
    EXPECT_EQ(qm::loadInstance(&loaded, &state), nullptr);
    // 511 and not 512 characters: the loader has to end the text itself, relying neither on a null
    // from the host nor on the returned count.
    EXPECT_EQ(loaded.pendingControllerName, std::string(511, 'x'));
}

TEST_F(ScenePersistence, IncompleteStatesAndNoInstanceAreRefusedQuietly) {
    qm::SolverInstance instance = fresh();
    // States without data or callbacks. Calling through one of them would crash, so the entries
    // have to check before the first use; they return null, meaning no error is reported.
    const HostSaveState noSave{nullptr, nullptr, nullptr};
    const HostLoadState noLoad{nullptr, nullptr, nullptr};
    EXPECT_EQ(qm::saveInstance(&instance, &noSave), nullptr);
    EXPECT_EQ(qm::loadInstance(&instance, &noLoad), nullptr);
    EXPECT_EQ(qm::saveInstance(&instance, nullptr), nullptr);
    EXPECT_EQ(qm::loadInstance(nullptr, nullptr), nullptr);
    // The refused load stopped before it bound any channels, so the instance is as it was.
    EXPECT_TRUE(instance.angleEnvelopes.empty());
}

}  // namespace
