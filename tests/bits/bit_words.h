// The words of a golden bits line: single- and double-precision numbers written as the hex digits
// of their bits (8 digits for a float, 16 for a double), so that a file read back gives exactly
// the numbers that were written, NaN, -0 and infinities included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qm_bits {

struct Word {
    bool single = false;  // a float: 8 hex digits; otherwise a double: 16
    std::uint64_t bits = 0;
};

Word floatWord(float value);
Word doubleWord(double value);
float asFloat(const Word& word);
double asDouble(const Word& word);

std::string toText(const Word& word);
// False for anything but 8 or 16 lower-case hex digits.
bool fromText(const std::string& text, Word& word);

// Same width and bits, or both NaN of the same width: which NaN an operation on NaN gives depends
// on the order in which the compiler hands commutative operands to the processor.
bool sameResult(const Word& a, const Word& b);

// Reads the words of a case in order, as the case's layout takes them.
class WordReader {
public:
    explicit WordReader(const std::vector<Word>& words) : words_(words) {}
    float f();
    double d();
    int count();  // a small non-negative count, stored as a double
    // Every word was read, each with the width it was asked for.
    bool ok() const { return ok_ && next_ == words_.size(); }

private:
    const Word* take(bool single);
    const std::vector<Word>& words_;
    std::size_t next_ = 0;
    bool ok_ = true;
};

}  // namespace qm_bits
