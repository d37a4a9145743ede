// The entries of a build without assimp and tinygltf (the Win32 build): import and glTF export
// fail with one line that says why.
#include "cli/exchange/scene_export.h"
#include "cli/exchange/scene_import.h"
#include "cli/text/command_error.h"

namespace qm_cli {

bool exchangeAvailable() { return false; }

ImportedScene importScene(const ImportRequest&) { throw CommandError(kNoImportText); }

std::string gltfBytes(const BakedScene&, bool) { throw CommandError(kNoExportText); }

}  // namespace qm_cli
