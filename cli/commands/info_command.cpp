// quellomark info PLUGIN: what a plug-in file declares about itself.
#include <cstdio>
#include <memory>
#include <string>

#include "cli/text/command_error.h"
#include "cli/commands/command_options.h"
#include "cli/commands/instance_report.h"
#include "cli/session/host_session.h"
#include "cli/text/name_text.h"
#include "cli/files/output_files.h"
#include "cli/session/plugin_crash_report.h"
#include "cli/text/text_table.h"
#include "standin/plugin_loader.h"

namespace qm_cli {

namespace {

// Sync words read best with all eight digits; other words without leading zeros.
std::string hex(std::uint32_t value, int width = 1) {
    // The longest text is 0x, eight digits and the closing zero, 11 characters in all, as long as
    // no caller asks for a width above eight. The value 31 gives 0x1f at width 1 and 0x0000001f at
    // width 8.
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*x", width, value);
    return text;
}

// An empty json field means that no JSON file was asked for.
struct InfoOptions {
    std::string plugin;
    std::string json;
};

// Builds the JSON form of what printInfo shows. A server without tags gets an empty array here,
// where the table says "none".
Json infoJson(const standin::PluginFile& plugin) {
    const HostModuleDescriptor& descriptor = plugin.descriptor();
    Json servers = Json::array();
    for (const standin::ServerInfo& server : plugin.servers()) {
        Json tags = Json::array();
        // A list of pairs that each begin with a string becomes a JSON object, so each tag is an
        // object with a word and a text.
        for (const auto& [text, word] : server.tags)
            tags.push_back({{"word", word}, {"text", text}});
        servers.push_back({{"class", server.className}, {"name", server.name}, {"tags", tags}});
    }
    // The JSON type keeps members in the order of insertion, so the file lists them as written
    // here, with the format name and version first.
    return Json{{"format", "quellomark-info"},
                {"version", 1},
                {"file", plugin.path()},
                {"syncWord", descriptor.sysSync},
                {"syncIsTheHosts", descriptor.sysSync == HOST_MODULE_SYNC},
                {"moduleVersion", descriptor.sysVersion},
                {"machineWord", descriptor.sysMachine},
                {"startup", plugin.startupResult()},
                {"servers", servers}};
}

// Prints the descriptor as label lines and the servers as a table below them. The sync word is
// compared with the host's own, and a difference is only noted: the rest is printed all the same.
void printInfo(const standin::PluginFile& plugin) {
    const HostModuleDescriptor& descriptor = plugin.descriptor();
    std::printf("plug-in file  %s\n", plugin.path().c_str());
    std::printf("sync word     %s%s\n", hex(descriptor.sysSync, 8).c_str(),
                descriptor.sysSync == HOST_MODULE_SYNC ? "" : "  (not the host's)");
    std::printf("version       %u\n", descriptor.sysVersion);
    std::printf("machine word  %s\n", hex(descriptor.sysMachine).c_str());
    std::printf("startup       %d\n", plugin.startupResult());

    const std::vector<standin::ServerInfo> servers = plugin.servers();
    std::printf("servers       %zu\n", servers.size());
    TextTable table({"class", "name", "tags"});
    for (std::size_t c = 0; c < 3; ++c)
        table.alignLeft(c);
    // The names and tags are quoted, and so escaped, here; the class is escaped by the table.
    table.takeEscaped(1);
    table.takeEscaped(2);
    for (const standin::ServerInfo& server : servers) {
        std::string tags;
        for (const auto& [text, word] : server.tags) {
            // The separator goes in before each tag but the first, giving text such as 0x1f "A",
            // 0x2 "B".
            if (!tags.empty()) tags += ", ";
            tags += hex(word) + " " + quotedName(text);
        }
        table.addRow({server.className, quotedName(server.name), tags.empty() ? "none" : tags});
    }
    std::printf("\n");
    table.print(stdout);
}

// Opens the plug-in, then prepares the outputs, and shows the plug-in as JSON, as text or as both.
void runInfo(const InfoOptions& options) {
    const std::string& path = options.plugin;
    if (path == "-") throw CommandError("a plug-in file cannot be read from standard input; name its file");
    // Opened before any output's temporary file exists: a plug-in that crashes while it starts
    // leaves nothing behind.
    std::string error;
    // Declared outside the block below so that the plug-in stays open after the crash report guard
    // has gone.
    std::unique_ptr<standin::PluginFile> plugin;
    {
        // The guard covers the opening alone: it is destroyed at the end of this block, before the
        // outputs are set up.
        const PluginCrashReport crashReport(path);
        plugin = standin::PluginFile::open(path, error);
    }
    // A null plug-in is the sign of failure, and error then holds the reason that is shown with
    // the path.
    if (!plugin) throw CommandError(withPath(path, error));
    OutputSet outputs;
    outputs.addInput("plug-in file", options.plugin);
    // A null pointer stands for "no JSON wanted" in the rest of the function.
    OutputFile* jsonFile = options.json.empty() ? nullptr : &outputs.add(options.json);

    if (jsonFile) jsonFile->write(jsonText(infoJson(*plugin)));
    // The readable report is held back only when the JSON takes standard output; with the JSON in
    // a file of its own, the user gets both.
    if (!jsonFile || !jsonFile->toStandardOutput()) printInfo(*plugin);
    outputs.commitAll();
    if (jsonFile) printWritten(*jsonFile);
}

}  // namespace

void addInfoCommand(CLI::App& app, CommandRunner& runner) {
    // Shared with the runner because the fields are filled and read after this function has
    // returned.
    auto options = std::make_shared<InfoOptions>();
    CLI::App* command =
        app.add_subcommand("info", "Show a plug-in file's module descriptor, startup result, servers and tags");
    command->add_option("PLUGIN", options->plugin, "The plug-in file")->required()->check(nonEmptyPath());
    addOutputOption(*command, "--json", options->json, "Write what it shows as JSON");
    runWhenChosen(*command, runner, options, runInfo);
}

}  // namespace qm_cli
