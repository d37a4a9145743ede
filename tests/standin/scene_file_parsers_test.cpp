// Scene files: the SIMD reader and the general parser make the same scene of every text, and the
// same error where a text is refused. Compared through what each scene writes back, to the byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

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

// A text of several megabytes, which the SIMD reader cuts into pieces and reads on several
// threads: items whose names and parents cross the pieces, one key list longer than a piece, and
// the same text with a fault placed late in it, where each parser must find the same first one.
std::string largeScene(const std::function<std::string(int item, int key)>& keyText, const std::string& extra) {
    std::string text = R"({"format": "quellomark-scene", "version": 2, "fps": 24, "items": [)";
    constexpr int kItems = 400;
    for (int item = 0; item < kItems; ++item) {
        const std::string name = "Arm" + std::to_string(item);
        text += item == 0 ? "\n" : ",\n";
        text += R"({"kind": "object", "name": ")" + name + '"';
        if (item > 0) text += R"(, "parent": "Arm)" + std::to_string(item - 1) + '"';
        if (item == 250) text += extra;
        text += R"(, "motion": {"Position.X": [)";
        const int keys = item == 123 ? 40000 : 300;  // item 123's list alone is longer than a piece
        for (int key = 0; key < keys; ++key)
            text += (key == 0 ? "\n" : ",\n") + keyText(item, key);
        text += "]}}";
    }
    text += R"(], "selection": ["Arm399", 7]})";
    return text;
}

std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

TEST(SceneFileParsers, AgreeOnTextsLargerThanAPiece) {
    const auto pair = [](int item, int key) {
        return "[" + std::to_string(key) + ".5, " + std::to_string(item * 0.001 + key * 1e-7) + "]";
    };
    const auto outOfOrderLate = [&](int item, int key) {
        return item == 380 && key == 17 ? "[3.5, 1]" : pair(item, key);
    };
    const auto missingComma = [&](int item, int key) { return item == 399 && key == 200 ? "[1 2]" : pair(item, key); };
    const auto objectsInLongList = [&](int item, int key) {
        return item == 123 && key == 39000 ? R"({"time": 39000.5, "value": 2, "shape": "linear"})" : pair(item, key);
    };
    const std::vector<std::string> texts = {
        largeScene(pair, ""),
        largeScene(objectsInLongList, ""),
        largeScene(outOfOrderLate, ""),
        largeScene(missingComma, ""),
        largeScene(pair, R"(, "name": "Again")"),
        largeScene(pair, R"(, "owner": "Arm3")"),
        largeScene(pair, R"(, "drivers": )" + std::string(70, '[') + std::string(70, ']')),
    };
    ASSERT_GT(texts[0].size(), std::size_t{2} << 20);
    // The start of each error: the JSON path, or the parser's place in the text.
    const std::vector<std::string> errors = {
        "",
        "",
        "/items/380/motion/Position.X/17/0: keys must come in increasing time order",
        "/items/399/motion/Position.X/200: parse error at line 160002, column 4: syntax error while parsing array - "
        "unexpected number literal; expected ']'",
        "/items/250/name: duplicate field",
        "/items/250/owner: only bones have an owner",
        // The items' array is the second level, the drivers' innermost array the sixty-fifth.
        "/items/250/drivers" + repeated("/0", 61) + ": nested deeper than 64 levels",
    };
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE("text " + std::to_string(i));
        EXPECT_EQ(expectSameOutcome(texts[i]), errors[i].empty());
        const Outcome fast = readWith(texts[i], standin::SceneParser::Fastest);
        if (!errors[i].empty()) {
            EXPECT_EQ(fast.text.substr(0, errors[i].size()), errors[i]);
        }
    }
    // Written back (in runs of items on several threads), the items are those of the text, in its
    // order, as another JSON library reads both.
    const Outcome fast = readWith(texts[0], standin::SceneParser::Fastest);
    ASSERT_TRUE(fast.ok) << fast.text;
    EXPECT_TRUE(nlohmann::json::parse(fast.text).at("items") == nlohmann::json::parse(texts[0]).at("items"));
}

}  // namespace
