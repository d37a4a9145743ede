// quellomark curve: the stretch curve for given bone lengths and stretch settings, as a picture
// and as CSV.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <memory>
#include <string>

#include "cli/text/command_error.h"
#include "cli/commands/command_options.h"
#include "cli/session/host_session.h"
#include "cli/text/number_text.h"
#include "cli/files/output_files.h"
#include "cli/pictures/stretch_curve_figure.h"
#include "cli/session/stretch_curve.h"

namespace qm_cli {

namespace {

// A bare name, so the picture goes to the current directory. It applies only when neither --out
// nor --csv is given.
constexpr const char* kDefaultPicture = "stretch_curve.png";

// The initial values in `settings` double as the defaults shown in the help. Empty `out` and `csv`
// mean "not given", since both options refuse an empty path.
struct CurveOptions {
    CurveSettings settings;
    std::string out;
    std::string csv;
    std::string plugin;
};

// The limits are tested from the farthest inwards and the first one exceeded decides, so they must
// not decrease from stretchStart through softEnd to cap. A distance exactly on a limit belongs to
// the nearer region: with limits 9, 10 and 12, 9 is "reach", 10 is "soft", 12 is "stretched" and
// 12.1 is "capped".
const char* regionName(double distance, const StretchLimits& limits) {
    if (distance > limits.cap) return "capped";
    if (distance > limits.softEnd) return "stretched";
    if (distance > limits.stretchStart) return "soft";
    return "reach";
}

// With the smooth solve beside it, its four keys follow the region.
std::string curveCsv(const StretchCurve& curve) {
    // The smooth columns appear in the header and the rows together or not at all. When present,
    // smoothPoints must have an entry for each entry of `points`, because the rows pair them by
    // index.
    const bool smooth = !curve.smoothPoints.empty();
    std::string text = "distance,AngleArm1,AngleArm2,ZPosArm2,ZPosArm3,region";
    text += smooth ? ",smoothAngleArm1,smoothAngleArm2,smoothZPosArm2,smoothZPosArm3\n" : "\n";
    for (std::size_t i = 0; i < curve.points.size(); ++i) {
        const CurvePoint& p = curve.points[i];
        text += shortest(p.distance);
        // The keys must come in the header's order. The angles are written as the keys hold them,
        // in radians; only the printed summary converts to degrees.
        for (const double key : p.keys)
            text += "," + shortest(key);
        text += ",";
        text += regionName(p.distance, curve.limits);
        if (smooth) {
            for (const double key : curve.smoothPoints[i].keys)
                text += "," + shortest(key);
        }
        text += "\n";
    }
    return text;
}

// The largest change of the bend between neighbouring distances, in each solve.
double largestBendStep(const std::vector<CurvePoint>& points) {
    double largest = 0.0;
    // Starts at the second point, so an empty or single-point curve gives 0. keys[1] is AngleArm2:
    // bends of 0.1, 0.4 and 0.2 change by 0.3 and 0.2, and the result is 0.3.
    for (std::size_t i = 1; i < points.size(); ++i)
        largest = std::max(largest, std::fabs(points[i].keys[1] - points[i - 1].keys[1]));
    return largest;
}

// Meant for a curve that has smooth points; without them the second figure would be a meaningless
// 0, so runCurve checks first. A step of 0.01 radians reads as 0.573 degrees.
std::string smoothSummary(const StretchCurve& curve) {
    constexpr double kDegrees = 180.0 / std::numbers::pi;
    return "largest bend change between samples: " + fixed(largestBendStep(curve.points) * kDegrees, 3) + " degrees, " +
           fixed(largestBendStep(curve.smoothPoints) * kDegrees, 3) + " with Smooth Hand-over on";
}

void runCurve(const CurveOptions& options) {
    checkCurveSettings(options.settings);
    // Three outcomes: --out gives its own name, neither option gives the default name, and --csv
    // alone leaves this empty so that no picture is made.
    const std::string picture = options.out.empty() && options.csv.empty() ? kDefaultPicture : options.out;
    // Picture support is demanded only when a picture is due, so --csv alone also works in a build
    // without it.
    if (!picture.empty() && !picturesAvailable())
        throw CommandError(std::string(kNoPicturesText) + "; --csv FILE writes the curve's numbers");
    // Started once before any output's temporary file exists: a plug-in that crashes while it
    // starts leaves nothing behind.
    {
        // This host ends with the block and is not used for the curve: computeStretchCurve gets
        // the plug-in's path, not the host.
        standin::Host host;
        openPlugin(host, options.plugin);
    }
    OutputSet outputs;
    outputs.addInput("plug-in file", options.plugin);
    OutputFile* pictureFile = nullptr;
    // A name the user typed is added as it is. The default name was chosen by the command, so it
    // is added with a test for the command's own pictures and advice on how to name another file.
    if (!options.out.empty())
        pictureFile = &outputs.add(options.out);
    else if (!picture.empty())
        pictureFile = &outputs.addChosen(picture, isMarkedPicture, "or name the picture with --out FILE.png");
    OutputFile* csvFile = options.csv.empty() ? nullptr : &outputs.add(options.csv);

    const StretchCurve curve = computeStretchCurve(options.plugin, options.settings);
    if (pictureFile) pictureFile->write(renderPng(stretchCurveFigure(curve)));
    if (csvFile) csvFile->write(curveCsv(curve));

    // The report reads the settings the curve carries, so the figures printed belong to the points
    // that were computed.
    const CurveSettings& s = curve.settings;
    const StretchLimits& limits = curve.limits;
    std::printf("bones %s and %s, Stretch %s, autoStretch %s, maxStretch %s\n", shortest(s.len0).c_str(),
                shortest(s.len1).c_str(), shortest(s.stretch).c_str(), fixed(s.autoStretch, 6).c_str(),
                fixed(s.maxStretch, 6).c_str());
    std::printf("  limb straight at     %s\n", fixed(limits.restReach, 4).c_str());
    std::printf("  lengthens beyond     %s\n", fixed(limits.stretchStart, 4).c_str());
    // As far as the plug-in's keys show the limb bent while it lengthens.
    const DistanceBand soft = softlyBentBand(curve);
    // An empty band, where high is not above low, means the keys showed no distance at which the
    // limb lengthens while still bent.
    std::printf("  softly bent up to    %s\n",
                soft.high > soft.low ? fixed(soft.high, 4).c_str() : "nowhere: it lengthens straight");
    std::printf("  capped beyond        %s\n", fixed(limits.cap, 4).c_str());
    if (!curve.smoothPoints.empty()) std::printf("  %s\n", smoothSummary(curve).c_str());
    // back() needs at least one point, so computeStretchCurve must not return an empty curve.
    std::printf("  %zu distances from 0 to %s\n", curve.points.size(), fixed(curve.points.back().distance, 4).c_str());
    // Committing comes after the last content is written, and the names are printed after the
    // commit, so a failure before this point announces no file.
    outputs.commitAll();
    for (const OutputFile* file : {pictureFile, csvFile})
        if (file) printWritten(*file);
}

}  // namespace

void addCurveCommand(CLI::App& app, CommandRunner& runner) {
    auto options = std::make_shared<CurveOptions>();
    // A reference into the shared options. It stays valid for the parser because runWhenChosen
    // keeps a copy of the shared pointer in the command's callback.
    CurveSettings& s = options->settings;
    CLI::App* command =
        app.add_subcommand("curve", "Plot the solver's angles and offsets against the distance to the controller");
    command->add_option("--len0", s.len0, "Rest length of the upper bone")->type_name("A")->capture_default_str();
    command->add_option("--len1", s.len1, "Rest length of the middle bone")->type_name("B")->capture_default_str();
    command->add_option("--stretch", s.stretch, "Value of the Stretch channel")->type_name("S")->capture_default_str();
    command->add_option("--auto-stretch", s.autoStretch, "autoStretch setting")->type_name("X")->capture_default_str();
    command->add_option("--max-stretch", s.maxStretch, "maxStretch setting")->type_name("Y")->capture_default_str();
    command->add_flag("--smooth", s.smoothBeside, "Also solve with Smooth Hand-over on and draw it beside the default");
    command
        ->add_option(
            "--out", options->out,
            std::string("Write the picture to FILE.png (default ") + kDefaultPicture + " when --csv is not given)")
        ->type_name("FILE.png")
        ->check(nonEmptyPath());
    command->add_option("--csv", options->csv, "Write the values to FILE as CSV")
        ->type_name("FILE")
        ->check(nonEmptyPath());
    addPluginOption(*command, options->plugin);
    runWhenChosen(*command, runner, options, runCurve);
}

}  // namespace qm_cli
