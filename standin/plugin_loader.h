// Opening a plug-in file, reading its module descriptor and activating its servers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/module_descriptor.h"

namespace standin {

struct ServerInfo {
    std::string className;
    std::string name;
    std::vector<std::pair<std::string, std::uint32_t>> tags;
};

class PluginFile {
public:
    // Opens the file (dlopen, or LoadLibrary in the Win32 build) by its absolute path, so that no
    // library search path picks another file; reads HOST_MODULE_SYMBOL, checks the descriptor's
    // synchronisation word and version and walks its server and tag lists (each at most 1024
    // entries); then calls its startup. On failure returns none, calls neither startup nor shutdown
    // and sets error to one line: cannot load plug-in "<path>": <reason>.
    static std::unique_ptr<PluginFile> open(const std::string& path, std::string& error);
    // Calls the module's shutdown and closes the file.
    ~PluginFile();
    PluginFile(const PluginFile&) = delete;
    PluginFile& operator=(const PluginFile&) = delete;

    const std::string& path() const;
    const HostModuleDescriptor& descriptor() const;
    std::int32_t startupResult() const;
    std::vector<ServerInfo> servers() const;
    bool hasServer(const std::string& className, const std::string& name) const;
    // Activates the server with HOST_ACTIVATE_VERSION (or the version given); returns the
    // activation's result, or -1 when the module has no such server.
    int activate(const std::string& className, const std::string& name, HostGlobalFunc lookup, void* local,
                 int version = HOST_ACTIVATE_VERSION) const;

private:
    PluginFile() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace standin
