/*
 * Turns a run into CSV text, runCsvHeader giving the column names and runCsvRows one time's lines,
 * with the tracked items in the same order in both so that values stay under their names.
 */
#include "cli/run/run_csv.h"

#include <optional>

#include "cli/text/number_text.h"

namespace qm_cli {

std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        // A quote is written twice: the five characters 5" up become "5"" up".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string runCsvHeader(const RunRecord& record) {
    std::string line = "time,frame,item,index,heading,pitch,bank,AngleArm1,AngleArm2,ZPosArm2,ZPosArm3";
    // The axis is added before quoting, so that it ends up inside the quotes: "Hand, left.x".
    for (const std::string& name : record.trackedNames)
        for (const char* axis : {".x", ".y", ".z"})
            line += "," + csvField(name + axis);
    return line + "\n";
}

void runCsvRows(std::string& lines, const RunRecord& record, const TimeSample& sample) {
    // A record without instances adds no lines, not even for its tracked items.
    for (std::size_t k = 0; k < record.instances.size(); ++k) {
        const InstanceSample& s = sample.instances[k];
        appendShortest(lines, sample.time);
        lines += ',';
        lines += frameText(sample.time, record.fps);
        lines += ',';
        lines += csvField(record.instances[k].itemName);
        lines += ',';
        lines += std::to_string(record.instances[k].indexOnItem);
        for (int i = 0; i < 3; ++i) {
            lines += ',';
            appendShortest(lines, s.rotation[i]);
        }
        for (const auto& key : s.keys) {
            lines += ',';
            // A missing key leaves its field empty; the comma is already written, so later columns
            // keep their places.
            if (key) appendShortest(lines, *key);
        }
        // Tracked positions belong to the time: on every line, so that each stands alone.
        for (const standin::Vec3& p : sample.tracked)
            for (int i = 0; i < 3; ++i) {
                lines += ',';
                appendShortest(lines, p[i]);
            }
        lines += '\n';
    }
}

}  // namespace qm_cli
