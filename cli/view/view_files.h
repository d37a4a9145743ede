// The files the page of `quellomark view` is made of, built into the executable: the page's own
// HTML, style and script, and the three.js modules it draws with, taken at build time from the
// pinned package that scripts/setup.sh installs into view/node_modules.
#pragma once

#include <string_view>
#include <vector>

namespace qm_cli {

struct ViewModule {
    std::string_view name;  // the file name the other modules import it by
    std::string_view text;
};

struct ViewFiles {
    std::string_view html;
    std::string_view style;
    std::string_view script;
    bool hasThree = false;  // false when the build found no three.js package
    std::string_view threeVersion;
    std::string_view threeLicence;
    std::vector<ViewModule> threeModules;  // each after the modules it imports
};

const ViewFiles& viewFiles();

}  // namespace qm_cli
