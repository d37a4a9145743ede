// qm_golden_compare REFERENCE CANDIDATE: compares two run JSON files of one scene.
//
// Exit 0 when the files are the same bytes. Otherwise, when both are JSON documents of the same
// shape that differ in numbers only, prints one line per differing number,
//
//     <JSON pointer> <reference> <candidate> <distance>
//
// with the numbers in their shortest text and the distance in units in the last place (of the
// float for key values, which are single-precision numbers widened, of the double elsewhere), and
// exits 1. Exits 2 when a file cannot be read, is no JSON, or the documents differ otherwise.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

bool readFile(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Distance between two finite numbers of one sign, counted in representable values between them.
template <typename Float, typename Bits>
std::uint64_t ulps(Float a, Float b) {
    // Sign and magnitude onto integers in the numbers' order, -0 and +0 together.
    const auto order = [](Float v) {
        const Bits bits = std::bit_cast<Bits>(v);
        const Bits sign = Bits{1} << (sizeof(Bits) * 8 - 1);
        const auto magnitude = static_cast<std::int64_t>(bits & ~sign);
        return (bits & sign) ? -magnitude : magnitude;
    };
    const std::int64_t d = order(a) - order(b);
    return static_cast<std::uint64_t>(d < 0 ? -d : d);
}

std::string shortest(double v) {
    std::ostringstream out;
    out << Json(v).dump();
    return out.str();
}

bool isKey(const std::string& pointer) { return pointer.find("/keys/") != std::string::npos; }

// Walks both documents together; false when they differ in anything but numbers.
bool compare(const Json& a, const Json& b, const std::string& pointer, int& differences) {
    if (a.is_number() && b.is_number()) {
        const double x = a.get<double>();
        const double y = b.get<double>();
        if (std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y)) return true;
        ++differences;
        std::string distance = "?";
        if (std::isfinite(x) && std::isfinite(y)) {
            const bool single = isKey(pointer) && static_cast<double>(static_cast<float>(x)) == x &&
                                static_cast<double>(static_cast<float>(y)) == y;
            distance = single ? std::to_string(ulps<float, std::uint32_t>(static_cast<float>(x), static_cast<float>(y)))
                              : std::to_string(ulps<double, std::uint64_t>(x, y));
        }
        std::printf("%s %s %s %s\n", pointer.c_str(), shortest(x).c_str(), shortest(y).c_str(), distance.c_str());
        return true;
    }
    if (a.type() != b.type()) return false;
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!compare(a[i], b[i], pointer + "/" + std::to_string(i), differences)) return false;
        return true;
    }
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        auto i = a.begin();
        auto j = b.begin();
        for (; i != a.end(); ++i, ++j) {
            if (i.key() != j.key()) return false;
            if (!compare(i.value(), j.value(), pointer + "/" + i.key(), differences)) return false;
        }
        return true;
    }
    return a == b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qm_golden_compare REFERENCE CANDIDATE\n");
        return 2;
    }
    std::string reference;
    std::string candidate;
    for (const auto& [path, text] : {std::pair{argv[1], &reference}, std::pair{argv[2], &candidate}}) {
        if (!readFile(path, *text)) {
            std::fprintf(stderr, "qm_golden_compare: cannot read %s\n", path);
            return 2;
        }
    }
    if (reference == candidate) return 0;
    const Json a = Json::parse(reference, nullptr, false);
    const Json b = Json::parse(candidate, nullptr, false);
    if (a.is_discarded() || b.is_discarded()) {
        std::fprintf(stderr, "qm_golden_compare: %s and %s differ and are not both JSON\n", argv[1], argv[2]);
        return 2;
    }
    int differences = 0;
    if (!compare(a, b, "", differences)) {
        std::fprintf(stderr, "qm_golden_compare: %s and %s differ in more than numbers\n", argv[1], argv[2]);
        return 2;
    }
    if (differences == 0) {
        // Same values, other bytes: a difference in how the numbers or the layout are written.
        std::fprintf(stderr, "qm_golden_compare: %s and %s hold the same values in other text\n", argv[1], argv[2]);
        return 2;
    }
    return 1;
}
