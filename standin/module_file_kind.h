// What a file offered as a plug-in is, told from its first bytes, so that a refusal can say what
// the file is and what this host loads instead of the system loader's terse reason.
#pragma once

#include <filesystem>
#include <string>

namespace standin {

struct ModuleFileKind {
    bool loadable = false;  // of the kind this host loads (it may still fail to load)
    std::string description;  // "a Windows DLL (PE, x86, 32-bit)", "a text file", ...
};

ModuleFileKind identifyModuleFile(const std::filesystem::path& file);

// The kind this build of the host loads: "ELF shared libraries for x86-64 (64-bit)".
std::string loadableModuleKind();

}  // namespace standin
