// Reading a scene file's text: the bytes of the file, whatever its size against the parts read
// on separate threads (8 MiB), with zeros for the parser after them; and the reasons it fails.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "standin/scene_file.h"
#include "standin/scene_file_text.h"
#include "support/scratch_directory.h"

namespace {

TEST(SceneFileText, HoldsTheFilesBytesAtEverySizeAroundItsParts) {
    constexpr std::size_t kPart = std::size_t{8} << 20;
    const std::vector<std::size_t> sizes = {0, 1, 63, 4096, kPart - 1, kPart, kPart + 1, 2 * kPart + 7, 3 * kPart + 5};
    qm_test::ScratchDirectory dir;
    std::mt19937 random(7);
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        const std::string path = dir.file("scene.json");
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(size));

        standin::SceneText text;
        std::string error;
        ASSERT_TRUE(standin::readSceneText(path, text, error)) << error;
        EXPECT_TRUE(text.view() == bytes);
        ASSERT_EQ(text.readable(), size + standin::kSceneTextPadding);
        const std::string after(text.view().data() + size, standin::kSceneTextPadding);
        EXPECT_EQ(after, std::string(standin::kSceneTextPadding, '\0'));
    }
}

TEST(SceneFileText, SaysWhyAFileCannotBeRead) {
    qm_test::ScratchDirectory dir;
    standin::SceneText text;
    std::string error;
    const std::string missing = dir.file("missing.json");
    EXPECT_FALSE(standin::readSceneText(missing, text, error));
    EXPECT_EQ(error, missing + ": cannot open: No such file or directory");
}

// A text read so loads as the same text held in a std::string does.
TEST(SceneFileText, LoadsAsTheSameTextInAString) {
    std::string expected, error;
    const std::string path = std::string(QM_SOURCE_DIR) + "/examples/four_level.json";
    ASSERT_TRUE(standin::readTextFile(path, expected, error)) << error;
    standin::SceneDocument fromString, fromText;
    ASSERT_TRUE(standin::parseScene(expected, fromString, error)) << error;
    standin::SceneText text;
    ASSERT_TRUE(standin::readSceneText(path, text, error)) << error;
    ASSERT_TRUE(standin::parseScene(std::move(text), fromText, error)) << error;
    EXPECT_EQ(standin::writeScene(fromText.scene, fromText.instances),
              standin::writeScene(fromString.scene, fromString.instances));
    EXPECT_EQ(text.readable(), 0u);  // let go once parsed
}

}  // namespace
