// quellomark info PLUGIN: what a plug-in file declares about itself.
#include <cstdio>
#include <memory>
#include <string>

#include "cli/command_error.h"
#include "cli/commands/command_registry.h"
#include "cli/host_session.h"
#include "cli/text_table.h"
#include "standin/plugin_loader.h"

namespace qm_cli {

namespace {

// Sync words read best with all eight digits; other words without leading zeros.
std::string hex(std::uint32_t value, int width = 1) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*x", width, value);
    return text;
}

void runInfo(const std::string& path) {
    std::string error;
    const std::unique_ptr<standin::PluginFile> plugin = standin::PluginFile::open(path, error);
    if (!plugin) throw CommandError(withPath(path, error));

    const HostModuleDescriptor& descriptor = plugin->descriptor();
    std::printf("plug-in file  %s\n", plugin->path().c_str());
    std::printf("sync word     %s%s\n", hex(descriptor.sysSync, 8).c_str(),
                descriptor.sysSync == HOST_MODULE_SYNC ? "" : "  (not the host's)");
    std::printf("version       %u\n", descriptor.sysVersion);
    std::printf("machine word  %s\n", hex(descriptor.sysMachine).c_str());
    std::printf("startup       %d\n", plugin->startupResult());

    const std::vector<standin::ServerInfo> servers = plugin->servers();
    std::printf("servers       %zu\n", servers.size());
    TextTable table({"class", "name", "tags"});
    for (std::size_t c = 0; c < 3; ++c) table.alignLeft(c);
    for (const standin::ServerInfo& server : servers) {
        std::string tags;
        for (const auto& [text, word] : server.tags) {
            if (!tags.empty()) tags += ", ";
            tags += hex(word) + " \"" + text + "\"";
        }
        table.addRow({server.className, "\"" + server.name + "\"", tags.empty() ? "none" : tags});
    }
    std::printf("\n");
    table.print(stdout);
}

}  // namespace

void addInfoCommand(CLI::App& app, CommandRunner& runner) {
    auto path = std::make_shared<std::string>();
    CLI::App* command = app.add_subcommand(
        "info", "Show a plug-in file's module descriptor, startup result, servers and tags");
    command->add_option("PLUGIN", *path, "The plug-in file")->required()->check(nonEmptyPath());
    command->callback([&runner, path] { runner = [path] { runInfo(*path); return 0; }; });
}

}  // namespace qm_cli
