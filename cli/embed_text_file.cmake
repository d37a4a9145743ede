# Writes OUTPUT, a C++ file defining qm_cli::embeddedDemoScene() with the bytes of INPUT.
# A missing INPUT gives an empty text, and the command then reads the file from the source tree.
if(EXISTS "${INPUT}")
    file(READ "${INPUT}" hex HEX)
else()
    set(hex "")
endif()
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(('[^']*',){16})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.part"
"// Generated from ${INPUT}; do not edit.
#include <string_view>

namespace qm_cli {

namespace {
const char bytes[] = {
    ${bytes}'\\0'};
}  // namespace

std::string_view embeddedDemoScene() { return std::string_view(bytes, ${byte_count}); }

}  // namespace qm_cli
")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
