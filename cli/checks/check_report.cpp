/*
 * Renders a finished CheckResult twice: as text to read, with a line per instance, a table of
 * findings and a tally by kind, and as a JSON document that adds settings, rest lengths and the
 * numbers behind each finding. Neither changes the result. Times are turned into frames with the
 * result's fps, and what is absent shows as "-" in the table's frame column and as null in JSON.
 */
#include "cli/checks/check_report.h"

#include <cmath>
#include <map>

#include <nlohmann/json.hpp>

#include "cli/text/number_text.h"
#include "cli/text/text_table.h"

namespace qm_cli {

namespace {

using Json = nlohmann::ordered_json;

// JSON has no way to write NaN or infinity. A pop at the end of the range has such a value, NaN
// for the neighbouring change it lacks.
Json numberOrNull(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

// The frame of a time as a number: whole on a frame.
Json frameNumber(double time, double fps) {
    // At 30 fps a time of 1.35 gives 40.5 and stays a fraction, while a product within a millionth
    // of a whole frame is rounded, so that floating-point residue does not show.
    const double frame = time * fps;
    const double whole = std::round(frame);
    return std::fabs(frame - whole) < 1e-6 ? Json(whole) : Json(frame);
}

}  // namespace

std::string findingFrames(const RigFinding& finding, double fps) {
    if (!finding.fromTime) return "-";
    const std::string from = frameText(*finding.fromTime, fps);
    // Comparing exactly is enough: a finding on one frame has both its times copied from the same
    // sample.
    if (!finding.toTime || *finding.toTime == *finding.fromTime) return from;
    return from + "-" + frameText(*finding.toTime, fps);
}

std::string checkReportText(const CheckResult& result) {
    std::string text;
    const std::size_t count = result.setups.size();
    text += "Quellomark check of " + result.scene + ": ";
    // An empty list of times has no front or back to read, so the whole clause is left out.
    if (!result.times.empty())
        text += "frames " + frameText(result.times.front(), result.fps) + " to " +
                frameText(result.times.back(), result.fps) + " (" + std::to_string(result.times.size()) + " times), ";
    text += std::to_string(count) + (count == 1 ? " instance\n" : " instances\n");
    for (const InstanceSetup& setup : result.setups)
        text += "  " + setup.summary + "\n";
    text += "\n";
    if (result.findings.empty()) return text + "no findings: the rig is clean\n";

    TextTable table({"frame", "instance", "finding", ""});
    for (std::size_t c = 0; c < 4; ++c)
        table.alignLeft(c);
    // The messages quote their names escaped already.
    table.takeEscaped(3);
    // The map sorts the kinds by name, so the tally does not depend on the order of the findings:
    // two pops and a flip read "3 findings: 1 flip, 2 pop".
    std::map<std::string, int> counts;
    for (const RigFinding& f : result.findings) {
        table.addRow({findingFrames(f, result.fps), f.instance, f.kind, f.message});
        ++counts[f.kind];
    }
    text += table.text();
    text += "\n" + std::to_string(result.findings.size()) + (result.findings.size() == 1 ? " finding:" : " findings:");
    bool first = true;
    for (const auto& [kind, n] : counts) {
        text += (first ? " " : ", ") + std::to_string(n) + " " + kind;
        first = false;
    }
    return text + "\n";
}

// The ordered JSON type keeps fields in the order they are inserted, so the order written here is
// the order in the output.
std::string checkJson(const CheckResult& result) {
    Json instances = Json::array();
    for (const InstanceSetup& setup : result.setups) {
        Json restLengths = nullptr;
        // The two lengths are given only for a complete chain; otherwise the field stays null
        // rather than showing numbers of a partial limb.
        if (setup.chain.complete) restLengths = Json::array({setup.chain.len0, setup.chain.len1});
        instances.push_back({
            {"item", setup.instance.itemName},
            {"index", setup.instance.indexOnItem},
            {"label", instanceLabel(setup.instance)},
            {"bound", setup.binding.bound},
            {"reason", setup.binding.bound ? Json(nullptr) : Json(setup.binding.reason)},
            {"endItem", setup.endName ? Json(*setup.endName) : Json(nullptr)},
            {"endRule", setup.endName ? Json(setup.binding.endRule) : Json(nullptr)},
            {"controller", setup.controllerName ? Json(*setup.controllerName) : Json(nullptr)},
            {"controllerRule", setup.controllerName ? Json(setup.binding.controllerRule) : Json(nullptr)},
            {"restLengths", restLengths},
            {"autoStretch", numberOrNull(setup.settings.autoStretch)},
            {"maxStretch", numberOrNull(setup.settings.maxStretch)},
            {"smoothHandover", setup.settings.smoothHandover},
        });
    }
    Json findings = Json::array();
    for (const RigFinding& f : result.findings) {
        // Starting from an object makes a finding without numbers write {} instead of null. Should
        // a name occur twice among the values, the later one is kept.
        Json values = Json::object();
        for (const auto& [name, value] : f.values)
            values[name] = numberOrNull(value);
        findings.push_back({
            {"kind", f.kind},
            {"instance", f.instance},
            {"fromTime", f.fromTime ? Json(*f.fromTime) : Json(nullptr)},
            {"toTime", f.toTime ? Json(*f.toTime) : Json(nullptr)},
            {"fromFrame", f.fromTime ? frameNumber(*f.fromTime, result.fps) : Json(nullptr)},
            {"toFrame", f.toTime ? frameNumber(*f.toTime, result.fps) : Json(nullptr)},
            {"message", f.message},
            {"values", values},
            {"rule", f.rule.empty() ? Json(nullptr) : Json(f.rule)},
        });
    }
    Json document{
        {"format", kCheckJsonFormat},
        {"version", kCheckJsonVersion},
        {"scene", result.scene},
        {"fps", result.fps},
        {"from", result.times.empty() ? Json(nullptr) : Json(result.times.front())},
        {"to", result.times.empty() ? Json(nullptr) : Json(result.times.back())},
        {"times", result.times.size()},
        {"clean", result.findings.empty()},
        {"instances", instances},
        {"findings", findings},
    };
    // Names and paths may hold bytes that are not valid UTF-8; with this handler they become
    // replacement characters, where the default would throw and lose the whole document. Other
    // non-ASCII text is written unescaped.
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace qm_cli
