// File names for the pictures of handler instances, made from the names of their items.
#pragma once

#include <string>
#include <vector>

#include "cli/session/handler_instances.h"

namespace qm_cli {

// One stem per instance, in the same order: the instance's label, at most 80 bytes, with letters
// and digits of ASCII, - and _ and every character beyond ASCII kept, every other one (separators, dots, blanks,
// controls, characters that only change how a name shows) made '_', one for a run, so that no item
// name can reach outside the folder or name a hidden file. Stems that would repeat (ignoring ASCII
// case) get "_2", "_3", ... appended.
std::vector<std::string> pictureStems(const std::vector<HandlerInstance>& instances);

// The name of the picture `number` (2 and on) of those the user named `path`: next to it, the
// number after its stem, "reach.png" giving "reach-2.png" ("reach" gives "reach-2").
std::string numberedPicturePath(const std::string& path, std::size_t number);

}  // namespace qm_cli
