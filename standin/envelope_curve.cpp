#include "standin/envelope_curve.h"

namespace standin {

namespace {

// Slope (value per second) of the curve leaving `key` towards `next`, or arriving at `key` from
// `prev`. Tension, continuity and bias weight the two neighbouring differences as in
// Kochanek-Bartels; the weighted sum is spread over the time between the neighbours, so that
// uneven key spacing keeps the curve smooth. An end key takes its one neighbouring secant.
double keySlope(const KeyData* prev, const KeyData& key, const KeyData* next, bool outgoing) {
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

}  // namespace

double spanValue(const KeyData* k0, const KeyData& k1, const KeyData& k2, const KeyData* k3, double time) {
    const double h = k2.time - k1.time;
    const double s = (time - k1.time) / h;
    switch (k2.shape) {
        case KeyShape::Stepped:
            return time >= k2.time ? k2.value : k1.value;
        case KeyShape::Linear:
            return k1.value + (k2.value - k1.value) * s;
        case KeyShape::Tcb:
            break;
    }
    const double m1 = keySlope(k0, k1, &k2, true);
    const double m2 = keySlope(&k1, k2, k3, false);
    const double s2 = s * s, s3 = s2 * s;
    return (2 * s3 - 3 * s2 + 1) * k1.value + (s3 - 2 * s2 + s) * h * m1 + (-2 * s3 + 3 * s2) * k2.value +
           (s3 - s2) * h * m2;
}

}  // namespace standin
