// Colours of the pictures: a qualitative palette for distinct series and a sequential scale for
// time.
#pragma once

namespace qm_cli {

struct Rgb {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

namespace colors {
inline constexpr Rgb kBlue{0.306, 0.475, 0.655};
inline constexpr Rgb kOrange{0.949, 0.557, 0.169};
inline constexpr Rgb kRed{0.882, 0.341, 0.349};
inline constexpr Rgb kTeal{0.463, 0.718, 0.698};
inline constexpr Rgb kGreen{0.349, 0.631, 0.310};
inline constexpr Rgb kYellow{0.929, 0.788, 0.282};
inline constexpr Rgb kPurple{0.690, 0.478, 0.631};
inline constexpr Rgb kGrey{0.55, 0.55, 0.55};
inline constexpr Rgb kInk{0.15, 0.15, 0.17};
inline constexpr Rgb kGridLine{0.90, 0.90, 0.92};
}  // namespace colors

// A colour of the viridis scale for t in [0, 1] (dark blue to yellow), clamped.
Rgb sequentialColor(double t);

}  // namespace qm_cli
