/*
 * Maps key shapes to the words a scene file uses and back, and escapes names for JSON pointers.
 * Both mappings must list the same words, or a shape that was written could not be read again. A
 * name such as "a/b~c" becomes "a~1b~0c".
 */
#include "standin/scene_file_json.h"

namespace standin::scenefile {

const char* shapeName(KeyShape shape) {
    switch (shape) {
        case KeyShape::Tcb:
            return "tcb";
        case KeyShape::Linear:
            return "linear";
        case KeyShape::Stepped:
            return "stepped";
    }
    return "tcb";
}

std::optional<KeyShape> shapeOfName(const std::string& name) {
    if (name == "tcb") return KeyShape::Tcb;
    if (name == "linear") return KeyShape::Linear;
    if (name == "stepped") return KeyShape::Stepped;
    return std::nullopt;
}

std::string pointerSegment(const std::string& segment) {
    std::string out;
    out.reserve(segment.size());
    for (const char c : segment) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

}  // namespace standin::scenefile
