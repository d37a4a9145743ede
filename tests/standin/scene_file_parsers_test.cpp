// Scene files: the SIMD reader and the general parser make the same scene of every text, and the
// same error where a text is refused. Compared through what each scene writes back, to the byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "standin/scene_file.h"

namespace {

struct Outcome {
    bool ok = false;
    std::string text;  // the scene written back, or the error
};

Outcome readWith(const std::string& text, standin::SceneParser parser) {
    standin::SceneDocument doc;
    std::string error;
    if (!standin::parseScene(text, doc, error, parser)) return {false, error};
    return {true, standin::writeScene(doc.scene, doc.instances)};
}

// Whether the text was taken.
bool expectSameOutcome(const std::string& text) {
    const Outcome fast = readWith(text, standin::SceneParser::Fastest);
    const Outcome general = readWith(text, standin::SceneParser::General);
    EXPECT_EQ(fast.ok, general.ok);
    EXPECT_EQ(fast.text, general.text);
    return fast.ok;
}

std::vector<std::filesystem::path> sceneFilesOfTheProject() {
    std::vector<std::filesystem::path> files;
    for (const char* folder : {"examples", "tests/cli/rigs"}) {
        const std::filesystem::path dir = std::filesystem::path(QM_SOURCE_DIR) / folder;
        if (!std::filesystem::is_directory(dir)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().extension() == ".json") files.push_back(entry.path());
    }
    return files;
}

TEST(SceneFileParsers, AgreeOnEverySceneFileOfTheProject) {
    const std::vector<std::filesystem::path> files = sceneFilesOfTheProject();
    ASSERT_GE(files.size(), 5u);
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        std::string text, error;
        ASSERT_TRUE(standin::readTextFile(file.string(), text, error)) << error;
        EXPECT_TRUE(expectSameOutcome(text));
    }
}

// Texts at the edges of what the SIMD reader takes itself: number forms, both key layouts, escapes,
// names outside ASCII, and texts it hands to the general parser (errors, duplicates, a BOM).
TEST(SceneFileParsers, AgreeOnTextsAtTheEdgesOfTheFastReader) {
    const std::string head = R"({"format": "quellomark-scene", "version": 1, "fps": 30, )";
    const std::vector<std::string> texts = {
        head + R"("items": []})",
        head +
            R"("items": [{"kind": "object", "name": "A", "motion": {"Position.X": [[0, -0], [1e-320, 1.7976931348623157e308], [2, 0.1]]}}]})",
        head +
            R"("items": [{"kind": "object", "name": "A", "motion": {"Position.X": [{"time": 0, "value": 1}, {"time": 1, "value": 2, "shape": "stepped"}, [2, 3]]}}]})",
        head +
            R"("items": [{"kind": "object", "name": "A", "motion": {"Rotation.H": [[0, "NaN"], [1, 5e-324], [2, -123456789012345678901234567890]]}}]})",
        head +
            R"("items": [{"kind": "object", "name": "Sch\u00f6n \"arm\"\n\t\\"}, {"kind": "object", "name": "Ärmel 💪", "parent": "Sch\u00f6n \"arm\"\n\t\\"}]})",
        head +
            R"("items": [{"kind": "object", "name": "A"}, {"kind": "object", "name": "A"}, {"kind": "object", "name": "B", "parent": 1}]})",
        head + R"("items": [{"kind": "object", "name": "A", "name": "B"}]})",
        head + R"("items": [{"kind": "object", "name": "A",}]})",
        head + R"("items": [{"kind": "object", "n\u0061me": "A"}]})",
        "\xEF\xBB\xBF" + head + R"("items": []})",
        head + R"("items": [{"kind": "object", "name": "A", "motion": {"Position.X": [[0, 1], [0, 2]]}}]})",
        head + R"("items": [{"kind": "object", "name": "A", "motion": {"Position.X": [[0]]}}]})",
        head + R"("items": [)" + std::string(600, '[') + std::string(600, ']') + "]}",
        head + R"("items": [{"kind": "object", "name": "A"})",
    };
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE("text " + std::to_string(i));
        expectSameOutcome(texts[i]);
    }
}

}  // namespace
