// Files the command names itself (the pictures of `run --pictures`, what `demo` writes, `curve`'s
// default picture): running it again replaces its own, never a file someone else put there.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_process.h"

namespace qm_cli_test {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A picture of the user's own, drawn by another program.
void writeOwnPicture(const std::string& path) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8);
    ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
}

// The text chunks of a PNG ahead of its image data, as "keyword=text".
std::vector<std::string> pngTexts(const std::string& bytes) {
    std::vector<std::string> texts;
    std::size_t at = 8;
    while (at + 8 <= bytes.size()) {
        std::uint32_t length = 0;
        for (std::size_t i = 0; i < 4; ++i)
            length = (length << 8) | static_cast<unsigned char>(bytes[at + i]);
        const std::string type = bytes.substr(at + 4, 4);
        if (type == "IDAT") break;
        if (type == "tEXt") {
            std::string text = bytes.substr(at + 8, length);
            text[text.find('\0')] = '=';
            texts.push_back(text);
        }
        at += 12 + length;
    }
    return texts;
}

// Another rig's scene, under the name of the demonstration's baked scene.
const char* kOtherScene =
    R"({"format": "quellomark-scene", "version": 2, "items": [{"name": "Crane"}, {"name": "Jib", "parent": "Crane"}]})";

struct ChosenNameCase {
    const char* name;
    std::vector<std::string> args;  // run in the test's folder, with the demonstration scene as S.json
    const char* planted;  // a file of the user's, under a name the command chooses
    bool plantPicture;  // a PNG of the user's, otherwise the other scene's text
    const char* folderOfOutputs;  // where the command's other outputs would go
};

void PrintTo(const ChosenNameCase& c, std::ostream* os) { *os << c.name; }

const ChosenNameCase kChosenNameCases[] = {
    {"RunPoses", {"run", "S.json", "--to", "0.1", "--pictures", "pics"}, "pics/Shoulder_poses.png", true, "pics"},
    {"RunStretchCurve",
     {"run", "S.json", "--to", "0.1", "--pictures", "pics"},
     "pics/Shoulder_stretch_curve.png",
     true,
     "pics"},
    {"DemoPicture", {"demo", "--out", "d"}, "d/distance.png", true, "d"},
    {"DemoPage", {"demo", "--out", "d"}, "d/view.html", false, "d"},
    {"DemoSceneOfAnotherRig", {"demo", "--out", "d"}, "d/demo_arm_baked.json", false, "d"},
    {"CurveDefault", {"curve"}, "stretch_curve.png", true, "."},
};

class ChosenNameTest : public testing::TestWithParam<ChosenNameCase> {};

TEST_P(ChosenNameTest, AFileOfTheUsersIsKeptAndNothingWritten) {
    const ChosenNameCase& c = GetParam();
    TempDir dir;
    fs::copy_file(demoScenePath(), dir.file("S.json"));
    fs::create_directories(fs::path(dir.file(c.planted)).parent_path());
    if (c.plantPicture)
        writeOwnPicture(dir.file(c.planted));
    else
        writeFile(dir.file(c.planted), kOtherScene);
    const std::string planted = readFile(dir.file(c.planted));
    const std::vector<std::string> before = entriesOf(dir.file(c.folderOfOutputs));

    const ProcessResult refused = runQuellomark(c.args, dir.path());
    EXPECT_EQ(refused.exitCode, 1) << refused.err;
    EXPECT_TRUE(contains(refused.err, std::string("quellomark: error: will not replace ") + c.planted +
                                          ": nothing in it shows that quellomark wrote it; move it away"))
        << refused.err;
    EXPECT_EQ(readFile(dir.file(c.planted)), planted);
    EXPECT_EQ(entriesOf(dir.file(c.folderOfOutputs)), before);

    // Moved away, the command writes; run again, it replaces what it wrote.
    fs::rename(dir.file(c.planted), dir.file("kept"));
    for (int run = 0; run < 2; ++run) {
        const ProcessResult written = runQuellomark(c.args, dir.path());
        EXPECT_EQ(written.exitCode, 0) << written.err;
    }
    EXPECT_TRUE(fs::exists(dir.file(c.planted)));
    EXPECT_EQ(readFile(dir.file("kept")), planted);
}

INSTANTIATE_TEST_SUITE_P(Cli, ChosenNameTest, testing::ValuesIn(kChosenNameCases),
                         [](const testing::TestParamInfo<ChosenNameCase>& p) { return std::string(p.param.name); });

TEST(ChosenNames, ThePicturesAndThePageSayTheyAreQuellomarks) {
    TempDir dir;
    ASSERT_EQ(runQuellomark({"demo", "--out", "d"}, dir.path()).exitCode, 0);
    for (const char* picture : {"poses.png", "distance.png", "stretch_curve.png"}) {
        const std::string bytes = readFile(dir.file(std::string("d/") + picture));
        EXPECT_EQ(pngTexts(bytes), std::vector<std::string>{"Software=Quellomark"}) << picture;
        EXPECT_TRUE(isPng(dir.file(std::string("d/") + picture))) << picture;
    }
    EXPECT_TRUE(contains(readFile(dir.file("d/view.html")), "<meta name=\"generator\" content=\"Quellomark\">"));
}

// A folder an earlier demo wrote, before its pictures and page carried a mark: the baked scene
// there is the demonstration arm's, so the demo takes the folder as its own.
TEST(ChosenNames, AnEarlierDemosFolderIsTakenAgain) {
    TempDir dir;
    ASSERT_EQ(runQuellomark({"demo", "--out", "d"}, dir.path()).exitCode, 0);
    for (const char* picture : {"poses.png", "distance.png", "stretch_curve.png"})
        writeOwnPicture(dir.file(std::string("d/") + picture));
    writeFile(dir.file("d/view.html"), "<!DOCTYPE html>\n<title>Quellomark view</title>\n");
    const ProcessResult again = runQuellomark({"demo", "--out", "d"}, dir.path());
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(pngTexts(readFile(dir.file("d/poses.png"))), std::vector<std::string>{"Software=Quellomark"});
}

}  // namespace
}  // namespace qm_cli_test
