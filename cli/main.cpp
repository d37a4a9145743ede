// quellomark: runs scenes through the Quellomark plug-in in the stand-in host, prints and saves
// what the solver did, bakes its keys and draws pictures of it.
//
// Exit status: 0 on success, 1 when a command fails (or `check` finds something), 2 for a command
// line that cannot be parsed.
// Every failure is one line on stderr: "quellomark: error: <what went wrong>".
#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <CLI/CLI.hpp>

#include "cli/text/command_error.h"
#include "cli/commands/command_registry.h"
#include "cli/text/help_text.h"
#include "cli/text/name_text.h"
#include "cli/files/native_system.h"
#include "cli/pictures/drawing_caches.h"
#include "cli/files/standard_streams.h"
#include "cli/files/temporary_paths.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int fail(const std::string& message, int status) {
    std::fflush(stdout);
    // Paths and other words of the user's are in the message as given: a newline in one must not
    // split the line, nor an escape sequence reach the terminal.
    std::fprintf(stderr, "quellomark: error: %s\n", qm_cli::escapedControls(message).c_str());
    return status;
}

// What went to standard output or error must have got there: a report lost on a full disk fails
// the command, as a failed output file does.
int withStreamsChecked(int status) {
    const std::string problem = qm_cli::standardStreamsProblem();
    if (problem.empty()) return status;
    fail(problem, kExitFailure);
    return status == 0 ? kExitFailure : status;
}

// CLI11's messages start with a capital; ours continue "quellomark: error: " in lower case.
std::string parseMessage(const CLI::ParseError& e, const std::string& suggestion) {
    std::string text = e.what();
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && !(text.size() > 1 && text[1] >= 'A' && text[1] <= 'Z'))
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return qm_cli::escapedName(text) + suggestion + " (see --help)";
}

// A first word that names no command reads better as such than as CLI11's "a subcommand is
// required", with the command that was most likely meant.
bool reportUnknownCommand(CLI::App& app, int argc, char** argv, int& status) {
    if (argc < 2 || argv[1][0] == '-') return false;
    std::string names;
    std::vector<std::string> candidates;
    for (const CLI::App* command : qm_cli::visibleCommands(app)) {
        if (command->get_name() == argv[1]) return false;
        names += names.empty() ? "" : ", ";
        names += command->get_name();
        candidates.push_back(command->get_name());
    }
    const std::string nearest = qm_cli::nearestName(argv[1], candidates);
    status = fail("unknown command " + qm_cli::quotedName(argv[1]) +
                      (nearest.empty() ? std::string() : "; did you mean \"" + nearest + "\"?") + " The commands are " +
                      names,
                  kExitUsage);
    return true;
}

// For an option the command does not know: the one nearest to it, as "; did you mean --json?".
std::string optionSuggestion(CLI::App& app, int argc, char** argv) {
    const CLI::App* command = nullptr;
    for (const CLI::App* c : qm_cli::visibleCommands(app)) {
        if (argc > 1 && c->get_name() == argv[1]) command = c;
    }
    std::vector<std::string> known = qm_cli::optionNames(app);
    if (command) {
        for (const std::string& name : qm_cli::optionNames(*command))
            known.push_back(name);
    }
    for (int i = command ? 2 : 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "--") break;
        if (word.size() < 2 || word[0] != '-') continue;
        word = word.substr(0, word.find('='));
        if (std::find(known.begin(), known.end(), word) != known.end()) continue;
        const std::string nearest = qm_cli::nearestName(word, known);
        if (!nearest.empty()) return "; did you mean " + nearest + " for " + qm_cli::escapedName(word) + "?";
    }
    return {};
}

int runCommandLine(int argc, char** argv) {
    CLI::App app("Runs scenes through the Quellomark two-bone IK plug-in in the stand-in host.", "quellomark");
    app.set_version_flag("--version", std::string("quellomark ") + QM_VERSION_TEXT);
    app.require_subcommand(1, 1);
    app.fallthrough(false);
    // CLI11 reads "/x" as an option on Windows; the command takes the same words everywhere, and
    // a path such as /tmp/scene.json (under wine) stays a path.
    app.allow_windows_style_options(false);
    qm_cli::CommandRunner runner;
    qm_cli::addCommands(app, runner);
    // Set after the subcommands, which would otherwise repeat it under their own help.
    app.footer("Run `quellomark help COMMAND` (or `quellomark COMMAND --help`) for the options of a command.");

    // Without arguments: what the command can do.
    if (argc < 2) {
        const std::string usage = app.help();
        std::fwrite(usage.data(), 1, usage.size(), stdout);
        return 0;
    }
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
        return fail(parseMessage(e, optionSuggestion(app, argc, argv)), kExitUsage);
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
    // The words and the console in UTF-8, as on Linux: paths of any name, shown as they are.
    qm_cli::useUtf8CommandLine(argc, argv);
    qm_cli::useUtf8Console();
#endif
    // Before any output file is made: a signal that ends the command takes its temporary files.
    qm_cli::installTemporaryPathCleanup();
    // Runs after every command's own objects (hosts, panels, surfaces) are gone.
    struct ReleaseAtExit {
        ~ReleaseAtExit() { qm_cli::releaseDrawingCaches(); }
    } releaseAtExit;
    try {
        return withStreamsChecked(runCommandLine(argc, argv));
    } catch (const qm_cli::UsageError& e) {
        return withStreamsChecked(fail(e.what(), kExitUsage));
    } catch (const qm_cli::CommandError& e) {
        return withStreamsChecked(fail(e.what(), kExitFailure));
    } catch (const std::bad_alloc&) {
        return withStreamsChecked(fail("out of memory", kExitFailure));
    } catch (const std::exception& e) {
        return withStreamsChecked(fail(e.what(), kExitFailure));
    } catch (...) {
        return withStreamsChecked(fail("an unexpected failure", kExitFailure));
    }
}
