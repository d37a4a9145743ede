// Writing panel pictures to files and sizing them; the drawing itself is in
// panel_picture_cairo.cpp.
#include <algorithm>
#include <fstream>

#include "standin/native_path.h"
#include "standin/panels/panel_picture.h"

namespace standin {

// Works out how large a panel's picture is and writes the rendered PNG to a file. A size the panel
// carries itself wins; otherwise the far edges of the controls not hidden decide, plus a margin.
// Rendering goes to memory first, so a failed render leaves an existing file untouched.
void panelPictureSize(const PanelSnapshot& panel, int& width, int& height) {
    constexpr int kMargin = 8;
    int right = 0;
    int bottom = 0;
    for (const ControlSnapshot& control : panel.controls) {
        if (control.hidden) continue;
        right = std::max(right, control.x + control.width + kMargin);
        bottom = std::max(bottom, control.y + control.height + kMargin);
    }
    width = std::clamp(panel.width > 0 ? panel.width : right, 1, kMaxPictureSide);
    height = std::clamp(panel.height > 0 ? panel.height : bottom + kPictureButtonStrip, 1, kMaxPictureSide);
}

bool writePanelPng(const PanelSnapshot& panel, const std::string& path, std::string& error) {
    std::vector<unsigned char> png;
    if (!renderPanelPng(panel, png, error)) return false;
    std::ofstream out(nativePath(path), std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "cannot write the picture to \"" + path + "\"";
        return false;
    }
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    out.close();
    // Checked after close, because buffered bytes may reach the disk only then and a full disk
    // would otherwise pass as success.
    if (!out) {
        error = "writing the picture to \"" + path + "\" failed";
        return false;
    }
    return true;
}

}  // namespace standin
