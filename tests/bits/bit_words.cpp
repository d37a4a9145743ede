/*
 * Turns floats and doubles into words of raw bits and back by copying bytes, and words into
 * fixed-width hex text and back. WordReader walks a case's words with one cursor that f, d and
 * count share. A wrong width or a read past the end gives zero, leaves the cursor where it is and
 * marks the reader failed for good, so a caller can read a whole layout and check ok() once.
 */
#include "bits/bit_words.h"

#include <cmath>
#include <cstring>

namespace qm_bits {

Word floatWord(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return Word{true, bits};
}

Word doubleWord(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return Word{false, bits};
}

float asFloat(const Word& word) {
    const auto bits = static_cast<std::uint32_t>(word.bits);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double asDouble(const Word& word) {
    double value = 0.0;
    std::memcpy(&value, &word.bits, sizeof value);
    return value;
}

std::string toText(const Word& word) {
    const int digits = word.single ? 8 : 16;
    std::string text(static_cast<std::size_t>(digits), '0');
    std::uint64_t bits = word.bits;
    for (int i = digits - 1; i >= 0; --i) {
        text[static_cast<std::size_t>(i)] = "0123456789abcdef"[bits & 0xf];
        bits >>= 4;
    }
    return text;
}

bool fromText(const std::string& text, Word& word) {
    if (text.size() != 8 && text.size() != 16) return false;
    std::uint64_t bits = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (digit < 0) return false;
        // Earlier digits move up four bits each time, so "3f" builds 0x3f, and sixteen digits fill
        // the 64 bits exactly.
        bits = (bits << 4) | static_cast<std::uint64_t>(digit);
    }
    word = Word{text.size() == 8, bits};
    return true;
}

bool sameResult(const Word& a, const Word& b) {
    if (a.single != b.single) return false;
    // +0 and -0 differ in their bits and so do not match, though == would call them equal.
    if (a.bits == b.bits) return true;
    return a.single ? (std::isnan(asFloat(a)) && std::isnan(asFloat(b)))
                    : (std::isnan(asDouble(a)) && std::isnan(asDouble(b)));
}

const Word* WordReader::take(bool single) {
    if (next_ >= words_.size() || words_[next_].single != single) {
        ok_ = false;
        return nullptr;
    }
    return &words_[next_++];
}

float WordReader::f() {
    const Word* word = take(true);
    return word ? asFloat(*word) : 0.0f;
}

double WordReader::d() {
    const Word* word = take(false);
    return word ? asDouble(*word) : 0.0;
}

int WordReader::count() {
    const double value = d();
    // The negated range test also catches NaN, which fails both comparisons. It has to come before
    // the cast, since converting NaN or an out-of-range double to int is undefined.
    if (!(value >= 0.0 && value <= 64.0) || value != std::floor(value)) {
        ok_ = false;
        return 0;
    }
    return static_cast<int>(value);
}

}  // namespace qm_bits
