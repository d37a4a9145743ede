// Files the loader refuses, each with one line that names the file and the problem.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "standin/plugin_loader.h"

namespace {

namespace fs = std::filesystem;

// The path is an owned string because some cases build it at run time, while label and reason
// point at literals.
struct RefusedCase {
    const char* label;
    std::string path;
    const char* reason;  // a part of the message
};

// Opens the file and checks that there is no plug-in and that the message holds the quoted path
// and the reason on a single line.
void expectRefused(const RefusedCase& refused) {
    SCOPED_TRACE(refused.label);
    // Starts with text that has no quoted path, so an opening that fails without writing a message
    // is caught below.
    std::string error = "left over";
    std::unique_ptr<standin::PluginFile> plugin = standin::PluginFile::open(refused.path, error);
    EXPECT_EQ(plugin, nullptr);
    // For the case with an empty path this looks for a bare pair of quotes.
    EXPECT_NE(error.find("\"" + refused.path + "\""), std::string::npos) << error;
    EXPECT_NE(error.find(refused.reason), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(error.find('\r'), std::string::npos) << error;
}

TEST(RefusedModuleTest, ModulesWithAWrongDescriptor) {
    // The endless lists hold 1500 entries, so the loader's limit of 1024 is reached while it still
    // reads inside the array.
    const RefusedCase cases[] = {
        {"wrong synchronisation word", QM_TEST_MODULE_BAD_SYNC,
         "wrong synchronisation word 0x19940412 (expected 0x04121994)"},
        {"wrong descriptor version", QM_TEST_MODULE_BAD_VERSION, "unsupported descriptor version 2 (expected 3)"},
        {"no descriptor", QM_TEST_MODULE_NO_DESCRIPTOR, "no _mod_descrip symbol"},
        {"server list without end", QM_TEST_MODULE_ENDLESS_SERVERS, "server list has no end within 1024 entries"},
        {"tag list without end", QM_TEST_MODULE_ENDLESS_TAGS,
         "tag list of server \"Probe\" has no end within 1024 entries"},
        {"startup returns 0", QM_TEST_MODULE_STARTUP_ZERO, "its startup returned 0, so the module did not start"},
    };
    for (const RefusedCase& refused : cases)
        expectRefused(refused);
}

// Gives each test a directory named after it, so tests with different names do not overwrite each
// other's files.
class RefusedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() / (std::string("qm_loader_") + test->name());
        // Clears what an interrupted earlier run may have left behind.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        // The overload with an error code does not throw, so a failed removal does not fail the
        // test.
        fs::remove_all(dir_, ec);
    }
    std::string write(const std::string& name, const std::string& bytes) {
        const fs::path file = dir_ / name;
        // Binary mode keeps the bytes unchanged. The temporary stream is closed at the end of this
        // statement, so the file is complete before its path is returned.
        std::ofstream(file, std::ios::binary) << bytes;
        return file.string();
    }
    fs::path dir_;
};

TEST_F(RefusedFileTest, FilesThatAreNoLoadableLibrary) {
    std::ifstream built(QM_PLUGIN_PATH, std::ios::binary);
    const std::string plugin((std::istreambuf_iterator<char>(built)), {});
    // Also catches a built file that could not be read, which would give an empty string. Above
    // 1024 bytes, the cut at 600 is sure to drop something.
    ASSERT_GT(plugin.size(), 1024u);

    // The write calls run while the array is initialised, so the files exist before the first case
    // is opened. The missing file lies in a directory that is never created.
    const RefusedCase cases[] = {
        {"text file", write("notes.p", "This is no plug-in.\n"), "not a loadable library"},
        {"empty file", write("empty.p", ""), "not a loadable library"},
        // An interrupted copy: cut inside the headers, and cut after them, before the code.
        {"plug-in cut in its headers", write("headers.p", plugin.substr(0, 600)), "not a loadable library"},
        {"plug-in cut after its headers", write("code.p", plugin.substr(0, 4096)), "not a loadable library"},
        {"missing file", (dir_ / "missing" / "quellomark.p").string(), "no such file"},
        {"directory", dir_.string(), "not a regular file"},
        {"no path", "", "no file named"},
    };
    for (const RefusedCase& refused : cases)
        expectRefused(refused);
}

}  // namespace
