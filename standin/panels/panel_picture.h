// Pictures of panels: a snapshot drawn as the user sees it (a grey panel with its title, the
// shown controls at their places with their labels and values, OK and Cancel) to PNG, at the
// panel's size from its attributes 2 and 3. Drawing needs cairo; builds without it (Win32) have
// the same functions, which then answer false.
#pragma once

#include <string>
#include <vector>

#include "standin/panels/panel_snapshot.h"

namespace standin {

inline constexpr int kMaxPictureSide = 4096;
// Room below the controls for the title and, under it, OK and Cancel when the panel's height
// is not set.
inline constexpr int kPictureButtonStrip = 36;

// True when this build can draw pictures.
bool panelPicturesAvailable();
// The picture's size: the panel's width and height, or where they are not set (0 or less) the
// extent of its shown controls with a margin (and below them the strip for the title and the
// buttons), within 1 to kMaxPictureSide.
void panelPictureSize(const PanelSnapshot& panel, int& width, int& height);
inline constexpr int kMaxPictureScale = 8;
// The picture as PNG bytes, `scale` (1 to kMaxPictureScale) pixels to the panel's pixel for a
// sharper image. On failure (also for a scale out of range) returns false with one line in error.
bool renderPanelPng(const PanelSnapshot& panel, std::vector<unsigned char>& png, std::string& error, int scale = 1);
// The picture written to a PNG file at path.
bool writePanelPng(const PanelSnapshot& panel, const std::string& path, std::string& error);

}  // namespace standin
