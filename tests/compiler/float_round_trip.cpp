// A double rounded to float and widened again must keep only the float's bits. GCC 12.2 at -O2
// and -O3 drops the round trip when its basic-block vectorizer packs these conversions, and then
// prints 0x1.cc8956663bc08p+0 -0x1.0e96acc5e7b04p-1 -0x1.8d8f72p-4. Built with the project's
// flags, it must print the rounded 0x1.cc8956p+0 -0x1.0e96acp-1 -0x1.8d8f72p-4.
#include <cstdio>
#include <cstdint>
#include <vector>
struct V {
    double x, y, z;
};
__attribute__((noinline)) std::vector<V> make() {
    std::uint64_t s = 0x9E3779B97F4A7C15ull;
    auto coordinate = [&s] {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        const double unit = static_cast<double>(s >> 11) * 0x1.0p-53;
        return static_cast<double>(static_cast<float>(-2.5 + 5.0 * unit));
    };
    std::vector<V> t(4096);
    for (V& v : t) {
        v.x = coordinate();
        v.y = coordinate();
        v.z = coordinate();
    }
    return t;
}
int main() {
    auto t = make();
    std::printf("%a %a %a\n", t[0].x, t[0].y, t[0].z);
}
