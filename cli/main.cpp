// quellomark: runs scenes through the Quellomark plug-in in the stand-in host, prints and saves
// what the solver did, bakes its keys and draws pictures of it.
//
// Exit status: 0 on success, 1 when a command fails (or `check` finds something), 2 for a command
// line that cannot be parsed.
// Every failure is one line on stderr: "quellomark: error: <what went wrong>".
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <CLI/CLI.hpp>

#include "cli/command_error.h"
#include "cli/commands/command_registry.h"
#include "cli/pictures/drawing_caches.h"
#include "cli/temporary_paths.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int fail(const std::string& message, int status) {
    std::fflush(stdout);
    std::fprintf(stderr, "quellomark: error: %s\n", message.c_str());
    return status;
}

// CLI11's messages start with a capital; ours continue "quellomark: error: " in lower case.
std::string parseMessage(const CLI::ParseError& e) {
    std::string text = e.what();
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && !(text.size() > 1 && text[1] >= 'A' && text[1] <= 'Z'))
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text + " (see --help)";
}

// A first word that names no command reads better as such than as CLI11's "a subcommand is
// required".
bool reportUnknownCommand(CLI::App& app, int argc, char** argv, int& status) {
    if (argc < 2 || argv[1][0] == '-') return false;
    std::string names;
    for (const CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) {
        if (command->get_name() == argv[1]) return false;
        names += names.empty() ? "" : ", ";
        names += command->get_name();
    }
    status = fail(std::string("unknown command \"") + argv[1] + "\"; the commands are " + names, kExitUsage);
    return true;
}

int runCommandLine(int argc, char** argv) {
    CLI::App app("Runs scenes through the Quellomark two-bone IK plug-in in the stand-in host.",
                 "quellomark");
    app.set_version_flag("--version", std::string("quellomark ") + QM_VERSION_TEXT);
    app.require_subcommand(1, 1);
    app.fallthrough(false);
    // CLI11 reads "/x" as an option on Windows; the command takes the same words everywhere, and
    // a path such as /tmp/scene.json (under wine) stays a path.
    app.allow_windows_style_options(false);
    qm_cli::CommandRunner runner;
    qm_cli::addDemoCommand(app, runner);
    qm_cli::addRunCommand(app, runner);
    qm_cli::addApplyCommand(app, runner);
    qm_cli::addOptionsCommand(app, runner);
    qm_cli::addCurveCommand(app, runner);
    qm_cli::addInfoCommand(app, runner);
    qm_cli::addCheckCommand(app, runner);
    // Set after the subcommands, which would otherwise repeat it under their own help.
    app.footer("Run `quellomark COMMAND --help` for the options of a command.");

    int status = 0;
    if (reportUnknownCommand(app, argc, argv, status)) return status;
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e);
        return fail(parseMessage(e), kExitUsage);
    }
    if (!runner) return fail("no command given", kExitUsage);
    const int commandStatus = runner();
    std::fflush(stdout);
    return commandStatus;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // No "\r\n" for "\n": `--json -` writes the same bytes as a file, and as the native command.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    // Before any output file is made: a signal that ends the command takes its temporary files.
    qm_cli::installTemporaryPathCleanup();
    // Runs after every command's own objects (hosts, panels, surfaces) are gone.
    struct ReleaseAtExit {
        ~ReleaseAtExit() { qm_cli::releaseDrawingCaches(); }
    } releaseAtExit;
    try {
        return runCommandLine(argc, argv);
    } catch (const qm_cli::CommandError& e) {
        return fail(e.what(), kExitFailure);
    } catch (const std::bad_alloc&) {
        return fail("out of memory", kExitFailure);
    } catch (const std::exception& e) {
        return fail(e.what(), kExitFailure);
    } catch (...) {
        return fail("an unexpected failure", kExitFailure);
    }
}
