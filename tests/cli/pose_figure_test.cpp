// The poses picture views a limb across the plane it bends in, whichever way it points: its bones
// are drawn at their true lengths, and a limb along X is not seen end-on.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cli/pictures/pose_figure.h"

namespace qm_cli {
namespace {

struct Plane {
    const char* name;
    standin::Vec3 origin;
    standin::Vec3 first;  // unit vectors of the plane the limb lies in, at right angles
    standin::Vec3 second;
};

standin::Vec3 inPlane(const Plane& p, double u, double v) {
    return {p.origin.x + u * p.first.x + v * p.second.x, p.origin.y + u * p.first.y + v * p.second.y,
            p.origin.z + u * p.first.z + v * p.second.z};
}

// Bones of 1 and 0.8 and a hand of 0.3 in the plane, the root's bone turned up by `lift` and the
// elbow bent back by `bend`.
std::vector<std::pair<double, double>> limbIn2d(double lift, double bend) {
    const double elbowX = std::cos(lift), elbowY = std::sin(lift);
    const double wristX = elbowX + 0.8 * std::cos(lift - bend), wristY = elbowY + 0.8 * std::sin(lift - bend);
    return {{0.0, 0.0},
            {0.0, 0.0},
            {elbowX, elbowY},
            {wristX, wristY},
            {wristX + 0.3 * std::cos(lift - bend), wristY + 0.3 * std::sin(lift - bend)}};
}

RunRecord limbRecord(const Plane& plane) {
    RunRecord record;
    record.instances.push_back({1, 1, "Shoulder", 0});
    record.settings.emplace_back();
    for (int f = 0; f < 5; ++f) {
        TimeSample sample;
        sample.time = f / 30.0;
        InstanceSample s;
        for (const auto& [u, v] : limbIn2d(0.6 - 0.1 * f, 1.4 - 0.2 * f))
            s.pose.joints.push_back(inPlane(plane, u, v));
        s.pose.controller = s.pose.joints[3];
        s.pose.hasController = true;
        sample.instances.push_back(s);
        record.samples.push_back(sample);
    }
    return record;
}

TEST(PoseFigure, ShowsTheLimbAcrossItsBendPlaneWhereverItPoints) {
    const double c = std::sqrt(0.5);
    const Plane planes[] = {
        {"along X, bending in XY", {1.0, 2.0, 3.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}},
        {"along X, bending in XZ", {0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 0.0, -1.0}},
        {"along Y, bending in YZ", {0.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}},
        {"skew", {0.5, -1.0, 0.2}, {c, 0.5, 0.5}, {-c, 0.5, 0.5}},
    };
    for (const Plane& plane : planes) {
        SCOPED_TRACE(plane.name);
        const Figure figure = poseFigure(limbRecord(plane), 0, "poses");
        ASSERT_EQ(figure.charts.size(), 2u);
        const Chart& across = figure.charts[0];
        std::size_t limbs = 0;
        for (std::size_t n = 0; n < across.series.size(); ++n) {
            const LineSeries& limb = across.series[n];
            if (!limb.label.empty()) continue;  // the controller's path
            ASSERT_EQ(limb.x.size(), 5u);
            const auto drawn = limbIn2d(0.6 - 0.1 * static_cast<double>(limbs), 1.4 - 0.2 * static_cast<double>(limbs));
            // Every joint is as far from the root, and every bone as long, as in the limb's plane.
            for (std::size_t j = 1; j < 5; ++j) {
                EXPECT_NEAR(std::hypot(limb.x[j] - limb.x[0], limb.y[j] - limb.y[0]),
                            std::hypot(drawn[j].first, drawn[j].second), 1e-9)
                    << "joint " << j;
                EXPECT_NEAR(std::hypot(limb.x[j] - limb.x[j - 1], limb.y[j] - limb.y[j - 1]),
                            std::hypot(drawn[j].first - drawn[j - 1].first, drawn[j].second - drawn[j - 1].second),
                            1e-9)
                    << "bone " << j;
            }
            ++limbs;
        }
        EXPECT_EQ(limbs, 5u);
        // Seen along the limb, a limb in one plane is a line across the page: no joint leaves it.
        for (const LineSeries& limb : figure.charts[1].series)
            for (const double x : limb.x)
                EXPECT_NEAR(x, 0.0, 1e-9);
    }
}

}  // namespace
}  // namespace qm_cli
