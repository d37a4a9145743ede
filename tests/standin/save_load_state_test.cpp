// Save and load states: typed values in order, text limits, reads past the end, none envelopes.
#include <gtest/gtest.h>

#include <cstring>

#include "host/envelope_service.h"
#include "standin/data_states.h"
#include "standin/handles.h"
#include "standin/host.h"

namespace {

using standin::DataStream;
using standin::StreamReader;
using standin::StreamValue;

// GoogleTest builds a new fixture for each test, so groups and keys made in one don't reach
// another. Members are initialised in the order declared, and group is made in host's scene, so
// host has to stay above it.
class StandinStatesTest : public testing::Test {
protected:
    standin::Host host;
    const HostEnvelopeFuncs* envelopes =
        static_cast<const HostEnvelopeFuncs*>(standin::Host::lookupFunction()(HOST_ENVELOPE_SERVICE_NAME, 0));
    standin::GroupId group = host.scene().createGroup(standin::kNone, "G");
};

// A call can add several values or none: each float becomes a value of its own, a count of 0 adds
// nothing even with a null pointer, a null text is stored as an empty one and a null envelope as
// one without keys.
TEST_F(StandinStatesTest, WritesTypedValuesInOrder) {
    DataStream out;
    const HostSaveState save = standin::makeSaveState(out);
    save.writeText(save.data, "Hand");
    save.writeText(save.data, nullptr);
    const float values[2] = {0.25f, -1.5f};
    save.writeFloats(save.data, values, 2);
    save.writeFloats(save.data, nullptr, 0);
    EXPECT_EQ(envelopes->save(nullptr, &save), 1);
    EXPECT_EQ(out, (DataStream{StreamValue::makeText("Hand"), StreamValue::makeText(""), StreamValue::makeFloat(0.25f),
                               StreamValue::makeFloat(-1.5f), StreamValue::makeEnvelope({})}));
}

TEST_F(StandinStatesTest, TextReadsHonourTheLimitAndEndWithNul) {
    const DataStream data = {StreamValue::makeText("Forearm"), StreamValue::makeText("Forearm"),
                             StreamValue::makeFloat(1.0f)};
    StreamReader reader{&data, 0};
    const HostLoadState load = standin::makeLoadState(reader);
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // The limit leaves out the closing NUL: 3 writes four bytes, and 7 fills all eight of the
    // buffer. The result is the number of characters stored.
    EXPECT_EQ(load.readText(load.data, buffer, 3), 3);
    EXPECT_STREQ(buffer, "For");
    // The shortened read used up its whole value. This one therefore gets the second text and 7
    // characters, where a kept remainder would have given "earm" and 4.
    EXPECT_EQ(load.readText(load.data, buffer, 7), 7);
    EXPECT_STREQ(buffer, "Forearm");
    // The next value is a float: the text read stores "" and leaves the float for its reader.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(load.readText(load.data, buffer, 7), -1);
    EXPECT_STREQ(buffer, "");
    float f = 0.0f;
    EXPECT_EQ(load.readFloats(load.data, &f, 1), 1);
    EXPECT_EQ(f, 1.0f);
    // Past the end.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(load.readText(load.data, buffer, 7), -1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(load.readText(load.data, buffer, 0), -1);
    EXPECT_EQ(load.readText(load.data, nullptr, 5), -1);
    EXPECT_EQ(load.readText(load.data, buffer, -1), -1);
}

TEST_F(StandinStatesTest, FloatReadsStopAtOtherValuesAndTheEnd) {
    const DataStream data = {StreamValue::makeFloat(1.0f), StreamValue::makeFloat(2.0f), StreamValue::makeText("t"),
                             StreamValue::makeFloat(3.0f)};
    StreamReader reader{&data, 0};
    const HostLoadState load = standin::makeLoadState(reader);
    float values[4] = {9, 9, 9, 9};
    // Four floats are asked for but two lie before the text, so 2 comes back and the rest of the
    // array keeps its 9s.
    EXPECT_EQ(load.readFloats(load.data, values, 4), 2);
    EXPECT_EQ(values[1], 2.0f);
    EXPECT_EQ(values[2], 9.0f);
    EXPECT_EQ(load.readFloats(load.data, values, 1), 0);  // the text is next
    char text[4];
    EXPECT_EQ(load.readText(load.data, text, 3), 1);
    // Neither a count of 0 nor a null target moves the reader: the read after them still finds the
    // last float.
    EXPECT_EQ(load.readFloats(load.data, values, 0), 0);
    EXPECT_EQ(load.readFloats(load.data, nullptr, 1), 0);
    EXPECT_EQ(load.readFloats(load.data, values, 1), 1);
    values[0] = 9;
    EXPECT_EQ(load.readFloats(load.data, values, 1), 0);
    EXPECT_EQ(values[0], 9.0f);
}

TEST_F(StandinStatesTest, EnvelopesTravelThroughTheStates) {
    standin::Scene& scene = host.scene();
    const standin::EnvelopeId source = scene.createEnvelope(group, "Source");
    scene.setKeys(source, {{0.0, 1.0, standin::KeyShape::Linear}, {2.0, -3.0}});
    DataStream stream;
    const HostSaveState save = standin::makeSaveState(stream);
    EXPECT_EQ(envelopes->save(standin::toHostEnvelope(source), &save), 1);
    EXPECT_EQ(envelopes->save(standin::toHostEnvelope(0x0FFFFFF0), &save), 1);  // unknown: empty
    save.writeText(save.data, "after");
    ASSERT_EQ(stream.size(), 3u);
    EXPECT_TRUE(stream[1].keys.empty());

    const standin::EnvelopeId target = scene.createEnvelope(group, "Target");
    // A key that the stored envelopes lack tells replacing from merging: it has to be gone once a
    // load into target succeeds.
    scene.createKey(target, 5.0, 5.0);
    StreamReader reader{&stream, 0};
    const HostLoadState load = standin::makeLoadState(reader);
    // Loading into none consumes the stored envelope and drops it.
    EXPECT_EQ(envelopes->load(nullptr, &load), 1);
    EXPECT_EQ(envelopes->load(standin::toHostEnvelope(target), &load), 1);
    EXPECT_TRUE(scene.keys(target).empty());  // replaced by the stored empty envelope
    // The next value is a text: no envelope is loaded and the text stays.
    EXPECT_EQ(envelopes->load(standin::toHostEnvelope(target), &load), 0);
    char text[8];
    // Five characters, the whole of "after", show that the refused load did not advance the
    // reader.
    EXPECT_EQ(load.readText(load.data, text, 7), 5);
    EXPECT_EQ(envelopes->load(standin::toHostEnvelope(target), &load), 0);  // past the end

    // Reading leaves the stream as it was, so a second reader can begin at position 0 and this
    // time send the first envelope, the one with two keys, into target.
    StreamReader again{&stream, 0};
    const HostLoadState reload = standin::makeLoadState(again);
    EXPECT_EQ(envelopes->load(standin::toHostEnvelope(target), &reload), 1);
    EXPECT_EQ(scene.keys(target), scene.keys(source));
}

TEST_F(StandinStatesTest, ForeignStatesAreRefused) {
    int mine = 0;
    // The data points at an int and the functions are null, so the service has to turn such a
    // state down before calling through it or using its data as a stream.
    const HostSaveState foreignSave{&mine, nullptr, nullptr};
    const HostLoadState foreignLoad{&mine, nullptr, nullptr};
    EXPECT_EQ(envelopes->save(nullptr, &foreignSave), 0);
    EXPECT_EQ(envelopes->load(nullptr, &foreignLoad), 0);
    EXPECT_EQ(envelopes->save(nullptr, nullptr), 0);
    EXPECT_EQ(envelopes->load(nullptr, nullptr), 0);
}

}  // namespace
