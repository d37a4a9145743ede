// Every case of the golden bits file gives, bit for bit, the outputs the file holds: the matrix and
// vector operations, the item transforms, the limb solve and whole evaluations of the plug-in's
// code as this build compiles it. The file was made with
// qm_golden_bits_writer (see golden_bits.txt), so a change that moves any result by one bit, in
// any build that runs this test, shows here.
//
// The Win32 build's C library gives other last bits for some sines, cosines and arctangents (of
// angles near multiples of pi, mostly); its own outputs for those cases are in
// golden_bits_win32.txt, and there the Win32 build is held to them instead.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bits/bit_cases.h"

namespace {

const char* const kGoldenFile = QM_SOURCE_DIR "/tests/bits/golden_bits.txt";
const char* const kWin32File = QM_SOURCE_DIR "/tests/bits/golden_bits_win32.txt";

// The case part of a line: its kind and inputs.
std::string caseText(const std::string& line) { return line.substr(0, line.find(" =")); }

// The Win32 build's own outputs, by case.
std::map<std::string, std::string> win32Outputs() {
    std::map<std::string, std::string> outputs;
#ifdef _WIN32
    std::ifstream file(kWin32File);
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line[0] != '#') outputs[caseText(line)] = line;
    }
#endif
    return outputs;
}

std::string describe(const std::vector<qm_bits::Word>& words) {
    std::string text;
    for (const qm_bits::Word& word : words)
        text += ' ' + qm_bits::toText(word);
    return text;
}

TEST(GoldenBits, EveryCaseGivesTheBitsOfTheFile) {
    std::ifstream file(kGoldenFile);
    ASSERT_TRUE(file) << "cannot read " << kGoldenFile;
    std::string error;

    std::map<std::string, std::string> ownOutputs = win32Outputs();
    std::map<std::string, int> casesOfKind;
    int mismatches = 0;
    int lineNumber = 0;
    std::string line;
    while (std::getline(file, line)) {
        ++lineNumber;
        if (line.empty() || line[0] == '#') continue;
        if (const auto own = ownOutputs.find(caseText(line)); own != ownOutputs.end()) {
            line = own->second;
            ownOutputs.erase(own);
        }
        qm_bits::BitCase bitCase;
        std::vector<qm_bits::Word> expected;
        ASSERT_TRUE(qm_bits::parseLine(line, bitCase, expected)) << "line " << lineNumber << " does not parse";
        std::vector<qm_bits::Word> actual;
        ASSERT_TRUE(qm_bits::runCase(bitCase, actual, error)) << "line " << lineNumber << ": " << error;
        ++casesOfKind[bitCase.kind];
        bool same = actual.size() == expected.size();
        for (std::size_t i = 0; same && i < actual.size(); ++i)
            same = qm_bits::sameResult(actual[i], expected[i]);
        if (!same && ++mismatches <= 10) {
            ADD_FAILURE() << "line " << lineNumber << " (" << bitCase.kind << ")\n  file: " << describe(expected)
                          << "\n  now:  " << describe(actual);
        }
    }
    EXPECT_EQ(mismatches, 0) << "cases whose bits changed";
    EXPECT_TRUE(ownOutputs.empty()) << ownOutputs.size() << " lines of " << kWin32File << " name no case of the file";

    int total = 0;
    for (const auto& [kind, count] : casesOfKind)
        total += count;
    EXPECT_GE(total, 3000);
    for (const char* kind : {"multiply", "determinant", "invert", "scale", "normalize", "fromEuler", "toEuler",
                             "aimFrame", "local", "chain", "solve", "evaluate"}) {
        EXPECT_GE(casesOfKind[kind], 100) << kind;
    }
}

// The file's cases reach the edges they are there for: NaN, infinities and signed zeros among the
// inputs, rotations at pitch exactly +-pi/2, singular matrices left alone, both key paths.
TEST(GoldenBits, TheCasesReachTheEdges) {
    const std::vector<qm_bits::BitCase> cases = qm_bits::makeCases(1);
    std::string error;
    int nan = 0, infinity = 0, negativeZero = 0, gimbal = 0, singular = 0, keyed = 0, unkeyed = 0;
    for (const qm_bits::BitCase& bitCase : cases) {
        for (const qm_bits::Word& word : bitCase.inputs) {
            const double value = word.single ? qm_bits::asFloat(word) : qm_bits::asDouble(word);
            nan += std::isnan(value) ? 1 : 0;
            infinity += std::isinf(value) ? 1 : 0;
            negativeZero += (value == 0.0 && std::signbit(value)) ? 1 : 0;
        }
        std::vector<qm_bits::Word> out;
        ASSERT_TRUE(qm_bits::runCase(bitCase, out, error)) << error;
        if (bitCase.kind == "toEuler") {
            const float m21 = qm_bits::asFloat(bitCase.inputs[9]);
            gimbal += (m21 == 1.0f || m21 == -1.0f) ? 1 : 0;
        }
        if (bitCase.kind == "invert") {
            bool unchanged = true;
            for (std::size_t i = 0; i < 16; ++i)
                unchanged = unchanged && out[i].bits == bitCase.inputs[i].bits;
            singular += unchanged ? 1 : 0;
        }
        if (bitCase.kind == "evaluate" && qm_bits::asDouble(out[7]) == 4.0) {
            (qm_bits::asDouble(bitCase.inputs[11]) != 0.0 ? keyed : unkeyed) += 1;
        }
    }
    EXPECT_GE(nan, 20);
    EXPECT_GE(infinity, 20);
    EXPECT_GE(negativeZero, 20);
    EXPECT_GE(gimbal, 40);
    EXPECT_GE(singular, 20);
    EXPECT_GE(keyed, 100);
    EXPECT_GE(unkeyed, 100);
}

}  // namespace
