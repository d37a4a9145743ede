/*
 * Writes a run's samples as indented JSON text, piece by piece. The record's names are laid out
 * once in a reusable JSON object; for each sample the numbers are overwritten through kept
 * pointers, the object is dumped, and the dump is shifted to its depth in the document. The writer
 * strings the pieces together: its constructor puts down the head, samples are added in the order
 * they are to appear, and finish comes once, after the last. Producing the whole document at once
 * takes the same path, so both ways give the same bytes.
 */
#include "cli/run/run_json.h"

#include <array>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace qm_cli {

namespace {

using Json = nlohmann::ordered_json;

constexpr int kIndent = kRunJsonIndent;
// A sample is an element of "samples", two levels into the document.
constexpr std::size_t kSampleIndent = 2 * kIndent;

// Invalid UTF-8 in a name is written as the replacement character instead of making the dump
// throw; valid non-ASCII text is left unescaped.
std::string dumpJson(const Json& json) { return json.dump(kIndent, ' ', false, Json::error_handler_t::replace); }

Json vectorJson(const standin::Vec3& v) { return Json::array({v.x, v.y, v.z}); }

// The zeros and nulls only hold places, fixing which members there are and their order;
// Document::set puts a sample's values over them before each dump.
Json instanceJson(const HandlerInstance& instance) {
    Json keys = Json::object();
    for (std::size_t i = 0; i < kOutputChannelCount; ++i)
        keys[solverChannelName(static_cast<SolverChannel>(i))] = nullptr;
    return Json{
        {"item", instance.itemName},
        {"index", instance.indexOnItem},
        {"rotation", {{"heading", 0.0}, {"pitch", 0.0}, {"bank", 0.0}}},
        {"keys", keys},
    };
}

}  // namespace

// One sample's object, built once with the record's names and given each sample's numbers in
// place: building it anew for each of a long run's samples costs more than the evaluation.
struct RunJsonSamples::Document {
    struct InstanceSlots {
        std::array<Json*, 3> rotation;
        std::array<Json*, kOutputChannelCount> keys;
    };

    explicit Document(const RunRecord& record) {
        Json instancesJson = Json::array();
        for (const HandlerInstance& instance : record.instances)
            instancesJson.push_back(instanceJson(instance));
        Json trackedJson = Json::object();
        // A name tracked twice gives one member: both of its entries in `tracked` then point at
        // the same three numbers, and the later position is the one written.
        for (const std::string& name : record.trackedNames)
            trackedJson[name] = vectorJson({});
        sample = Json{{"time", 0.0}, {"instances", instancesJson}, {"tracked", trackedJson}};

        // The document is not changed in shape from here on, so that the pointers stay good.
        time = &sample["time"];
        for (Json& instance : sample["instances"]) {
            Json& rotationJson = instance["rotation"];
            Json& keysJson = instance["keys"];
            InstanceSlots slots{};
            // Each of these names is already a member, so operator[] only looks it up. A name not
            // yet there would be inserted, and an ordered_json object keeps its members in a
            // vector, whose growth moves them.
            slots.rotation = {&rotationJson["heading"], &rotationJson["pitch"], &rotationJson["bank"]};
            for (std::size_t i = 0; i < kOutputChannelCount; ++i)
                slots.keys[i] = &keysJson[solverChannelName(static_cast<SolverChannel>(i))];
            instances.push_back(slots);
        }
        for (const std::string& name : record.trackedNames) {
            Json& position = sample["tracked"][name];
            tracked.push_back({&position[0], &position[1], &position[2]});
        }
    }

    // The sample must have at least as many instances and tracked positions as the record, in the
    // record's order, since the loops run over the slots made from the record.
    void set(const TimeSample& value) {
        *time = value.time;
        for (std::size_t k = 0; k < instances.size(); ++k) {
            const InstanceSample& s = value.instances[k];
            *instances[k].rotation[0] = s.rotation.x;
            *instances[k].rotation[1] = s.rotation.y;
            *instances[k].rotation[2] = s.rotation.z;
            // An absent key is written as null each time, so that the number of an earlier sample
            // does not stay in its place.
            for (std::size_t i = 0; i < kOutputChannelCount; ++i)
                *instances[k].keys[i] = s.keys[i] ? Json(*s.keys[i]) : Json(nullptr);
        }
        for (std::size_t t = 0; t < tracked.size(); ++t) {
            *tracked[t][0] = value.tracked[t].x;
            *tracked[t][1] = value.tracked[t].y;
            *tracked[t][2] = value.tracked[t].z;
        }
    }

    // Owns the values the pointers below lead to, so it must be neither replaced nor given new
    // members.
    Json sample;
    Json* time = nullptr;
    std::vector<InstanceSlots> instances;
    std::vector<std::array<Json*, 3>> tracked;
};

RunJsonSamples::RunJsonSamples(const RunRecord& record) : document_(std::make_unique<Document>(record)) {}

RunJsonSamples::~RunJsonSamples() = default;

void RunJsonSamples::append(std::string& text, const TimeSample& sample, bool first) {
    document_->set(sample);
    appendRunJsonSample(text, dumpJson(document_->sample), first);
}

RunJsonWriter::RunJsonWriter(const RunRecord& record) : samples_(record), text_(runJsonHead(record.fps)) {}

RunJsonWriter::~RunJsonWriter() = default;

void RunJsonWriter::add(const TimeSample& sample) {
    samples_.append(text_, sample, !any_);
    any_ = true;
}

void RunJsonWriter::finish() { text_ += runJsonEnd(any_); }

std::string runJsonHead(double fps) {
    const Json head{
        {"format", kRunJsonFormat},
        {"version", kRunJsonVersion},
        {"fps", fps},
        {"samples", Json::array()},
    };
    // The head as the whole document would have it, up to the opening bracket of "samples".
    std::string text = dumpJson(head);
    // The head's dump ends in "samples": [] and a closing brace. As "samples" is the last member,
    // the last '[' is its own, and cutting after it leaves the array open.
    text.resize(text.rfind('[') + 1);
    return text;
}

// Only the indent is added to the dump's own: a line the dump indents by 2 ends up at 2 + 4 = 6
// spaces, and the braces of the sample at 4.
void appendRunJsonSample(std::string& text, const std::string& body, bool first) {
    text += first ? "\n" : ",\n";
    // Strings are written escaped, so every line break of the dump is one of its layout.
    text.append(kSampleIndent, ' ');
    std::size_t from = 0;
    for (std::size_t at = body.find('\n'); at != std::string::npos; at = body.find('\n', from)) {
        text.append(body, from, at + 1 - from);
        text.append(kSampleIndent, ' ');
        from = at + 1;
    }
    // What follows the last line break, normally the closing brace; a body without breaks is
    // copied whole here.
    text.append(body, from, std::string::npos);
}

// After samples the bracket closes on its own line, at the indent of "samples"; with none it
// follows the opening one directly, giving [] as a dump of an empty array does.
std::string runJsonEnd(bool anySample) { return anySample ? "\n  ]\n}\n" : "]\n}\n"; }

std::string runJson(const RunRecord& record) {
    RunJsonWriter writer(record);
    for (const TimeSample& sample : record.samples)
        writer.add(sample);
    writer.finish();
    // text() returns a reference, so without the move the whole document would be copied.
    return std::move(writer.text());
}

}  // namespace qm_cli
