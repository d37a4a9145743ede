/*
 * Builds the whole document of a run as one JSON value and turns it into text in a single dump at
 * the end. Every sample is thus held in memory as JSON before any text exists. Members appear in
 * the order they are inserted, as ordered_json keeps it.
 */
#include "cli/run_json.h"

#include <nlohmann/json.hpp>

namespace qm_cli {

namespace {

using Json = nlohmann::ordered_json;

Json vectorJson(const standin::Vec3& v) { return Json::array({v.x, v.y, v.z}); }

Json instanceJson(const HandlerInstance& instance, const InstanceSample& sample) {
    Json keys = Json::object();
    for (std::size_t i = 0; i < kOutputChannelCount; ++i) {
        const char* name = solverChannelName(static_cast<SolverChannel>(i));
        // Both branches are Json so that the conditional has one type; an absent key becomes null
        // and its name stays in the object.
        keys[name] = sample.keys[i] ? Json(*sample.keys[i]) : Json(nullptr);
    }
    return Json{
        {"item", instance.itemName},
        {"index", instance.indexOnItem},
        {"rotation",
         {{"heading", sample.rotation.x}, {"pitch", sample.rotation.y}, {"bank", sample.rotation.z}}},
        {"keys", keys},
    };
}

}  // namespace

std::string runJson(const RunRecord& record) {
    Json samples = Json::array();
    for (const TimeSample& sample : record.samples) {
        Json instances = Json::array();
        for (std::size_t k = 0; k < record.instances.size(); ++k)
            instances.push_back(instanceJson(record.instances[k], sample.instances[k]));
        Json tracked = Json::object();
        // Positions are matched to names by index, so a sample needs one for every tracked name.
        for (std::size_t t = 0; t < record.trackedNames.size(); ++t)
            tracked[record.trackedNames[t]] = vectorJson(sample.tracked[t]);
        samples.push_back(Json{{"time", sample.time}, {"instances", instances}, {"tracked", tracked}});
    }
    const Json document{
        {"format", kRunJsonFormat},
        {"version", kRunJsonVersion},
        {"fps", record.fps},
        {"samples", samples},
    };
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace qm_cli
