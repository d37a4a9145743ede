/*
 * Evaluates a host at given times and, after each evaluation, copies the root's rotation and the
 * output channels' key values out as bit patterns. Two such recordings can then be compared
 * exactly, and the first mismatch is reported with the bits turned back into numbers.
 */
#include "solver_run.h"

#include <bit>
#include <sstream>

#include "posed_arm.h"

namespace geometry_test {

std::vector<EvaluatedFrame> evaluateAndRecord(standin::Host& host, standin::ItemId root,
                                              const std::vector<double>& times) {
    std::vector<EvaluatedFrame> frames;
    for (const double t : times) {
        host.evaluate(t);
        EvaluatedFrame frame;
        frame.time = t;
        const standin::Vec3 rotation = host.motion(root, t).rotation;
        // Bits, because == on doubles would take -0.0 and +0.0 as equal and a NaN as different
        // from itself.
        frame.rotation = {std::bit_cast<std::uint64_t>(rotation.x), std::bit_cast<std::uint64_t>(rotation.y),
                          std::bit_cast<std::uint64_t>(rotation.z)};
        for (const std::string& channel : qm_test::kOutputChannels) {
            const standin::EnvelopeId envelope = qm_test::solverEnvelope(host.scene(), root, channel);
            standin::KeyData key;
            const bool keyed = host.scene().keyData(envelope, host.scene().findKey(envelope, t), key);
            // A channel without a key still takes a slot, so index i means the same channel in
            // each recording.
            frame.keys.push_back(keyed ? std::bit_cast<std::uint64_t>(key.value) : kNoKey);
        }
        frames.push_back(frame);
    }
    return frames;
}

std::string describe(const EvaluatedFrame& frame) {
    std::ostringstream out;
    // 17 significant digits tell apart any two different finite doubles, even neighbours.
    out.precision(17);
    out << "t=" << frame.time << " rotation (";
    for (std::size_t i = 0; i < frame.rotation.size(); ++i) {
        out << (i ? ", " : "") << std::bit_cast<double>(frame.rotation[i]);
    }
    out << ") keys (";
    for (std::size_t i = 0; i < frame.keys.size(); ++i) {
        out << (i ? ", " : "");
        // Tested before decoding: as a double, kNoKey is a NaN and would equal nothing.
        if (frame.keys[i] == kNoKey)
            out << "none";
        else
            out << std::bit_cast<double>(frame.keys[i]);
    }
    out << ")";
    return out.str();
}

testing::AssertionResult sameFrames(const std::vector<EvaluatedFrame>& expected,
                                    const std::vector<EvaluatedFrame>& actual) {
    // Checked first, since the loop below indexes both vectors by expected's size.
    if (expected.size() != actual.size()) {
        return testing::AssertionFailure() << expected.size() << " frames expected, " << actual.size() << " given";
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (!(expected[i] == actual[i])) {
            return testing::AssertionFailure() << "frame " << i << " differs:\n  expected " << describe(expected[i])
                                               << "\n  actual   " << describe(actual[i]);
        }
    }
    return testing::AssertionSuccess();
}

}  // namespace geometry_test
