#include "standin/plugin_loader.h"

#include "standin/module_file_kind.h"
#include "standin/native_path.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#if defined(_WIN32)
#include "standin/windows_headers.h"
#else
#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <fstream>
#endif

namespace standin {

namespace {

// A corrupt descriptor must not make the walks run on forever.
constexpr std::size_t kMaxListEntries = 1024;

std::string hexWord(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

// Messages of the system end in line breaks; errors here are one line each.
std::string oneLine(std::string text) {
    for (char& c : text) {
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// ---- the operating system's library loading --------------------------------------------------

#if defined(_WIN32)
using LibraryHandle = HMODULE;

std::string lastSystemError() {
    const DWORD code = GetLastError();
    // In UTF-16: a message in the system's language comes out as UTF-8 like the rest of the line.
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::string text = "error " + std::to_string(code);
    if (length > 0 && buffer) {
        std::string message = utf8FromWide(std::wstring_view(buffer, length));
        // Some messages name their file as an insert, which is not filled in here.
        for (std::size_t at = message.find("%1"); at != std::string::npos; at = message.find("%1")) {
            message.replace(at, 2, "this file");
        }
        text += ": " + message;
    }
    if (buffer) LocalFree(buffer);
    return oneLine(text);
}

LibraryHandle openLibrary(const std::filesystem::path& file, std::string& reason) {
    std::wstring name = file.wstring();
    // Without an extension LoadLibrary would append ".dll"; a trailing dot prevents that.
    if (!file.has_extension()) name += L'.';
    // No message boxes for a file that is not a module: the host reports the failure itself.
    DWORD previousMode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
    LibraryHandle handle = LoadLibraryExW(name.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!handle) reason = lastSystemError();
    SetThreadErrorMode(previousMode, nullptr);
    return handle;
}

const void* findSymbol(LibraryHandle handle, const char* symbol) {
    FARPROC address = GetProcAddress(handle, symbol);
    const void* data = nullptr;
    static_assert(sizeof address == sizeof data);
    // The export is a data symbol; GetProcAddress hands every export back as a function address.
    std::memcpy(&data, &address, sizeof data);
    return data;
}

void closeLibrary(LibraryHandle handle) { FreeLibrary(handle); }
#else
using LibraryHandle = void*;

// The system loader maps an ELF file's segments without checking that the file holds them, so a
// truncated file (an interrupted copy) would crash the host on first access to a missing page.
// Returns an empty text when the file's header and segments lie within the file.
std::string checkElfExtent(const std::filesystem::path& file) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) return "cannot read the file size";
    std::ifstream in(file, std::ios::binary);
    unsigned char ident[EI_NIDENT] = {};
    if (!in.read(reinterpret_cast<char*>(ident), EI_NIDENT)) return {};  // the loader says why
    if (std::memcmp(ident, ELFMAG, SELFMAG) != 0) return {};
    if (ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32)) return {};

    ElfW(Ehdr) header{};
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return "truncated ELF header";
    if (header.e_phentsize != sizeof(ElfW(Phdr))) return {};
    const std::uintmax_t tableEnd =
        std::uintmax_t{header.e_phoff} + std::uintmax_t{header.e_phnum} * sizeof(ElfW(Phdr));
    if (tableEnd > size) return "truncated file: program headers beyond its end";
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        in.seekg(static_cast<std::streamoff>(header.e_phoff + i * sizeof segment));
        if (!in.read(reinterpret_cast<char*>(&segment), sizeof segment)) {
            return "truncated file: program headers beyond its end";
        }
        if (segment.p_type == PT_LOAD && std::uintmax_t{segment.p_offset} + std::uintmax_t{segment.p_filesz} > size) {
            return "truncated file: segment " + std::to_string(i) + " beyond its end";
        }
    }
    return {};
}

LibraryHandle openLibrary(const std::filesystem::path& file, std::string& reason) {
    reason = checkElfExtent(file);
    if (!reason.empty()) return nullptr;
    // RTLD_NOW: a module with unresolved references fails here and not in the middle of a call.
    LibraryHandle handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* text = dlerror();
        reason = oneLine(text ? text : "unknown error");
    }
    return handle;
}

const void* findSymbol(LibraryHandle handle, const char* symbol) {
    dlerror();
    return dlsym(handle, symbol);
}

void closeLibrary(LibraryHandle handle) { dlclose(handle); }
#endif

// ---- reading the descriptor ------------------------------------------------------------------

struct ServerEntry {
    ServerInfo info;
    HostActivateFunc activate = nullptr;
};

// Reads the server list; returns an empty text, or the reason why the list is malformed.
std::string readServers(const HostServerRecord* records, std::vector<ServerEntry>& servers) {
    if (!records) return {};
    for (std::size_t i = 0;; ++i) {
        if (i == kMaxListEntries) {
            return "server list has no end within " + std::to_string(kMaxListEntries) + " entries";
        }
        const HostServerRecord& record = records[i];
        if (!record.className) return {};
        if (!record.name || !record.activate) {
            return "server " + std::to_string(i + 1) + " of class \"" + record.className + "\" has no " +
                   (record.name ? "activation entry" : "name");
        }
        ServerEntry entry;
        entry.info.className = record.className;
        entry.info.name = record.name;
        entry.activate = record.activate;
        if (const HostTagInfo* tags = record.tagInfo) {
            for (std::size_t t = 0;; ++t) {
                if (t == kMaxListEntries) {
                    return "tag list of server \"" + entry.info.name + "\" has no end within " +
                           std::to_string(kMaxListEntries) + " entries";
                }
                if (!tags[t].text) break;
                entry.info.tags.emplace_back(tags[t].text, tags[t].tag);
            }
        }
        servers.push_back(std::move(entry));
    }
}

// Checks the descriptor's fixed words and entries; returns an empty text when it can be used.
std::string checkDescriptor(const HostModuleDescriptor& descriptor) {
    if (descriptor.sysSync != HOST_MODULE_SYNC) {
        return "wrong synchronisation word " + hexWord(descriptor.sysSync) + " (expected " + hexWord(HOST_MODULE_SYNC) +
               ")";
    }
    if (descriptor.sysVersion != HOST_MODULE_VERSION) {
        return "unsupported descriptor version " + std::to_string(descriptor.sysVersion) + " (expected " +
               std::to_string(HOST_MODULE_VERSION) + ")";
    }
    if (!descriptor.startup) return "descriptor has no startup entry";
    if (!descriptor.shutdown) return "descriptor has no shutdown entry";
    return {};
}

// The opened file with its checked descriptor; closes the file when it goes.
struct LoadedModule {
    LibraryHandle handle = nullptr;
    const HostModuleDescriptor* descriptor = nullptr;
    std::vector<ServerEntry> servers;

    LoadedModule() = default;
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;
    ~LoadedModule() {
        if (handle) closeLibrary(handle);
    }
};

// Opens the file and checks its descriptor; returns an empty text, or why the file is refused.
std::string loadModule(const std::string& path, LoadedModule& module) {
    if (path.empty()) return "no file named";
    std::error_code ec;
    const std::filesystem::path given = nativePath(path);
    const std::filesystem::file_status status = std::filesystem::status(given, ec);
    if (status.type() == std::filesystem::file_type::not_found) return "no such file";
    if (ec) return "cannot read the file (" + oneLine(ec.message()) + ")";
    if (!std::filesystem::is_regular_file(status)) return "not a regular file";
    // An absolute path: the system's library search paths must not pick a different file.
    const std::filesystem::path file = std::filesystem::absolute(given, ec);
    if (ec) return "cannot resolve the path (" + oneLine(ec.message()) + ")";

    // The system loader's reasons ("invalid ELF header", "No such file or directory" for a file
    // of another processor) say little about what the file is.
    const ModuleFileKind kind = identifyModuleFile(file);
    if (!kind.loadable)
        return "not a loadable library: it is " + kind.description + "; this host loads " + loadableModuleKind();

    std::string reason;
    module.handle = openLibrary(file, reason);
    if (!module.handle) return "not a loadable library (" + reason + ")";

    module.descriptor = static_cast<const HostModuleDescriptor*>(findSymbol(module.handle, HOST_MODULE_SYMBOL));
    if (!module.descriptor) return "no " HOST_MODULE_SYMBOL " symbol";

    reason = checkDescriptor(*module.descriptor);
    if (!reason.empty()) return reason;
    return readServers(module.descriptor->serverDefs, module.servers);
}

}  // namespace

struct PluginFile::Impl {
    std::string path;
    LoadedModule module;
    std::int32_t startupResult = 0;

    const ServerEntry* find(const std::string& className, const std::string& name) const {
        for (const ServerEntry& server : module.servers) {
            if (server.info.className == className && server.info.name == name) return &server;
        }
        return nullptr;
    }
};

std::unique_ptr<PluginFile> PluginFile::open(const std::string& path, std::string& error) {
    error.clear();
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    std::string reason;
    try {
        reason = loadModule(path, impl->module);
    } catch (const std::exception& failure) {
        // A path the system cannot represent, or no memory: a refusal like any other.
        reason = failure.what();
    }
    if (!reason.empty()) {
        error = oneLine("cannot load plug-in \"" + path + "\": " + reason);
        return nullptr;
    }
    impl->startupResult = impl->module.descriptor->startup();
    if (impl->startupResult == 0) {
        // The module refused to start: its servers are not to be used, nor its shutdown called.
        error = oneLine("cannot load plug-in \"" + path +
                        "\": its startup returned 0, so the module did not start (a module that starts "
                        "returns a value other than 0)");
        return nullptr;
    }
    std::unique_ptr<PluginFile> plugin(new PluginFile());
    plugin->impl_ = std::move(impl);
    return plugin;
}

PluginFile::~PluginFile() {
    // Only an opened file has an Impl, and its startup has been called.
    if (impl_) impl_->module.descriptor->shutdown();
}

const std::string& PluginFile::path() const { return impl_->path; }

const HostModuleDescriptor& PluginFile::descriptor() const { return *impl_->module.descriptor; }

std::int32_t PluginFile::startupResult() const { return impl_->startupResult; }

std::vector<ServerInfo> PluginFile::servers() const {
    std::vector<ServerInfo> list;
    list.reserve(impl_->module.servers.size());
    for (const ServerEntry& server : impl_->module.servers)
        list.push_back(server.info);
    return list;
}

bool PluginFile::hasServer(const std::string& className, const std::string& name) const {
    return impl_->find(className, name) != nullptr;
}

int PluginFile::activate(const std::string& className, const std::string& name, HostGlobalFunc lookup, void* local,
                         int version) const {
    const ServerEntry* server = impl_->find(className, name);
    if (!server) return -1;
    return server->activate(version, lookup, local, nullptr);
}

}  // namespace standin
