/*
 * Writes the page as one HTML document by filling the markers of a built-in template with the
 * style, the run's data, the three.js modules and the script. Names and settings travel as JSON,
 * the motion and the modules as base64. All text passes through a writer that gathers it into
 * large pieces for the output file and must be flushed at the end. The size of the run is checked
 * before the first byte is written, and the same check can be made on its own from the counts
 * alone.
 */
#include "cli/view/view_page.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/text/command_error.h"
#include "cli/view/base64_text.h"
#include "cli/view/view_files.h"

namespace qm_cli {

namespace {

using Json = nlohmann::ordered_json;

// Pieces of the page go out at about this size.
constexpr std::size_t kPieceSize = std::size_t{1} << 20;
// Whole records of base64: 3 floats are 12 bytes, 16 digits, so pieces never split a group.
constexpr std::size_t kBase64PieceBytes = 3 * 4 * 65536;

// A double in JSON: non-finite numbers have no JSON form and are written as null.
Json number(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

// The part of the data that is not bulk floats. Rigs and joints keep the motion's order, since the
// records and bone positions in the float arrays are told apart only by their place.
std::string sceneJson(const ViewMotion& motion, const ViewPageInfo& info) {
    Json times = Json::array();
    for (const double time : motion.times())
        times.push_back(number(time));
    Json rigs = Json::array();
    for (const ViewRig& rig : motion.rigs()) {
        rigs.push_back(Json{{"label", rig.label},
                            {"item", rig.item},
                            {"index", rig.index},
                            {"upper", rig.upper},
                            {"middle", rig.middle},
                            {"end", rig.end},
                            {"controller", rig.controller},
                            {"len0", number(rig.len0)},
                            {"len1", number(rig.len1)},
                            {"autoStretch", number(rig.autoStretch)},
                            {"maxStretch", number(rig.maxStretch)},
                            {"smoothHandover", rig.smoothHandover}});
    }
    Json joints = Json::array();
    for (const ViewJoint& joint : motion.joints())
        joints.push_back(Json{{"name", joint.name}, {"parent", joint.parent}});
    const Json document{{"format", kViewFormat},
                        {"version", kViewFormatVersion},
                        {"scene", info.sceneName},
                        {"fps", number(info.fps)},
                        {"three", std::string(viewFiles().threeVersion)},
                        {"recordSize", view_record::kSize},
                        {"times", times},
                        {"rigs", rigs},
                        {"joints", joints}};
    // Compact output with UTF-8 left as it is. The replace handler puts U+FFFD for invalid bytes
    // in a name, where the default handler would throw.
    std::string text = document.dump(-1, ' ', false, Json::error_handler_t::replace);
    // A "<" can only stand in a string here; as \u003c no name can close the script element.
    std::string safe;
    // Only a first estimate: each "<" grows from one byte to six.
    safe.reserve(text.size());
    for (const char c : text) {
        if (c == '<') {
            safe += "\\u003c";
        } else {
            safe += c;
        }
    }
    return safe;
}

// The motion's floats as little-endian bytes, whatever the machine's order.
std::string_view littleEndianBytes(const std::vector<float>& values, std::vector<std::uint32_t>& scratch) {
    // Here the view points straight into values and scratch stays untouched; otherwise it points
    // into scratch. Either way it holds only until the vector behind it changes.
    if constexpr (std::endian::native == std::endian::little) {
        return std::string_view(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float));
    } else {
        scratch.resize(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &values[i], sizeof bits);
            // Reverses the four bytes: 1.0f is 0x3f800000 and becomes 0x0000803f, which a
            // big-endian machine stores as 00 00 80 3f.
            bits = (bits >> 24) | ((bits >> 8) & 0xff00u) | ((bits << 8) & 0xff0000u) | (bits << 24);
            scratch[i] = bits;
        }
        return std::string_view(reinterpret_cast<const char*>(scratch.data()), scratch.size() * sizeof(float));
    }
}

// Joins many small additions into few writes. Nothing is flushed on destruction, so whoever uses
// it has to call flush() last, or the end of the page is lost.
class PageWriter {
public:
    explicit PageWriter(OutputFile& out) : out_(out) {}
    void add(std::string_view text) {
        piece_ += text;
        if (piece_.size() >= kPieceSize) flush();
    }
    void addBase64(std::string_view bytes) {
        // A full piece of 786432 bytes is a multiple of 3 and gives 1048576 digits without
        // padding, just enough to trigger a flush. Padding can thus come only at the end of the
        // data, and the joined pieces read as one encoding.
        for (std::size_t at = 0; at < bytes.size(); at += kBase64PieceBytes) {
            appendBase64(piece_, bytes.substr(at, kBase64PieceBytes));
            if (piece_.size() >= kPieceSize) flush();
        }
    }
    void flush() {
        out_.write(piece_);
        piece_.clear();
    }

private:
    OutputFile& out_;
    std::string piece_;
};

// The licence goes into an HTML comment, which "-->" would end early.
std::string commentSafe(std::string_view text) {
    std::string out(text);
    // Searching again from at + 2 starts on the second hyphen just written, so longer runs are
    // split too: "---" becomes "- --" and then "- - -".
    for (std::size_t at = out.find("--"); at != std::string::npos; at = out.find("--", at + 2))
        out.replace(at, 2, "- -");
    return out;
}

void writeLibrary(PageWriter& page, const ViewFiles& files) {
    page.add("<!--\nThree.js ");
    page.add(files.threeVersion);
    page.add(", the renderer of this page, carried in the scripts below:\n\n");
    page.add(commentSafe(files.threeLicence));
    page.add("\n-->\n");
    // The order of the list is kept, each module after the ones it imports. Base64 has no "<", so
    // no module's source can close its script element.
    for (const ViewModule& module : files.threeModules) {
        page.add("<script type=\"text/x-base64\" class=\"qm-library\" data-module=\"");
        page.add(module.name);
        page.add("\">");
        page.addBase64(module.text);
        page.add("</script>\n");
    }
}

void writeData(PageWriter& page, const ViewMotion& motion, const ViewPageInfo& info) {
    page.add("<script type=\"application/json\" id=\"qm-scene\">");
    page.add(sceneJson(motion, info));
    page.add("</script>\n<script type=\"text/x-base64\" id=\"qm-motion\">");
    // Shared by both arrays. Reusing it is possible because addBase64 has encoded the first view
    // completely before the second call overwrites the buffer.
    std::vector<std::uint32_t> scratch;
    page.addBase64(littleEndianBytes(motion.values(), scratch));
    page.add("</script>\n<script type=\"text/x-base64\" id=\"qm-skeleton\">");
    page.addBase64(littleEndianBytes(motion.jointValues(), scratch));
    page.add("</script>\n");
}

}  // namespace

bool viewPagesAvailable() { return viewFiles().hasThree; }

// Throws when the page cannot be made, and needs only counts, so it can run before any motion is
// evaluated. Zero times pass the size limits whatever the other counts.
void checkViewPage(std::size_t timeCount, std::size_t instanceCount, std::size_t boneCount) {
    if (!viewFiles().hasThree)
        throw CommandError(
            "this quellomark was built without three.js (view/node_modules/three): run scripts/setup.sh and build "
            "again");
    const std::string fewer = "; choose fewer times with --from, --to or --fps";
    if (boneCount == 0) {
        // Dividing the limit avoids an overflowing product and gives the same answer: with a limit
        // of 10 and 3 instances, 3 times pass and 4 do not. The test for zero guards the division.
        if (instanceCount != 0 && timeCount > kMaxViewRecords / instanceCount)
            throw CommandError(std::to_string(timeCount) + " times of " + std::to_string(instanceCount) +
                               " instances are more than a page can show (at most " + std::to_string(kMaxViewRecords) +
                               " times x instances)" + fewer);
        return;
    }
    // The same limit counted in floats, so that records and bone positions draw on one allowance.
    // Two instances and 50 bones take 2 * 29 + 50 * 3 = 208 numbers a time.
    constexpr std::size_t kMaxNumbers = kMaxViewRecords * view_record::kSize;
    // Counted so that no product overflows: the bones alone may be more than a page holds.
    const std::size_t perTime = instanceCount > kMaxNumbers / view_record::kSize
                                    ? kMaxNumbers + 1
                                    : instanceCount * view_record::kSize + std::min(boneCount, kMaxNumbers) * 3;
    // perTime is at least 3 here, as there is a bone. When the instances alone exceed the limit,
    // perTime is kMaxNumbers + 1, the quotient is 0 and even one time is refused.
    if (timeCount > kMaxNumbers / perTime)
        throw CommandError(std::to_string(timeCount) + " times of " + std::to_string(instanceCount) +
                           " instances and " + std::to_string(boneCount) +
                           " bones are more than a page can show (at most " + std::to_string(kMaxNumbers) +
                           " numbers: " + std::to_string(view_record::kSize) +
                           " a time for each instance and 3 for each bone)" + fewer);
}

void writeViewPage(OutputFile& out, const ViewMotion& motion, const ViewPageInfo& info) {
    const ViewFiles& files = viewFiles();
    // Repeated for the motion actually gathered, and ahead of the first write, so that a page
    // refused here leaves nothing in the output.
    checkViewPage(motion.times().size(), motion.rigs().size(), motion.joints().size());
    PageWriter page(out);
    // The template's markers, in the order they stand in it.
    struct Marker {
        std::string_view text;
        void (*fill)(PageWriter&, const ViewFiles&, const ViewMotion&, const ViewPageInfo&);
    };
    // The lambdas capture nothing and so convert to plain function pointers, which lets the table
    // be constexpr; what they need comes in as arguments.
    static constexpr Marker kMarkers[] = {
        {"<!--QM:STYLE-->",
         [](PageWriter& p, const ViewFiles& f, const ViewMotion&, const ViewPageInfo&) {
             p.add("<style>\n");
             p.add(f.style);
             p.add("</style>");
         }},
        {"<!--QM:DATA-->",
         [](PageWriter& p, const ViewFiles&, const ViewMotion& m, const ViewPageInfo& i) { writeData(p, m, i); }},
        {"<!--QM:LIBRARY-->",
         [](PageWriter& p, const ViewFiles& f, const ViewMotion&, const ViewPageInfo&) { writeLibrary(p, f); }},
        {"<!--QM:SCRIPT-->",
         [](PageWriter& p, const ViewFiles& f, const ViewMotion&, const ViewPageInfo&) {
             p.add("<script type=\"module\">\n");
             p.add(f.script);
             p.add("</script>");
         }},
    };
    std::string_view rest = files.html;
    for (const Marker& marker : kMarkers) {
        // Searches only the template after the previous marker. Inserted text is never searched,
        // so a marker's text inside the style or a name does no harm, but markers in another order
        // count as lacking.
        const std::size_t at = rest.find(marker.text);
        if (at == std::string_view::npos)
            throw CommandError("the page template of this build lacks " + std::string(marker.text));
        page.add(rest.substr(0, at));
        marker.fill(page, files, motion, info);
        rest.remove_prefix(at + marker.text.size());
    }
    page.add(rest);
    // Sends the last piece, which is usually below the size that add flushes at.
    page.flush();
}

}  // namespace qm_cli
