// The value of an envelope between two keys: linear, stepped, or the host's smooth spline
// (Kochanek-Bartels with tension, continuity and bias; all zero gives a Catmull-Rom curve).
#pragma once

#include "standin/scene_types.h"

namespace standin {

namespace curve_detail {

// Slope (value per second) of the curve leaving `key` towards `next`, or arriving at `key` from
// `prev`. Tension, continuity and bias weight the two neighbouring differences as in
// Kochanek-Bartels; the weighted sum is spread over the time between the neighbours, so that
// uneven key spacing keeps the curve smooth. An end key takes its one neighbouring secant.
template <class Key>
double keySlope(const Key* prev, const Key& key, const Key* next, bool outgoing) {
    const double t = key.tension, c = key.continuity, b = key.bias;
    if (prev == nullptr && next == nullptr) return 0.0;
    if (prev == nullptr) return (1.0 - t) * (next->value - key.value) / (next->time - key.time);
    if (next == nullptr) return (1.0 - t) * (key.value - prev->value) / (key.time - prev->time);
    const double cc = outgoing ? c : -c;
    const double wPrev = (1.0 - t) * (1.0 + cc) * (1.0 + b) / 2.0;
    const double wNext = (1.0 - t) * (1.0 - cc) * (1.0 - b) / 2.0;
    const double sum = wPrev * (key.value - prev->value) + wNext * (next->value - key.value);
    return 2.0 * sum / (next->time - prev->time);
}

}  // namespace curve_detail

// A span's value at its fraction s (0 at its first key, 1 at its second) from the values at its
// two keys: the straight line, and the smooth curve with its length h (seconds) and the slopes
// m1 leaving the first key and m2 arriving at the second. One form for every caller, so that a
// value computed from the keys and one from a span kept aside agree to the bit.
inline double linearSpanValue(double v1, double v2, double s) { return v1 + (v2 - v1) * s; }

inline double smoothSpanValue(double v1, double v2, double h, double m1, double m2, double s) {
    const double s2 = s * s, s3 = s2 * s;
    return (2 * s3 - 3 * s2 + 1) * v1 + (s3 - 2 * s2 + s) * h * m1 + (-2 * s3 + 3 * s2) * v2 + (s3 - s2) * h * m2;
}

// The value at time inside the span from k1 to k2 (k1.time <= time <= k2.time, k1.time <
// k2.time). k0 is the key before k1 and k3 the key after k2, each none when there is none. The
// span takes the shape of k2, the key it ends at. `Key` is KeyData or the scene's own key record,
// anything with the fields time, value, shape, tension, continuity and bias.
template <class Key>
double spanValueOf(const Key* k0, const Key& k1, const Key& k2, const Key* k3, double time) {
    const double h = k2.time - k1.time;
    const double s = (time - k1.time) / h;
    switch (k2.shape) {
        case KeyShape::Stepped:
            return time >= k2.time ? k2.value : k1.value;
        case KeyShape::Linear:
            return linearSpanValue(k1.value, k2.value, s);
        case KeyShape::Tcb:
            break;
    }
    const double m1 = curve_detail::keySlope(k0, k1, &k2, true);
    const double m2 = curve_detail::keySlope(&k1, k2, k3, false);
    return smoothSpanValue(k1.value, k2.value, h, m1, m2, s);
}

inline double spanValue(const KeyData* k0, const KeyData& k1, const KeyData& k2, const KeyData* k3, double time) {
    return spanValueOf(k0, k1, k2, k3, time);
}

}  // namespace standin
