// quellomark wire SCENE --limb UPPER[:MIDDLE:END] (--controller ITEM | --pin [ITEM]) --save OUT: turns
// limbs of any skeleton into Quellomark limbs, the wiring a rigger would otherwise do by hand.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands/command_options.h"
#include "cli/files/output_files.h"
#include "cli/session/host_session.h"
#include "cli/text/command_error.h"
#include "cli/text/name_text.h"
#include "cli/text/number_text.h"
#include "cli/wiring/limb_wiring.h"

namespace qm_cli {

namespace {

struct WireOptions {
    std::string scene;
    std::vector<std::string> limbs;
    std::string controller;
    // Empty both without --pin and with a bare --pin, so it can't tell whether pinning was asked
    // for; pinned does that.
    std::string pin;
    // Not bound to an option: addWireCommand() sets it from the count of --pin just before the
    // run.
    bool pinned = false;
    std::string save;
    std::string plugin;
};

void printLimb(const WiredLimb& limb) {
    std::printf("wired %s\n", quotedName(limb.upper).c_str());
    // The text built for "inserted under" is a temporary that lives until the end of the printf
    // call, so its c_str() may be used here but not stored for later.
    std::printf("  root        %s (%s)\n", quotedName(limb.root).c_str(),
                limb.rootInserted
                    ? (limb.rootParent.empty() ? "inserted at the top level"
                                               : ("inserted under " + quotedName(limb.rootParent)).c_str())
                    : "the upper bone's parent");
    std::printf("  chain       %s > %s > %s > %s\n", quotedName(limb.root).c_str(), quotedName(limb.upper).c_str(),
                quotedName(limb.middle).c_str(), quotedName(limb.end).c_str());
    if (limb.controllerMade)
        std::printf("  controller  %s (made: %zu key%s on the path of %s)\n", quotedName(limb.controller).c_str(),
                    limb.controllerKeys, limb.controllerKeys == 1 ? "" : "s", quotedName(limb.pinnedTo).c_str());
    else
        std::printf("  controller  %s\n", quotedName(limb.controller).c_str());
}

// A Quellomark limb lies straight when the solver's channels hold nothing.
void warnOfRestBend(const WiredLimb& limb) {
    // Half of the last decimal shown: a bend of 0.004 degrees would read as 0.00, so it gets no
    // warning.
    if (limb.restBendDegrees >= 0.005)
        printWarning(quotedName(limb.upper) + ": the limb is bent by " + fixed(limb.restBendDegrees, 2) +
                     " degrees at rest; its end's rest place moves onto the line of the upper bone");
}

void runWire(const WireOptions& options) {
    // True when both are given or neither is: the two sides are then both true or both false. The
    // parser already refuses the pair, so this mainly catches neither being given. An empty
    // --controller counts as not given.
    if (options.pinned == !options.controller.empty())
        throw UsageError("wire takes either --controller ITEM or --pin [ITEM]");
    WireRequest request;
    // The limbs are parsed before a plug-in is loaded or an output added, so a limb that is
    // refused here costs no work.
    for (const std::string& limb : options.limbs)
        request.limbs.push_back(parseLimbRequest(limb));
    request.controller = options.controller;
    request.pin = options.pinned;
    request.pinItem = options.pin;

    // Two hosts, each with the plug-in loaded: the scene is opened in source only, and target goes
    // to wireScene() without one.
    standin::Host source;
    openPlugin(source, options.plugin);
    standin::Host target;
    openPlugin(target, options.plugin);
    OutputSet outputs;
    outputs.addInput("scene file", options.scene);
    outputs.addInput("plug-in file", options.plugin);
    OutputFile& sceneFile = outputs.add(options.save);

    openScene(source, options.scene);
    const WiredScene wired =
        wireScene(source, target, options.scene == kStandardStream ? "standard input" : options.scene, request);
    sceneFile.write(wired.text);
    for (const WiredLimb& limb : wired.limbs) {
        // With the scene itself going to standard output, the printf lines of printLimb() would
        // end up inside it, so they are left out. The rest bend is checked either way.
        if (!outputs.usesStandardOutput()) printLimb(limb);
        warnOfRestBend(limb);
    }
    outputs.commitAll();
    printWritten(sceneFile);
}

}  // namespace

void addWireCommand(CLI::App& app, CommandRunner& runner) {
    auto options = std::make_shared<WireOptions>();
    CLI::App* command = app.add_subcommand(
        "wire", "Turn limbs of any skeleton into Quellomark limbs: root, bone frames, drivers, handler, controller");
    addSceneArgument(*command, options->scene);
    // Without expected(1), a vector option in CLI11 takes several words in a row and could swallow
    // the scene argument. TakeAll gathers the repeats, so "--limb a --limb b" gives two limbs.
    command
        ->add_option("--limb", options->limbs,
                     "A limb by its upper bone; the middle bone and the end item are its first children unless named")
        ->type_name("UPPER[:MIDDLE:END]")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->required();
    CLI::Option* controller =
        command->add_option("--controller", options->controller, "The existing item the limbs reach for")
            ->type_name("ITEM");
    // Zero or one value: a bare --pin is valid and leaves the item name empty.
    CLI::Option* pin = command
                           ->add_option("--pin", options->pin,
                                        "Make a controller null that follows the end item's world path in the "
                                        "source motion (or ITEM's), keyed at its keys and frames")
                           ->type_name("[ITEM]")
                           ->expected(0, 1);
    pin->excludes(controller);
    addOutputOption(*command, "--save", options->save, "Write the wired scene")->required();
    addPluginOption(*command, options->plugin);
    // The count of --pin is known only after parsing, so it is read when the command runs. The
    // options arrive as const, hence the copy that takes the pinned flag.
    runWhenChosen(*command, runner, options, [pin](const WireOptions& chosen) {
        WireOptions wire = chosen;
        wire.pinned = pin->count() > 0;
        runWire(wire);
    });
}

}  // namespace qm_cli
