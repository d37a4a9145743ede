// Writes the golden bits file to standard output: the random cases of the seed and the bits of
// what this build gives for them.
//   qm_golden_bits_writer > tests/bits/golden_bits.txt
// With --differences FILE it writes only the cases whose outputs in this build differ from FILE,
// with this build's outputs: the Win32 build's own lines (golden_bits_win32.txt) are made so.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bits/bit_cases.h"

namespace {

int fail(const std::string& error) {
    std::cerr << "qm_golden_bits_writer: " << error << '\n';
    return 1;
}

bool sameOutputs(const std::vector<qm_bits::Word>& a, const std::vector<qm_bits::Word>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!qm_bits::sameResult(a[i], b[i])) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;

    if (args.size() == 2 && args[0] == "--differences") {
        std::ifstream file(args[1]);
        if (!file) return fail("cannot read " + args[1]);
        std::cout << "# The cases of golden_bits.txt whose outputs differ in the Win32 build, with that\n"
                     "# build's outputs. Written by qm_golden_bits_writer --differences under wine.\n";
        std::string line;
        while (std::getline(file, line)) {
            if (line.empty() || line[0] == '#') continue;
            qm_bits::BitCase bitCase;
            std::vector<qm_bits::Word> expected;
            std::vector<qm_bits::Word> actual;
            if (!qm_bits::parseLine(line, bitCase, expected)) return fail("a line does not parse");
            if (!qm_bits::runCase(bitCase, actual, error)) return fail(error);
            if (!sameOutputs(actual, expected)) std::cout << qm_bits::formatLine(bitCase, actual) << '\n';
        }
        return std::cout.good() ? 0 : 1;
    }
    if (!args.empty()) return fail("usage: qm_golden_bits_writer [--differences FILE]");

    std::cout << "# Golden bits: <kind> <inputs> = <outputs>, each number the hex digits of its bits\n"
                 "# (8 for a float, 16 for a double). Layouts in tests/bits/bit_cases.h. Written by\n"
                 "# qm_golden_bits_writer from seed 1; checked by qm_golden_bits_tests.\n";
    for (const qm_bits::BitCase& bitCase : qm_bits::makeCases(1)) {
        std::vector<qm_bits::Word> outputs;
        if (!qm_bits::runCase(bitCase, outputs, error)) return fail(error);
        std::cout << qm_bits::formatLine(bitCase, outputs) << '\n';
    }
    return std::cout.good() ? 0 : 1;
}
