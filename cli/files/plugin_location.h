// Where the command finds the plug-in file when --plugin is not given.
#pragma once

#include <string>

namespace qm_cli {

// The quellomark.so built with this command: looked for next to the executable's build output
// (../plugin/ and the executable's own directory) first, so that a moved build tree still works,
// then at the path compiled in.
std::string defaultPluginPath();

}  // namespace qm_cli
