// Malformed scene files: each fails with one line naming the JSON path of the bad value, and
// a failed load leaves the host's scene as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standin/host.h"

namespace {

// One row of the table below. The field what only labels failure messages, text is the complete
// input handed to the loader, and error is compared as a prefix, so a row may stop before wording
// it does not want to pin down, as "/frames/last: comes before" does.
struct BadFile {
    const char* what;
    std::string text;
    std::string error;  // the expected start of the error line
};

// Ends after a comma, inside an object that is still open. Whoever appends to it must add at least
// one more member and the closing brace, otherwise the text fails as malformed JSON before the
// intended check is reached.
const std::string kHead = R"({"format": "quellomark-scene", "version": 1, )";

// Puts the given items between the brackets of one array and closes the document. The items arrive
// as raw JSON joined by commas, so the first one is /items/0 in the expected paths.
std::string withItems(const std::string& items) { return kHead + R"("items": [)" + items + "]}"; }

// Builds the text from the inside out: it starts with the innermost group, wraps it depth times,
// and the last line adds the top-level array. The result therefore holds depth + 1 groups inside
// one another, and nested(0) is a single top-level group.
std::string nested(int depth) {
    std::string groups = R"({"name": "g"})";
    // Each turn makes the text so far the only child of a new group, so every path step is
    // /groups/0.
    for (int i = 0; i < depth; ++i)
        groups = R"({"name": "g", "groups": [)" + groups + "]}";
    return kHead + R"("groups": [)" + groups + "]}";
}

// Two items without surrounding brackets, so that a row can go on with a comma and further items.
// They take indices 0 and 1. The first appended item is therefore /items/2, and in the row with
// the foreign parent X is item 2 and the faulty bone F is item 3.
const std::string kArm = R"({"kind": "object", "name": "Shoulder"},
    {"kind": "bone", "name": "UpperArm", "owner": "Shoulder", "restLength": 1})";

// Each row should hold a single fault, or the loader may report another one first. Indices in the
// expected paths count from zero. The rows are independent of each other, so new ones can go
// anywhere in the list.
std::vector<BadFile> badFiles() {
    return {
        {"not JSON", "{\"format\": ", "/format: parse error at line 1, column 12"},
        {"trailing comma", withItems(R"({"kind": "object", "name": "A",})"), "/items/0: parse error at line 1"},
        {"bad UTF-8", withItems("{\"kind\": \"object\", \"name\": \"a\xff\"}"), "/items/0/name: parse error"},
        {"root is no object", "[1, 2]", "(document): expected an object, found an array"},
        {"no format", R"({"version": 1})", "/format: missing"},
        {"other format", R"({"format": "lws", "version": 1})", "/format: expected \"quellomark-scene\""},
        {"future version", R"({"format": "quellomark-scene", "version": 3})", "/version: out of range 1..2"},
        {"fps zero", kHead + R"("fps": 0})", "/fps: out of range"},
        {"frames backwards", kHead + R"("frames": {"first": 10, "last": 2}})", "/frames/last: comes before"},
        {"fractional frame", kHead + R"("frames": {"first": 0.5, "last": 2}})",
         "/frames/first: expected a whole number"},
        {"unknown top field", kHead + R"("itemz": []})", "/itemz: unknown field"},
        {"unknown item field", withItems(R"({"kind": "object", "name": "A", "colour": 3})"),
         "/items/0/colour: unknown field"},
        {"duplicate field", withItems(R"({"kind": "object", "name": "A", "name": "B"})"),
         "/items/0/name: duplicate field"},
        {"unknown kind", withItems(R"({"kind": "mesh", "name": "A"})"), "/items/0/kind: unknown kind \"mesh\""},
        {"name is a number", withItems(R"({"kind": "object", "name": 7})"),
         "/items/0/name: expected a text, found a number"},
        {"name holds NUL", withItems(R"({"kind": "object", "name": "A\u0000B"})"),
         "/items/0/name: holds a NUL character"},
        {"missing parent", withItems(kArm + R"(, {"kind": "object", "name": "Hand", "parent": "Forearm"})"),
         "/items/2/parent: no item named \"Forearm\""},
        {"ambiguous parent", withItems(R"({"kind": "object", "name": "A"}, {"kind": "object", "name": "A"},
             {"kind": "object", "name": "C", "parent": "A"})"),
         "/items/2/parent: 2 items are named \"A\"; refer to one by its index"},
        {"parent index out of range", withItems(R"({"kind": "object", "name": "A", "parent": 5})"),
         "/items/0/parent: out of range 0..0"},
        {"parent loop", withItems(R"({"kind": "object", "name": "A", "parent": "C"},
             {"kind": "object", "name": "B", "parent": "A"}, {"kind": "object", "name": "C", "parent": "B"})"),
         "/items/1/parent: parent links loop back to \"A\""},
        {"own parent", withItems(R"({"kind": "object", "name": "A", "parent": "A"})"),
         "/items/0/parent: parent links loop back"},
        {"bone without owner", withItems(R"({"kind": "bone", "name": "B", "restLength": 1})"),
         "/items/0/owner: missing"},
        {"bone owned by a light", withItems(R"({"kind": "light", "name": "L"},
             {"kind": "bone", "name": "B", "owner": "L", "restLength": 1})"),
         "/items/1/owner: the owner of a bone must be an object"},
        {"bone before its owner", withItems(R"({"kind": "bone", "name": "B", "owner": "O", "restLength": 1},
             {"kind": "object", "name": "O"})"),
         "/items/0/owner: the owner must come before its bones"},
        {"bone under a foreign item", withItems(kArm + R"(, {"kind": "object", "name": "X"},
             {"kind": "bone", "name": "F", "owner": "Shoulder", "parent": "X", "restLength": 1})"),
         "/items/3/parent: a bone's parent must be its owner or another bone of its owner"},
        {"negative rest length", withItems(R"({"kind": "object", "name": "O"},
             {"kind": "bone", "name": "B", "owner": "O", "restLength": -1})"),
         "/items/1/restLength: negative rest length"},
        {"rest length on an object", withItems(R"({"kind": "object", "name": "O", "restLength": 1})"),
         "/items/0/restLength: only bones have a rest length"},
        {"unknown channel", withItems(R"({"kind": "object", "name": "A", "motion": {"Position.W": []}})"),
         "/items/0/motion/Position.W: no such parameter channel"},
        {"key value is a word",
         withItems(R"({"kind": "object", "name": "A", "motion": {"Position.X": [{"time": 0, "value": "one"}]}})"),
         "/items/0/motion/Position.X/0/value: expected a number or"},
        {"key time not finite",
         withItems(R"({"kind": "object", "name": "A", "motion": {"Scale.Y": [{"time": "NaN", "value": 1}]}})"),
         "/items/0/motion/Scale.Y/0/time: expected a number, found a text"},
        {"number too large",
         withItems(R"({"kind": "object", "name": "A", "motion": {"Scale.Y": [{"time": 1e400, "value": 1}]}})"),
         "/items/0/motion/Scale.Y/0/time"},
        {"keys out of order", withItems(R"({"kind": "object", "name": "A", "motion": {"Position.X": [
             {"time": 1, "value": 0}, {"time": 1, "value": 2}]}})"),
         "/items/0/motion/Position.X/1/time: keys must come in increasing time order"},
        {"tension out of range", withItems(R"({"kind": "object", "name": "A", "motion": {"Position.X": [
             {"time": 1, "value": 0, "tension": 3}]}})"),
         "/items/0/motion/Position.X/0/tension: out of range -1..1"},
        {"unknown shape", withItems(R"({"kind": "object", "name": "A", "motion": {"Position.X": [
             {"time": 1, "value": 0, "shape": "bezier"}]}})"),
         "/items/0/motion/Position.X/0/shape: unknown shape \"bezier\""},
        {"driver without channel",
         withItems(R"({"kind": "object", "name": "A", "drivers": {"Rotation.P": {"item": "A"}}})"),
         "/items/0/drivers/Rotation.P/channel: missing"},
        {"driver with an empty channel", withItems(R"({"kind": "object", "name": "A", "drivers": {"Rotation.P":
             {"item": "A", "channel": ""}}})"),
         "/items/0/drivers/Rotation.P/channel: empty channel name"},
        {"driver factor not finite", withItems(R"({"kind": "object", "name": "A", "drivers": {"Rotation.P":
             {"item": "A", "channel": "X", "factor": "Infinity"}}})"),
         "/items/0/drivers/Rotation.P/factor: expected a number, found a text"},
        {"handler of another class", withItems(R"({"kind": "object", "name": "A", "handlers": [
             {"class": "ItemMotionInterface", "server": "Quellomark"}]})"),
         "/items/0/handlers/0/class: expected \"ItemMotionHandler\""},
        {"stream value of two kinds", withItems(R"({"kind": "object", "name": "A", "handlers": [
             {"class": "ItemMotionHandler", "server": "Q", "data": [{"text": "a", "float": 1}]}]})"),
         "/items/0/handlers/0/data/0: expected exactly one of"},
        {"float beyond single precision", withItems(R"({"kind": "object", "name": "A", "handlers": [
             {"class": "ItemMotionHandler", "server": "Q", "data": [{"float": 1e39}]}]})"),
         "/items/0/handlers/0/data/0/float: out of single-precision range"},
        {"float that rounds to an infinity", withItems(R"({"kind": "object", "name": "A", "handlers": [
             {"class": "ItemMotionHandler", "server": "Q", "data": [{"float": -3.4028236e38}]}]})"),
         "/items/0/handlers/0/data/0/float: out of single-precision range"},
        {"groups deeper than a scene holds", nested(29),
         "/groups/0/groups/0/groups/0/groups/0/groups/0/groups/0/groups/0/groups/0/groups/0/groups/0/groups/0"
         "/groups/0/groups/0/groups/0/groups/0/groups/0/groups/0/groups/0/groups/0/groups/0/groups/0/groups/0"
         "/groups/0/groups/0/groups/0/groups/0/groups/0/groups/0/groups/0/groups/0: groups nest at most 29 levels "
         "deep"},
        {"selected twice", kHead + R"("items": [{"kind": "object", "name": "A"}], "selection": ["A", 0]})",
         "/selection/1: selected twice"},
        {"group without name", kHead + R"("groups": [{"envelopes": []}]})", "/groups/0/name: missing"},
        {"too deep", nested(80), "/groups/0/groups/0/groups/0"},
    };
}

// One host serves all rows. It first gets a good scene, and after each failed load its saved text
// must still equal the text taken before the first row. Damage done by one row would thus also
// show up in the rows after it.
TEST(StandinSceneFileErrors, EachNamesItsPathAndChangesNothing) {
    standin::Host host;
    std::string error;
    // Fatal on purpose: if the scene with Keep were not loaded, the later comparisons would only
    // show that an empty host stays empty.
    ASSERT_TRUE(host.loadSceneText(kHead + R"("items": [{"kind": "object", "name": "Keep"}]})", error)) << error;
    // The saved text stands for the whole scene, so the loop needs no member-by-member comparison.
    const std::string before = host.saveSceneText();
    for (const BadFile& bad : badFiles()) {
        // Clears the line left by the previous row, so that a load which fails without setting an
        // error cannot pass on old text.
        error.clear();
        // The checks in the loop do not stop the test, so one run reports each failing row under
        // its label.
        EXPECT_FALSE(host.loadSceneText(bad.text, error)) << bad.what;
        // With a start position of 0, rfind can match only at the very beginning and returns 0 or
        // npos. This makes it a prefix test: an expected path found later in the message does not
        // count.
        EXPECT_EQ(error.rfind(bad.error, 0), 0u) << bad.what << "\n  got: " << error;
        // The message has to stay on one line even for rows whose JSON text itself contains line
        // breaks, such as the one with keys out of order.
        EXPECT_EQ(error.find('\n'), std::string::npos) << bad.what;
        // Fails if the loader had already put part of the bad file into the host before it met the
        // error.
        EXPECT_EQ(host.saveSceneText(), before) << bad.what;
    }
}

// A file that cannot be opened has no JSON path to name, so the message must carry the file path
// instead. The directory does not exist either, which keeps the test independent of the working
// directory.
TEST(StandinSceneFileErrors, MissingFileIsReported) {
    standin::Host host;
    std::string error;
    EXPECT_FALSE(host.loadSceneFile("/nonexistent/dir/scene.json", error));
    // Searches the whole message, unlike the prefix test above, so the wording around the path is
    // free to change.
    EXPECT_NE(error.find("/nonexistent/dir/scene.json"), std::string::npos);
}

}  // namespace
