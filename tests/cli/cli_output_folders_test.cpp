// Where outputs may go: the command makes no folder above an output, file or folder alike, and an
// output folder (--pictures, demo --out) is made only inside a folder that is there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_process.h"

namespace qm_cli_test {
namespace {

namespace fs = std::filesystem;

const std::string kNoFolders = " does not exist (the command makes no folders above its outputs)\n";

class OutputFolderTest : public testing::Test {
protected:
    void SetUp() override {
        fs::copy_file(std::string(QM_SOURCE_DIR) + "/tests/cli/rigs/small_arm.json", dir.file("rig.json"));
        fs::copy_file(std::string(QM_SOURCE_DIR) + "/tests/cli/rigs/skeleton.json", dir.file("skeleton.json"));
        // Inputs for merge and import, made by the command itself.
        for (const auto& [frames, part] : {std::pair{"0:30", "part1.json"}, {"30:60", "part2.json"}}) {
            const ProcessResult run =
                runQuellomark({"run", "rig.json", "--frames", frames, "--save", part}, dir.path());
            ASSERT_EQ(run.exitCode, 0) << run.err;
        }
        const ProcessResult exported = runQuellomark({"export", "rig.json", "--out", "take.bvh"}, dir.path());
        ASSERT_EQ(exported.exitCode, 0) << exported.err;
        fs::create_directory(dir.file("there"));
        before = entriesOf(dir.path());
    }

    TempDir dir;
    std::vector<std::string> before;
};

// Every output option into a folder that is not there: one line naming the highest missing folder,
// and nothing written, not even the folders a --pictures or demo --out would have been.
TEST_F(OutputFolderTest, EveryOutputIntoAMissingFolderNamesItAndWritesNothing) {
    const struct {
        std::vector<std::string> args;
        std::string output;  // as named on the command line
        std::string missing;  // the highest folder that is not there
    } cases[] = {
        {{"run", "rig.json", "--json", "new/deeper/run.json"}, "new/deeper/run.json", "new"},
        {{"run", "rig.json", "--csv", "new/run.csv"}, "new/run.csv", "new"},
        {{"run", "rig.json", "--save", "new/s.json"}, "new/s.json", "new"},
        {{"run", "rig.json", "--pictures", "new/pics"}, "new/pics", "new"},
        {{"run", "rig.json", "--pictures", "new/deeper/pics/"}, "new/deeper/pics/", "new"},
        {{"run", "rig.json", "--pictures", "there/new/pics"}, "there/new/pics", "there/new"},
        {{"check", "rig.json", "--json", "new/c.json"}, "new/c.json", "new"},
        {{"check", "rig.json", "--png", "new/c.png"}, "new/c.png", "new"},
        {{"view", "rig.json", "--out", "new/v.html"}, "new/v.html", "new"},
        {{"apply", "rig.json", "--item", "Shoulder", "--save", "new/a.json"}, "new/a.json", "new"},
        {{"apply", "rig.json", "--item", "Shoulder", "--json", "new/a.json"}, "new/a.json", "new"},
        {{"options", "rig.json", "--item", "Shoulder", "ok", "--save", "new/o.json"}, "new/o.json", "new"},
        {{"options", "rig.json", "--item", "Shoulder", "ok", "--json", "new/o.json"}, "new/o.json", "new"},
        {{"options", "rig.json", "--item", "Shoulder", "ok", "--png", "new/o.png"}, "new/o.png", "new"},
        {{"curve", "--out", "new/curve.png"}, "new/curve.png", "new"},
        {{"curve", "--csv", "new/curve.csv"}, "new/curve.csv", "new"},
        {{"info", QM_PLUGIN_PATH, "--json", "new/info.json"}, "new/info.json", "new"},
        {{"demo", "--out", "new/demo"}, "new/demo", "new"},
        {{"demo", "--out", "there/new/deeper/demo"}, "there/new/deeper/demo", "there/new"},
        {{"wire", "skeleton.json", "--limb", "LeftArm", "--pin", "--save", "new/wired.json"}, "new/wired.json", "new"},
        {{"merge", "new/merged.json", "part1.json", "part2.json"}, "new/merged.json", "new"},
        {{"import", "take.bvh", "--save", "new/take.json"}, "new/take.json", "new"},
        {{"export", "rig.json", "--out", "new/take.glb"}, "new/take.glb", "new"},
        {{"export", "rig.json", "--out", "new/take.bvh"}, "new/take.bvh", "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.output);
        const ProcessResult result = runQuellomark(c.args, dir.path());
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "quellomark: error: cannot write " + c.output + ": the folder " + c.missing + kNoFolders);
        EXPECT_EQ(entriesOf(dir.path()), before);
    }
}

// The output folder itself is the output: made when missing in a folder that is there, and kept.
TEST_F(OutputFolderTest, AnOutputFolderIsMadeInAFolderThatIsThere) {
    const ProcessResult run = runQuellomark({"run", "rig.json", "--to", "0.1", "--pictures", "there/pics"}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::exists(dir.file("there/pics/Shoulder_poses.png")));
    const ProcessResult demo = runQuellomark({"demo", "--out", "there/demo/"}, dir.path());
    ASSERT_EQ(demo.exitCode, 0) << demo.err;
    EXPECT_TRUE(fs::exists(dir.file("there/demo/demo_arm_baked.json")));
}

}  // namespace
}  // namespace qm_cli_test
