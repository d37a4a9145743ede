/*
 * Maps a fraction to a colour by finding the two neighbouring stops of a fixed table and blending
 * them channel by channel.
 */
#include "cli/pictures/colors.h"

#include <algorithm>
#include <cmath>

namespace qm_cli {

namespace {

// Stops of the viridis scale; between them the colour is interpolated linearly.
constexpr Rgb kViridis[] = {
    {0.267, 0.005, 0.329}, {0.283, 0.141, 0.458}, {0.254, 0.265, 0.530}, {0.207, 0.372, 0.553},
    {0.164, 0.471, 0.558}, {0.128, 0.567, 0.551}, {0.135, 0.659, 0.518}, {0.267, 0.749, 0.441},
    {0.478, 0.821, 0.318}, {0.741, 0.873, 0.150}, {0.993, 0.906, 0.144},
};
constexpr int kStops = sizeof kViridis / sizeof kViridis[0];

}  // namespace

Rgb sequentialColor(double t) {
    // Written as a negation so that NaN also becomes 0 and never reaches the cast to int.
    if (!(t > 0.0)) t = 0.0;
    t = std::min(t, 1.0);
    const double position = t * (kStops - 1);
    // Held at the last but one stop so that low + 1 exists: t = 1 gives position 10, low 9 and f =
    // 1, which is the last stop itself.
    const int low = std::min(static_cast<int>(std::floor(position)), kStops - 2);
    const double f = position - low;
    const Rgb& a = kViridis[low];
    const Rgb& b = kViridis[low + 1];
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
}

}  // namespace qm_cli
