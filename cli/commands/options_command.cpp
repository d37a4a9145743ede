// quellomark options SCENE --item NAME [ACTION...]: opens the options panel of the item's handler,
// plays the actions in it as a user would and reports the instance's settings afterwards.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/text/command_error.h"
#include "cli/text/help_text.h"
#include "cli/commands/command_options.h"
#include "cli/commands/instance_report.h"
#include "cli/session/handler_instances.h"
#include "cli/session/host_session.h"
#include "cli/text/name_text.h"
#include "cli/files/output_files.h"
#include "cli/text/text_table.h"
#include "host/interface_record.h"
#include "record/product_names.h"
#include "standin/panels/panel_picture.h"
#include "standin/panels/panel_script.h"
#include "standin/panels/panel_system.h"
#include "standin/scene_file.h"

namespace qm_cli {

namespace {

// An empty path means that the script or output was not asked for. Actions can come from the
// command line, from the script file or from both.
struct OptionsCommandOptions {
    std::string scene;
    std::string item;
    std::vector<std::string> actions;
    std::string script;
    std::string png;
    int scale = 1;  // picture pixels to a panel pixel
    std::string save;
    std::string json;
    std::string plugin;
};

// Joins the actions of the script file and of the command line into one script, the file's first.
// A file with two actions and ok on the command line thus give three actions that end with ok.
standin::PanelScript panelScript(const OptionsCommandOptions& options) {
    standin::PanelScript script;
    // A refused action means the request cannot be done as asked: stop rather than go on.
    script.onRefusal = standin::OnRefusal::Stop;
    if (!options.script.empty()) {
        const std::string text = readInputText(options.script, "script");
        std::string error;
        // The parser fills the action list directly, so the command line's actions are appended
        // behind it below.
        if (!standin::parsePanelScript(text, script.actions, error))
            throw CommandError((options.script == "-" ? std::string("standard input") : options.script) + ": " + error);
    }
    // The number in this message counts the command line's actions alone, starting at 1.
    for (std::size_t i = 0; i < options.actions.size(); ++i) {
        standin::PanelAction action;
        std::string error;
        if (!standin::parsePanelAction(options.actions[i], action, error))
            throw CommandError("action " + std::to_string(i + 1) + " " + standin::quotedText(options.actions[i]) +
                               ": " + error);
        script.actions.push_back(std::move(action));
    }
    // Checked after both sources are joined, since the limit holds for the whole script and two
    // short lists can exceed it together.
    if (script.actions.size() > standin::kMaxScriptActions)
        throw CommandError("too many panel actions: at most " + std::to_string(standin::kMaxScriptActions));
    return script;
}

// Takes the first handler listed for the item, so an item that carries several is served by the
// one that comes first in the host's list. Having none is an error here, not an empty result.
standin::InstanceId firstHandlerOn(const standin::Host& host, standin::ItemId item, const std::string& name) {
    for (const HandlerInstance& instance : handlerInstances(host)) {
        if (instance.item == item) return instance.id;
    }
    throw CommandError("\"" + name + "\" carries no " + std::string(kHandlerServer) +
                       " handler (quellomark apply adds one)");
}

// Hidden controls are left out, but the others keep their own index. The numbers may therefore
// have gaps and are still the ones an action can use to address a control.
void printPanel(const standin::PanelSnapshot& panel) {
    TextTable table({"#", "control", "label", "value"});
    for (std::size_t c = 1; c < 4; ++c)
        table.alignLeft(c);
    for (const standin::ControlSnapshot& control : panel.controls) {
        if (control.hidden) continue;
        // Labels may end in blanks that matter when an action names the control: show them quoted.
        table.addRow({std::to_string(control.index), standin::controlKindName(control.kind), quotedName(control.label),
                      control.valueText});
    }
    std::printf("panel %s as it closed:\n", quotedName(panel.title).c_str());
    table.print(stdout);
}

// The stretch fields, by the labels the plug-in gives them: each label states the range 0 to 1, and
// the instance keeps their values in single precision in the scene file.
constexpr std::string_view kStretchFieldLabels[] = {qm::kAutoStretchLabel, qm::kMaxStretchLabel};

// The comparison is exact, blanks and case included, so it works on the label as the panel holds
// it and not on a shortened form.
bool isStretchField(const std::string& label) {
    return std::find(std::begin(kStretchFieldLabels), std::end(kStretchFieldLabels), label) !=
           std::end(kStretchFieldLabels);
}

// Gives the label behind an address, since an action may name its control by index. A label
// address is returned as it stands; an index that the panel does not have gives an empty label,
// which isStretchField then turns down.
std::string controlLabel(const standin::ControlAddress& address, const standin::PanelSnapshot& panel) {
    if (!address.index) return address.label;
    for (const standin::ControlSnapshot& control : panel.controls) {
        if (control.index == *address.index) return control.label;
    }
    return {};
}

// Warns of a kept value outside its label's range, or one that the scene file keeps as another
// value; refuses one that the file would keep as infinity.
void checkTypedValues(const standin::PanelScript& script, const standin::PanelSession& session) {
    if (session.closedBy != standin::PanelClose::Ok) return;  // nothing is kept
    for (const standin::PanelAction& action : script.actions) {
        if (action.kind != standin::PanelActionKind::Type) continue;
        const std::string label = controlLabel(action.control, session.final);
        if (!isStretchField(label)) continue;
        const double value = std::strtod(action.text.c_str(), nullptr);  // the panel took it as a number
        if (!std::isfinite(value)) continue;
        const std::string typed = quotedName(action.text) + " typed into " + quotedName(label);
        // This has to come before the cast below: converting a double beyond the range of float is
        // undefined. A typed 1e39 ends the command here.
        if (std::fabs(value) > std::numeric_limits<float>::max())
            throw CommandError(typed +
                               " is larger than single precision holds (about 3.4e38): the scene file "
                               "would keep it as infinity");
        // Leaving the range is only worth a warning, because the value is kept: 1.5 is reported
        // and stays 1.5.
        if (value < 0.0 || value > 1.0)
            printWarning(typed + " lies outside the label's range 0 to 1; it is kept as typed");
        // The typed number is compared with the shortest text of its float, not with the float
        // itself. 0.1 comes back as 0.1 and passes, although the float is not exactly 0.1;
        // 0.123456789 comes back as 0.12345679 and brings the warning.
        const float stored = static_cast<float>(value);
        char text[32];
        const auto written = std::to_chars(text, text + sizeof text, stored);
        const std::string storedText(text, written.ptr);
        if (std::strtod(storedText.c_str(), nullptr) != value)
            printWarning(typed + " is kept as " + storedText +
                         " after a save and a load: the scene file holds it in single precision");
    }
}

// Compares the first length characters only and fails if either text is shorter. A length of 0
// would match anything, so the callers rule out empty text first.
bool sameIgnoringCase(const std::string& a, const std::string& b, std::size_t length) {
    if (a.size() < length || b.size() < length) return false;
    for (std::size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The label a user meant who gave one the panel does not have: the one that is the same but for
// case or blanks at its end, the only one that begins with it ("Max Stretch" for
// "Max Stretch(0-1.0)"), or the nearest; none where no label is near.
std::string meantLabel(const std::string& given, const standin::PanelSnapshot& panel) {
    // Each visible label is listed once. Two controls with the same label would otherwise count as
    // two matches below and make a clear beginning look ambiguous.
    std::vector<std::string> labels;
    for (const standin::ControlSnapshot& control : panel.controls)
        if (!control.hidden && std::find(labels.begin(), labels.end(), control.label) == labels.end())
            labels.push_back(control.label);
    // Removes blanks at the end only; those at the front still count.
    const auto trimmed = [](std::string text) {
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    };
    // The tests run from strict to loose, and the first that succeeds decides. The label is
    // returned with its own case and blanks, so the suggestion can be typed exactly as shown.
    for (const std::string& label : labels) {
        const std::string a = trimmed(label);
        const std::string b = trimmed(given);
        if (!a.empty() && a.size() == b.size() && sameIgnoringCase(a, b, a.size())) return label;
    }
    std::vector<std::string> beginning;
    // The length is that of the given text without its closing blanks: "max stretch " is compared
    // over 11 characters and so finds "Max Stretch(0-1.0)".
    for (const std::string& label : labels)
        if (!trimmed(given).empty() && sameIgnoringCase(label, given, trimmed(given).size()))
            beginning.push_back(label);
    // With two or more labels that begin alike the beginning settles nothing, and the choice falls
    // to the nearest name.
    if (beginning.size() == 1) return beginning.front();
    return nearestName(given, labels);
}

// Finds the control an address means, or null. The pointer leads into the panel passed in and is
// valid only as long as that snapshot is.
const standin::ControlSnapshot* addressedControl(const standin::PanelSnapshot& panel,
                                                 const standin::ControlAddress& address) {
    // Counts down the controls that share a label: occurrence 0 is the first match, and 1 skips
    // that one and returns the second. An index already names one control, so the count is not
    // used with it.
    std::size_t remaining = address.occurrence;
    for (const standin::ControlSnapshot& control : panel.controls) {
        if (address.index ? control.index != *address.index : control.label != address.label) continue;
        if (address.index || remaining == 0) return &control;
        --remaining;
    }
    return nullptr;
}

// "; did you mean ACTION?" for an action refused for a label or an item name that is not there but
// near one that is; empty otherwise.
std::string meantAction(const standin::PanelAction& action, const standin::PanelSnapshot& panel) {
    // Works on a copy that is corrected in up to two steps, first the control and then the item to
    // pick, so one suggestion can repair both.
    standin::PanelAction meant = action;
    const standin::ControlSnapshot* control = addressedControl(panel, action.control);
    if (!control) {
        // A wrong index has no near neighbour to offer, so nothing is suggested.
        if (action.control.index) return {};
        const std::string label = meantLabel(action.control.label, panel);
        if (label.empty()) return {};
        meant.control = standin::ControlAddress::labelled(label);
        control = addressedControl(panel, meant.control);
    }
    // Only a pick names an entry of its control. If the control was found but no entry is near the
    // given item, the whole suggestion is dropped, even when the label could be corrected.
    if (control && action.kind == standin::PanelActionKind::Pick &&
        std::find(control->entries.begin(), control->entries.end(), action.text) == control->entries.end()) {
        const std::string item = nearestName(action.text, control->entries);
        if (item.empty()) return {};
        meant.text = item;
    }
    // Nothing was corrected, so the action was refused for another reason, and repeating it as a
    // suggestion would not help.
    if (meant.toText() == action.toText()) return {};
    return "; did you mean " + standin::quotedText(meant.toText()) + "?";
}

// Runs the panel once with the script and then works from the session it left: check, write the
// files, report, commit. Everything that can refuse the request throws before commitAll.
void runOptions(const OptionsCommandOptions& options) {
    standin::Host host;
    standin::PanelSystem panels;
    panels.install(host);
    openPlugin(host, options.plugin);
    OutputSet outputs;
    outputs.addInput("scene file", options.scene);
    if (!options.script.empty()) outputs.addInput("script", options.script);
    outputs.addInput("plug-in file", options.plugin);
    OutputFile* pngFile = options.png.empty() ? nullptr : &outputs.add(options.png);
    OutputFile* sceneFile = options.save.empty() ? nullptr : &outputs.add(options.save);
    OutputFile* jsonFile = options.json.empty() ? nullptr : &outputs.add(options.json);
    if (pngFile && !standin::panelPicturesAvailable()) throw CommandError("this build cannot draw panel pictures");
    // Built before the scene is opened, so a mistyped action is reported without loading and
    // evaluating the scene.
    const standin::PanelScript script = panelScript(options);

    openScene(host, options.scene);
    const standin::ItemId item = requireItem(host.scene(), options.item);
    const standin::InstanceId id = firstHandlerOn(host, item, options.item);
    // The host shows a loaded scene before anyone can open a panel, and showing it evaluates the
    // handlers, which resolves the item names stored with them.
    host.evaluate(host.scene().firstFrame() / host.scene().fps());

    std::string error;
    HostInterface* ui = host.interfaceFor(id, error);
    // Two cases are kept apart: no interface at all, for which the host gives a reason, and an
    // interface that lacks the options operation.
    if (!ui) throw CommandError("the handler on \"" + options.item + "\" has no options: " + error);
    if (!ui->options) throw CommandError("the handler on \"" + options.item + "\" has no options operation");
    // The script must be queued before the operation is called, because the panel opens and closes
    // within that call and plays the queued actions meanwhile.
    panels.queueScript(script);
    // A null result means success; anything else is the text of the failure.
    const HostError failure = ui->options(ui->inst);
    if (failure) throw CommandError(std::string("the options panel failed: ") + failure);

    const standin::PanelSession* session = panels.lastSession();
    // The operation can succeed without having opened a panel, and then there is no session to
    // report on.
    if (!session) throw CommandError("the handler opened no options panel");
    // One refusal is enough to fail the command, and since the script stops at a refusal, the
    // first is the one to explain.
    if (!session->refusals.empty()) {
        const standin::PanelRefusal& refusal = session->refusals.front();
        // This number counts through the joined script: after two actions from a file, the first
        // one from the command line is action 3.
        throw CommandError("action " + std::to_string(refusal.action + 1) + " " +
                           standin::quotedText(refusal.actionText) + " cannot be done: " + refusal.reason +
                           meantAction(script.actions[refusal.action], session->final));
    }

    // Placed before the first write because it can throw, for a value too large for the scene
    // file.
    checkTypedValues(script, *session);

    if (pngFile) {
        std::vector<unsigned char> png;
        if (!standin::renderPanelPng(session->final, png, error, options.scale))
            throw CommandError("cannot draw the panel: " + error);
        // The string serves as a byte container here; building it from both ends keeps zero bytes
        // inside the picture.
        pngFile->write(std::string(png.begin(), png.end()));
    }
    // Saved after the panel has closed, so the file holds the settings that the actions left in
    // the instance.
    if (sceneFile) saveSceneTo(host, *sceneFile);
    if (jsonFile) {
        Json controls = Json::array();
        // Leaves out hidden controls just as printPanel does, so the document and the table list
        // the same ones.
        for (const standin::ControlSnapshot& control : session->final.controls) {
            if (control.hidden) continue;
            controls.push_back({{"index", control.index},
                                {"control", standin::controlKindName(control.kind)},
                                {"label", control.label},
                                {"value", control.valueText}});
        }
        // The last argument of the instance report is true because this command makes no instance:
        // a channel group that is there is told as found, not as created.
        const Json document{{"format", "quellomark-options"},
                            {"version", 1},
                            {"item", options.item},
                            {"panel", {{"title", session->final.title}, {"controls", controls}}},
                            {"closedBy", standin::panelCloseName(session->closedBy)},
                            {"actions", session->actionsPlayed},
                            {"instance", instanceReportJson(host, id, item, true)}};
        jsonFile->write(jsonText(document));
    }
    // At most one output on standard output: the report stays off it when a file goes there.
    if (!outputs.usesStandardOutput()) {
        printPanel(session->final);
        std::printf("closed with %s after %zu action%s\n\nthe instance on %s now holds:\n",
                    standin::panelCloseName(session->closedBy), session->actionsPlayed,
                    session->actionsPlayed == 1 ? "" : "s", quotedName(options.item).c_str());
        printInstanceReport(host, id, item, true);
    }
    outputs.commitAll();
    // The pointers of outputs that were not asked for are null and are passed over.
    for (const OutputFile* file : {pngFile, sceneFile, jsonFile})
        if (file) printWritten(*file);
    // Opening the panel only to see it changes nothing either; that needs no word.
    bool changesAsked = false;
    for (const standin::PanelAction& action : script.actions) {
        // Only actions that alter a control count as a wish for change; ok and cancel by
        // themselves do not.
        changesAsked = changesAsked || action.kind == standin::PanelActionKind::Pick ||
                       action.kind == standin::PanelActionKind::PickNone ||
                       action.kind == standin::PanelActionKind::Choose || action.kind == standin::PanelActionKind::Type;
    }
    // A script without ok closes the panel with Cancel, and its picks and typed values are lost.
    // That is a warning and not an error, so the files written above stay in place.
    if (changesAsked && session->closedBy != standin::PanelClose::Ok)
        printWarning(std::string("the panel closed with ") + standin::panelCloseName(session->closedBy) +
                     ", not ok: nothing changed" +
                     (sceneFile ? " (the saved scene holds the settings as they were)" : ""));
}

}  // namespace

void addOptionsCommand(CLI::App& app, CommandRunner& runner) {
    // The parser fills this struct and the runner reads it after this function has returned, so
    // both share it.
    auto options = std::make_shared<OptionsCommandOptions>();
    CLI::App* command = app.add_subcommand(
        "options", "Open the options panel of an item's handler, play actions in it and report the settings");
    addSceneArgument(*command, options->scene);
    // An open-ended positional list: the actions are kept in the order given, which is the order
    // they are played in.
    command->add_option("ACTION", options->actions,
                        "Panel actions, in order: pick:<control>:<item>, pick-none:<control>, "
                        "choose:<control>:<index>, type:<control>:<number>, ok, cancel. <control> is the "
                        "control's index or its label. Without ok the panel closes with Cancel.");
    command->add_option("--item", options->item, "The item whose handler's options to open")
        ->type_name("NAME")
        ->required();
    command->add_option("--script", options->script, "Read further actions from FILE, one per line (played first)")
        ->type_name("FILE")
        ->check(nonEmptyPath());
    command->add_option("--png", options->png, "Write a picture of the panel as it closed to FILE")
        ->type_name("FILE")
        ->check(nonEmptyPath());
    // The limits are checked while parsing, so the drawing code receives a scale of at least 1 and
    // at most the largest it allows.
    command->add_option("--scale", options->scale, "Draw the --png picture N times as large, for a sharper image")
        ->type_name("N")
        ->capture_default_str()
        ->check(CLI::Range(1, standin::kMaxPictureScale));
    addOutputOption(*command, "--save", options->save, "Write the scene with the changed settings");
    addOutputOption(*command, "--json", options->json, "Write the report as JSON");
    addPluginOption(*command, options->plugin);
    runWhenChosen(*command, runner, options, runOptions);
}

}  // namespace qm_cli
