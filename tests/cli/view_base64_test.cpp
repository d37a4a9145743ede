// The base64 that carries the page's motion and library: the test vectors of RFC 4648, bytes of
// every value, and appending to text already there.
#include <string>

#include <gtest/gtest.h>

#include "cli/view/base64_text.h"

namespace {

std::string encoded(std::string_view bytes) {
    std::string out;
    qm_cli::appendBase64(out, bytes);
    return out;
}

TEST(ViewBase64, Rfc4648Vectors) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(encoded(bytes), text) << bytes;
}

TEST(ViewBase64, HighBytesAndZeros) {
    EXPECT_EQ(encoded(std::string("\0\0\0", 3)), "AAAA");
    EXPECT_EQ(encoded("\xff\xff\xff"), "////");
    EXPECT_EQ(encoded("\xfb\xef\xbe"), "++++");
    // A float 1.0f, little-endian: 00 00 80 3f.
    EXPECT_EQ(encoded(std::string("\x00\x00\x80\x3f", 4)), "AACAPw==");
}

TEST(ViewBase64, AppendsToWhatIsThere) {
    std::string out = "head:";
    qm_cli::appendBase64(out, "foo");
    qm_cli::appendBase64(out, "ba");
    EXPECT_EQ(out, "head:Zm9vYmE=");
}

}  // namespace
