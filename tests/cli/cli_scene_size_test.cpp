// What the command writes it reads back: a large saved scene loads again, bit for bit, and a
// scene the loader would refuse for its size is not written at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_process.h"

namespace qm_cli_test {
namespace {

using Json = nlohmann::ordered_json;

// The largest scene file is a quarter of the memory the command may have: with its address
// space limited to 1 GiB, 256 MiB.
constexpr std::size_t kSceneFileLimit = 256u * 1024u * 1024u;
constexpr const char* kOneGibAddressSpace = "ulimit -v 1048576 && ";

// The demonstration arm copied rigs times, each copy's names ending in its number.
std::string manyArms(int rigs, int frames) {
    const Json demo = Json::parse(readFile(demoScenePath()));
    Json scene = demo;
    scene["frames"] = {{"first", 0}, {"last", frames - 1}};
    scene["selection"] = Json::array();
    Json items = Json::array();
    for (int r = 0; r < rigs; ++r) {
        const std::string tag = "R" + std::to_string(r);
        for (Json item : demo.at("items")) {
            item["name"] = item.at("name").get<std::string>() + tag;
            for (const char* link : {"parent", "owner"}) {
                if (item.contains(link)) item[link] = item.at(link).get<std::string>() + tag;
            }
            if (item.contains("handlers")) {
                for (Json& handler : item["handlers"]) {
                    for (int name = 0; name < 2; ++name)
                        handler["data"][name]["text"] = handler["data"][name]["text"].get<std::string>() + tag;
                }
            }
            items.push_back(std::move(item));
        }
    }
    scene["items"] = std::move(items);
    return scene.dump();
}

TEST(SceneSize, ALargeSavedSceneLoadsBackBitForBit) {
    TempDir dir;
    // 600 rigs of four output envelopes with 1000 keys each: more than the limit in the layout of
    // version 1, which wrote every key as an object over four lines.
    writeFile(dir.file("rigs.json"), manyArms(600, 1000));
    const ProcessResult first =
        runQuellomark({"run", "rigs.json", "--save", "saved.json", "--json", "first.json"}, dir.path());
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const std::string saved = readFile(dir.file("saved.json"));
    EXPECT_GT(saved.size(), 100u * 1000u * 1000u);

    const ProcessResult again =
        runQuellomark({"run", "saved.json", "--save", "again.json", "--json", "second.json"}, dir.path());
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_TRUE(readFile(dir.file("again.json")) == saved) << "saving the loaded scene changed it";
    EXPECT_TRUE(readFile(dir.file("second.json")) == readFile(dir.file("first.json")));
}

TEST(SceneSize, ASceneTooLargeToLoadIsNotWritten) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit in a limited address space";
#endif
    TempDir dir;
    // Texts kept for a server the host does not have travel through unchanged: a scene just under
    // the limit, that the baked keys of a run then push over it.
    Json scene = Json::parse(readFile(demoScenePath()));
    Json data = Json::array();
    const std::string text(1024 * 1024 - 16, 'x');
    for (int i = 0; i < 255; ++i)
        data.push_back({{"text", text}});
    scene["items"][4]["handlers"] =
        Json::array({{{"class", "ItemMotionHandler"}, {"server", "Elsewhere"}, {"data", data}}});
    std::string input = scene.dump();
    ASSERT_LT(input.size(), kSceneFileLimit);
    writeFile(dir.file("near_limit.json"), input);
    input.clear();

    const ProcessResult result = runShell(
        std::string(kOneGibAddressSpace) + "quellomark run near_limit.json --fps 3000 --save saved.json", dir.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("quellomark: error: cannot save the scene: the scene file would be "), std::string::npos)
        << result.err.substr(0, 300);
    EXPECT_NE(result.err.find("bytes, more than the 268435456 a scene file may hold\n"), std::string::npos)
        << result.err.substr(0, 300);
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"near_limit.json"});
}

// A page holds every bone's joint at every time beside the rigs' records (3 numbers to their 29): a
// skeleton of 1,000 bones over 20,001 frames is more than a browser loads, and is refused before
// anything is evaluated, where the demonstration arm alone is not.
TEST(SceneSize, AViewOfTooManyBonesIsRefusedBeforeTheWork) {
    TempDir dir;
    Json scene = Json::parse(readFile(demoScenePath()));
    scene["frames"] = {{"first", 0}, {"last", 20000}};
    scene["items"].push_back({{"kind", "object"}, {"name", "Skeleton"}});
    std::string parent = "Skeleton";
    for (int b = 0; b < 1000; ++b) {
        const std::string name = "Bone" + std::to_string(b);
        scene["items"].push_back(
            {{"kind", "bone"}, {"name", name}, {"parent", parent}, {"owner", "Skeleton"}, {"restLength", 0.1}});
        parent = name;
    }
    writeFile(dir.file("bones.json"), scene.dump());
    const ProcessResult result = runQuellomark({"view", "bones.json", "--out", "page.html"}, dir.path());
    if (result.err.find("built without three.js") != std::string::npos) GTEST_SKIP() << result.err;
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "quellomark: error: 20001 times of 1 instances and 1003 bones are more than a page can show (at most "
              "58000000 numbers: 29 a time for each instance and 3 for each bone); choose fewer times with --from, "
              "--to or --fps\n");
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"bones.json"});
    const ProcessResult fewer = runQuellomark({"view", "bones.json", "--to", "1", "--out", "page.html"}, dir.path());
    EXPECT_EQ(fewer.exitCode, 0) << fewer.err;
}

}  // namespace
}  // namespace qm_cli_test
