// quellomark apply SCENE --item NAME: applies the handler to an item as the host does and reports
// what the new instance bound.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/checks/binding_diagnosis.h"
#include "cli/text/command_error.h"
#include "cli/commands/command_options.h"
#include "cli/commands/instance_report.h"
#include "cli/session/handler_instances.h"
#include "cli/session/host_session.h"
#include "cli/session/limb_chain.h"
#include "cli/text/name_text.h"
#include "cli/files/output_files.h"
#include "record/product_names.h"
#include "cli/session/solver_channel_set.h"

namespace qm_cli {

namespace {

// The parser fills these fields through references taken in addApplyCommand, and runApply reads
// them after parsing. An empty `save` or `json` can only mean that the option was not given,
// because the options themselves refuse an empty path.
struct ApplyOptions {
    std::string scene;
    std::string item;
    bool selected = false;  // the default; the flag only makes it explicit
    bool notSelected = false;
    std::string save;
    std::string json;
    std::string plugin;
};

// What a user can do about an instance that bound no end item or no controller.
std::string bindingHint(const standin::Scene& scene, const LimbChain& chain, const std::string& item) {
    // The end bone is tested first because the advice for a missing controller is built from the
    // end bone's name. With neither bound, the user is told about the chain, and the controller's
    // turn comes on the next attempt.
    if (chain.end == standin::kNone)
        return "give " + quotedName(item) +
               " a chain of three bones along first children, the third the end bone, or pick the end bone with "
               "quellomark options --item " +
               quotedName(item) + " 'pick:Bone #1:NAME' ok";
    if (chain.controller == standin::kNone)
        return "name the controller " + quotedName(scene.name(chain.end) + qm::kControllerSuffix) +
               " in the hierarchy searched, or pick it with quellomark options --item " + quotedName(item) +
               " 'pick:Items:NAME' ok";
    return {};
}

// An instance that binds nothing is still a success here: the scene is saved, the reason and a
// hint are reported and nothing is thrown. Only failures such as an unknown item or a refused
// handler end the command with an error, and those come before anything is written or printed.
void runApply(const ApplyOptions& options) {
    standin::Host host;
    openPlugin(host, options.plugin);
    OutputSet outputs;
    outputs.addInput("scene file", options.scene);
    outputs.addInput("plug-in file", options.plugin);
    // This pointer is held while the next line may add a second file, so the set has to keep
    // earlier references valid as it grows.
    OutputFile* sceneFile = options.save.empty() ? nullptr : &outputs.add(options.save);
    OutputFile* jsonFile = options.json.empty() ? nullptr : &outputs.add(options.json);

    openScene(host, options.scene);
    standin::Scene& scene = host.scene();
    const standin::ItemId item = requireItem(scene, options.item);

    // Read before the handler is applied: afterwards a group that was already there could not be
    // told from one that came with the new instance.
    const bool groupExisted = findSolverChannels(scene, item).group != standin::kNone;
    if (options.notSelected) {
        // The host applies a handler to the selection; here the item must not be part of it.
        std::vector<standin::ItemId> selection = scene.selection();
        // Only this item leaves the selection, and whatever else the scene had selected stays
        // selected. If the item was not selected, nothing changes.
        selection.erase(std::remove(selection.begin(), selection.end(), item), selection.end());
        scene.setSelection(selection);
    }
    std::string error;
    // The last argument has to agree with the edit above: with --not-selected it is false, so the
    // call is not asked to select the item that was just taken out of the selection.
    const standin::InstanceId id = host.applyHandler(item, kHandlerServer, error, !options.notSelected);
    // An id of 0 stands for failure, and `error` then holds the text to show.
    if (id == 0) throw CommandError("cannot apply the handler to " + quotedName(options.item) + ": " + error);

    std::size_t onItem = 0;
    // Counted after applying, so the new instance is included: an item that already carried one
    // gives 2, and the report says "instances".
    for (const HandlerInstance& instance : handlerInstances(host))
        onItem += instance.item == item ? 1 : 0;
    // A new instance has no stored names: it bound by the default rules, which the diagnosis tells.
    const LimbChain chain = limbChainOf(host, id, item);
    const BindingDiagnosis binding = diagnoseBinding(host, chain, InstanceSettings{});
    // Either missing part is enough. The same flag decides the hint, the JSON reason and the extra
    // report lines, so the three agree.
    const bool unbound = chain.end == standin::kNone || chain.controller == standin::kNone;
    const std::string hint = unbound ? bindingHint(scene, chain, options.item) : std::string();
    if (sceneFile) saveSceneTo(host, *sceneFile);
    if (jsonFile) {
        // Every key is present in every report: "reason" is null for a bound instance rather than
        // left out. The hint with its command lines is only in the printed report.
        const Json document{{"format", "quellomark-apply"},
                            {"version", 1},
                            {"item", options.item},
                            {"selected", !options.notSelected},
                            {"instancesOnItem", onItem},
                            {"instance", instanceReportJson(host, id, item, groupExisted)},
                            {"reason", unbound ? Json(binding.reason) : Json(nullptr)}};
        jsonFile->write(jsonText(document));
    }
    // At most one output on standard output: the report stays off it when a file goes there.
    if (!outputs.usesStandardOutput()) {
        std::printf("applied %s to %s (%s; the item now carries %zu %s instance%s)\n", kHandlerServer,
                    quotedName(options.item).c_str(), options.notSelected ? "not selected" : "selected", onItem,
                    kHandlerServer, onItem == 1 ? "" : "s");
        printInstanceReport(host, id, item, groupExisted);
        if (unbound) std::printf("  %-13s %s\n  %-13s %s\n", "why", binding.reason.c_str(), "what to do", hint.c_str());
    }
    // Files are committed once all content is written and the report printed, and each is
    // announced only after that, so no "written" line precedes its file.
    outputs.commitAll();
    for (const OutputFile* file : {sceneFile, jsonFile})
        if (file) printWritten(*file);
}

}  // namespace

// The options live in a shared pointer because the parser writes into them, and the command's work
// reads them, after this function has returned.
void addApplyCommand(CLI::App& app, CommandRunner& runner) {
    auto options = std::make_shared<ApplyOptions>();
    CLI::App* command =
        app.add_subcommand("apply", "Apply the handler to an item as the host does and report what it bound");
    addSceneArgument(*command, options->scene);
    command->add_option("--item", options->item, "The item to apply the handler to")->type_name("NAME")->required();
    CLI::Option* selected =
        command->add_flag("--selected", options->selected, "Select the item first, as the host does (default)");
    CLI::Option* notSelected =
        command->add_flag("--not-selected", options->notSelected, "Create the instance without selecting the item");
    // Giving both flags fails the parse, which is why runApply can decide from `notSelected`
    // alone.
    selected->excludes(notSelected);
    addOutputOption(*command, "--save", options->save, "Write the scene with the new instance");
    addOutputOption(*command, "--json", options->json, "Write the report as JSON");
    addPluginOption(*command, options->plugin);
    runWhenChosen(*command, runner, options, runApply);
}

}  // namespace qm_cli
