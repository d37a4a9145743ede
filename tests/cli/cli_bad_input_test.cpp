// Bad input of every kind: one line on stderr naming the problem, a non-zero exit status, nothing
// on stdout and no output file (nor a temporary one) left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_process.h"

namespace qm_cli_test {
namespace {

// Runs the quellomark program as a separate process on input it must refuse, and checks the exit
// status, both output streams and the directory's entries. The table of cases drives one
// parameterized test: for each row the fixture fills a new directory with broken scenes and false
// plug-ins and lists its entries, then the test puts real paths into the row's arguments, runs the
// program there and compares. The list has to be taken after the fixture's files are written and
// before the program starts. A second test stands apart from the table and moves the header of the
// made-up Windows DLL to offsets at and beyond the end of the file.
constexpr int kFailure = 1;
// The status for a command line that is wrong in itself: an unknown command or option, a missing
// or excluded one, text where a number belongs, an empty path. A value that parses but cannot be
// used gives kFailure instead: "--len0 long" exits with 2, "--len0 0" with 1.
constexpr int kUsage = 2;

#if defined(__aarch64__)
// The ELF machine number of a processor this test is not built for: 62 is x86-64, 183 is ARM64. It
// has to differ from the host's, or other.so would not be refused for its processor, and it has to
// agree with kOtherMachine, the name expected in the message.
constexpr unsigned kOtherElfMachine = 62;
// A macro and not a constant, because the table joins it to the string literals around it at
// compile time.
#define kOtherMachine "x86-64, 64-bit"
#else
constexpr unsigned kOtherElfMachine = 183;
#define kOtherMachine "ARM64, 64-bit"
#endif

// The headers of a 32-bit Windows DLL: the DOS stub's pointer to "PE\0\0", the i386 machine and
// the DLL flag.
std::string windowsDllHead() {
    // All zeros to begin with, so only the bytes that matter are set below. MalformedWindowsHeader
    // relies on the size of 512.
    std::string bytes(512, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    // The low byte of the little-endian 32-bit offset at 0x3c; the other three stay 0, so the
    // header is at 0x40.
    bytes[0x3c] = 0x40;
    // The length is given because the text holds NUL bytes: built from the pointer alone, the
    // string would end after "PE".
    bytes.replace(0x40, 4, std::string("PE\0\0", 4));
    // Low byte first: 0x4c, 0x01 is the machine number 0x014c, i386. It follows the four signature
    // bytes.
    bytes[0x44] = 0x4c;
    bytes[0x45] = 0x01;
    // The flags are the last two of the header's 24 bytes, 4 of signature and 20 of file header.
    // Low byte first they read 0x2102, in which 0x2000 marks a DLL.
    bytes[0x40 + 22] = 0x02;
    bytes[0x40 + 23] = 0x21;
    return bytes;
}

// The header of a 64-bit little-endian ELF shared library for another processor.
std::string otherElfHead() {
    std::string bytes(512, '\0');
    // The literal is in two pieces because a hex escape takes every hex digit that follows: in one
    // piece, the E of "ELF" would become part of the escape.
    bytes.replace(0, 4,
                  "\x7f"
                  "ELF");
    // Class 2 is 64-bit; the next two bytes are little-endian data and format version 1.
    bytes[4] = 2;
    bytes[5] = 1;
    bytes[6] = 1;
    // The file type, low byte first: 3 is a shared object.
    bytes[16] = 3;
    // Only the low byte of the 16-bit machine field is written. That is enough while the number is
    // below 256, as 62 and 183 are; a larger one would need byte 19 too.
    bytes[18] = static_cast<char>(kOtherElfMachine & 0xff);
    return bytes;
}

struct BadInputCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    std::vector<std::string> args;  // "{dir}" stands for the case's directory, "{scene}" for the demo
    int exitCode;
    // Looked for anywhere in the line, after the same placeholders are replaced as in args.
    const char* message;  // a part of the error line
};

// Many rows name more outputs than the one at fault, so that a file written before the error was
// found shows up in the directory. A new row may use the files that SetUp makes; one that needs
// another file has to have it added there.
const BadInputCase kCases[] = {
    {"MissingScene",
     {"run", "{dir}/missing.json", "--json", "{dir}/out.json"},
     kFailure,
     "scene file {dir}/missing.json does not exist"},
    {"SceneIsNoJson",
     {"run", "{dir}/broken.json", "--json", "{dir}/out.json", "--save", "{dir}/saved.json"},
     kFailure,
     "{dir}/broken.json: "},
    {"SceneWithBadItem",
     {"run", "{dir}/invalid.json", "--json", "{dir}/out.json"},
     kFailure,
     "{dir}/invalid.json: /items/0"},
    {"SceneIsADirectory", {"run", "{dir}/sub", "--json", "{dir}/out.json"}, kFailure, "is a directory"},
    {"SceneWithoutHandler",
     {"run", "{dir}/no_handler.json", "--json", "{dir}/out.json"},
     kFailure,
     "no item of the scene carries the Quellomark handler"},
    {"ApplyToUnknownItem",
     {"apply", "{scene}", "--item", "Elbow", "--save", "{dir}/saved.json"},
     kFailure,
     "the scene has no item named \"Elbow\""},
    {"TrackUnknownItem",
     {"run", "{scene}", "--track", "Elbow", "--json", "{dir}/out.json", "--save", "{dir}/saved.json"},
     kFailure,
     "the scene has no item named \"Elbow\""},
    {"OptionsOfUnknownItem",
     {"options", "{scene}", "--item", "Elbow", "ok", "--png", "{dir}/panel.png"},
     kFailure,
     "the scene has no item named \"Elbow\""},
    {"OptionsOfItemWithoutHandler",
     {"options", "{scene}", "--item", "HandCtrl", "ok", "--save", "{dir}/saved.json"},
     kFailure,
     "\"HandCtrl\" carries no Quellomark handler"},
    {"OptionsWithUnknownAction",
     {"options", "{scene}", "--item", "Shoulder", "bogus", "--save", "{dir}/saved.json"},
     kFailure,
     "action 1 \"bogus\""},
    {"OptionsWithRefusedAction",
     {"options", "{scene}", "--item", "Shoulder", "pick:Items:NoSuchItem", "ok", "--save", "{dir}/saved.json", "--png",
      "{dir}/panel.png"},
     kFailure,
     "action 1 \"pick:Items:NoSuchItem\" cannot be done"},
    {"ReversedRange",
     {"run", "{scene}", "--from", "2", "--to", "1", "--json", "{dir}/out.json"},
     kFailure,
     "the time range is empty"},
    {"RangeBeyondTheScene",
     {"run", "{scene}", "--from", "100", "--save", "{dir}/saved.json"},
     kFailure,
     "the time range is empty"},
    {"ZeroStep",
     {"run", "{scene}", "--step", "0", "--json", "{dir}/out.json"},
     kFailure,
     "--step must be greater than 0"},
    {"NegativeRate",
     {"run", "{scene}", "--fps", "-30", "--json", "{dir}/out.json"},
     kFailure,
     "--fps must be greater than 0"},
    {"TimeIsNoNumber",
     {"run", "{scene}", "--from", "nan", "--json", "{dir}/out.json"},
     kFailure,
     "--from must be a finite number"},
    {"RangeTooLong",
     {"run", "{scene}", "--to", "1e9", "--step", "1e-3", "--json", "{dir}/out.json"},
     kFailure,
     "the time range holds more than"},
    {"OutputInMissingFolder",
     {"run", "{scene}", "--json", "{dir}/missing/out.json", "--save", "{dir}/saved.json"},
     kFailure,
     "cannot write {dir}/missing/out.json"},
    {"OutputIsADirectory",
     {"run", "{scene}", "--json", "{dir}/sub"},
     kFailure,
     "cannot write {dir}/sub: it is a directory"},
    {"OutputNamedTwice",
     {"run", "{scene}", "--json", "{dir}/same.json", "--save", "{dir}/same.json"},
     kFailure,
     "named twice"},
    // Two spellings of one file that does not exist yet (the cases run in {dir}).
    {"NewOutputNamedTwiceRelatively",
     {"run", "{scene}", "--json", "o.json", "--save", "./o.json"},
     kFailure,
     "the output ./o.json is named twice"},
    {"NewOutputNamedTwiceThroughAFolder",
     {"run", "{scene}", "--json", "{dir}/sub/../o.json", "--save", "{dir}/o.json"},
     kFailure,
     "the output {dir}/o.json is named twice"},
    {"NewOutputNamedTwiceAbsolutely",
     {"options", "{scene}", "--item", "Shoulder", "ok", "--png", "panel.png", "--save", "{dir}/panel.png"},
     kFailure,
     "named twice"},
    {"PluginIsText",
     {"run", "{scene}", "--plugin", "{dir}/not_a_plugin.txt", "--json", "{dir}/out.json"},
     kFailure,
     "\"{dir}/not_a_plugin.txt\": not a loadable library: it is a text file; this host loads ELF shared libraries ("},
    // The Windows build of the plug-in, and a plug-in built for another processor.
    {"PluginIsAWindowsDll",
     {"run", "{scene}", "--plugin", "{dir}/quellomark.p", "--json", "{dir}/out.json"},
     kFailure,
     "it is a Windows DLL (PE, x86, 32-bit); this host loads ELF shared libraries ("},
    {"PluginForAnotherProcessor",
     {"apply", "{scene}", "--item", "Shoulder", "--plugin", "{dir}/other.so"},
     kFailure,
     "it is an ELF shared library (" kOtherMachine "); this host loads ELF shared libraries ("},
    {"PluginThatDoesNotStart",
     {"run", "{scene}", "--plugin", QM_STARTUP_ZERO_PATH, "--save", "{dir}/saved.json"},
     kFailure,
     "its startup returned 0, so the module did not start"},
    {"PluginWithoutDescriptor",
     {"run", "{scene}", "--plugin", QM_NOT_A_PLUGIN_PATH, "--json", "{dir}/out.json"},
     kFailure,
     "_mod_descrip"},
    {"PluginMissing",
     {"demo", "--out", "{dir}/demo", "--plugin", "{dir}/none.so"},
     kFailure,
     "plug-in file {dir}/none.so does not exist"},
    {"InfoOfText", {"info", "{dir}/not_a_plugin.txt"}, kFailure, "{dir}/not_a_plugin.txt"},
    {"DemoIntoAFile",
     {"demo", "--out", "{dir}/not_a_plugin.txt/demo"},
     kFailure,
     "cannot use {dir}/not_a_plugin.txt/demo"},
    // Longer than a folder entry may be.
    {"DemoIntoAFolderNameTooLong",
     {"demo", "--out", "{dir}/sub/" + std::string(300, 'x')},
     kFailure,
     "cannot use {dir}/sub/xxx"},
    // Refused before any of them is made.
    {"DemoIntoNestedFoldersNameTooLong",
     {"demo", "--out", "{dir}/made/deeper/" + std::string(300, 'x') + "/demo"},
     kFailure,
     "the folder {dir}/made does not exist"},
    // Found before the run, not when the JSON's rename meets the folder at its end.
    {"PicturesFolderNamedAsTheJson",
     {"run", "{scene}", "--to", "0.1", "--json", "{dir}/pics", "--pictures", "{dir}/./pics"},
     kFailure,
     "the output {dir}/./pics is named twice: as a file and as a folder"},
    {"CurveWithoutBone",
     {"curve", "--len0", "0", "--out", "{dir}/curve.png"},
     kFailure,
     "--len0 must be greater than 0"},
    {"CurveWithNegativeCap",
     {"curve", "--max-stretch", "-0.5", "--csv", "{dir}/curve.csv"},
     kFailure,
     "--max-stretch must not be negative"},
    // The plug-in holds both settings in single precision.
    {"CurveCapBeyondSinglePrecision",
     {"curve", "--max-stretch", "1e300", "--csv", "{dir}/curve.csv"},
     kFailure,
     "--max-stretch must not be larger in magnitude than 3.4028234663852886e+38"},
    {"CurveAutoStretchBeyondSinglePrecision",
     {"curve", "--auto-stretch", "1e39", "--out", "{dir}/curve.png"},
     kFailure,
     "--auto-stretch must not be larger in magnitude than"},
    {"CurveCapNotANumber",
     {"curve", "--max-stretch", "nan", "--csv", "{dir}/curve.csv"},
     kFailure,
     "--max-stretch must be a finite number"},
    // Shorter than the shortest bone the plug-in binds.
    {"CurveBonesTooShort",
     {"curve", "--len0", "1e-300", "--len1", "1e-300", "--csv", "{dir}/curve.csv"},
     kFailure,
     "--len0 must be at least 1e-15"},
    {"CurveMiddleBoneTooShort",
     {"curve", "--len1", "9.99e-16", "--csv", "{dir}/curve.csv"},
     kFailure,
     "--len1 must be at least 1e-15"},
    {"UnknownCommand", {"bogus"}, kUsage, "unknown command \"bogus\""},
    {"UnknownOption", {"run", "{scene}", "--bogus"}, kUsage, "--bogus"},
    {"StepAndRate", {"run", "{scene}", "--step", "0.1", "--fps", "10", "--json", "{dir}/out.json"}, kUsage, "excludes"},
    {"ItemMissing", {"apply", "{scene}", "--save", "{dir}/saved.json"}, kUsage, "--item is required"},
    {"NumberIsText", {"curve", "--len0", "long", "--out", "{dir}/curve.png"}, kUsage, "--len0"},
    // An empty path is no path, not "not given".
    {"EmptyJsonPath", {"run", "{scene}", "--json", ""}, kUsage, "--json: the path is empty"},
    {"EmptySavePath",
     {"run", "{scene}", "--json", "{dir}/out.json", "--save", ""},
     kUsage,
     "--save: the path is empty"},
    {"EmptyScenePath", {"run", "", "--json", "{dir}/out.json"}, kUsage, "SCENE: the path is empty"},
    {"EmptyPluginPath",
     {"apply", "{scene}", "--item", "Shoulder", "--plugin", "", "--save", "{dir}/saved.json"},
     kUsage,
     "--plugin: the path is empty"},
    {"EmptyDemoFolder", {"demo", "--out", ""}, kUsage, "--out: the path is empty"},
    {"EmptyCurvePicture", {"curve", "--out", "", "--csv", "{dir}/curve.csv"}, kUsage, "--out: the path is empty"},
    {"EmptyCsvPath", {"curve", "--csv", ""}, kUsage, "--csv: the path is empty"},
    {"EmptyPanelPicture",
     {"options", "{scene}", "--item", "Shoulder", "ok", "--png", ""},
     kUsage,
     "--png: the path is empty"},
    {"EmptyScriptPath",
     {"options", "{scene}", "--item", "Shoulder", "--script", "", "ok"},
     kUsage,
     "--script: the path is empty"},
    {"EmptyPluginFile", {"info", ""}, kUsage, "PLUGIN: the path is empty"},
    {"ViewWithoutPage", {"view", "{scene}"}, kUsage, "--out is required"},
    {"EmptyViewPage", {"view", "{scene}", "--out", ""}, kUsage, "--out: the path is empty"},
    {"ViewPageInMissingFolder",
     {"view", "{scene}", "--out", "{dir}/missing/view.html"},
     kFailure,
     "cannot write {dir}/missing/view.html"},
    {"ViewOfAnEmptyRange",
     {"view", "{scene}", "--from", "2", "--to", "1", "--out", "{dir}/view.html"},
     kFailure,
     "the time range is empty"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadInputCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.name; }

std::string substitute(std::string text, const std::string& dir) {
    // The first entry spells out its type because the element type of the list is deduced from it;
    // the second then needs only braces.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"{dir}", dir}, {"{scene}", demoScenePath()}}) {
        // The search goes on behind the inserted text, so a path that itself held the placeholder
        // could not keep the loop running for ever. With "/tmp/x" for "{dir}" at position 0, it
        // resumes at 6.
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }
    return text;
}

// GoogleTest makes a new fixture object for each row, so no case sees the files of another.
class BadInputTest : public testing::TestWithParam<BadInputCase> {
protected:
    void SetUp() override {
        // The object is never closed, so parsing fails.
        writeFile(dir.file("broken.json"), "{ \"format\": \"quellomark-scene\", ");
        // This one is well-formed JSON: the refusal has to come from reading the item, and to
        // point at /items/0.
        writeFile(dir.file("invalid.json"),
                  R"({"format": "quellomark-scene", "version": 1, "items": [{"kind": "bone"}]})");
        // A scene with nothing wrong but the lack of a handler, so the run gets as far as looking
        // for one.
        writeFile(dir.file("no_handler.json"),
                  R"({"format": "quellomark-scene", "version": 1, "items": [{"kind": "object", "name": "Lone"}]})");
        // Serves as a plug-in that is text and, in DemoIntoAFile, as a file standing where a
        // parent folder is needed.
        writeFile(dir.file("not_a_plugin.txt"), "plain text\n");
        writeFile(dir.file("quellomark.p"), windowsDllHead());
        writeFile(dir.file("other.so"), otherElfHead());
        // Stands in for a scene and for an output file, and must exist for "{dir}/sub/../o.json"
        // to lead back to "{dir}/o.json".
        std::filesystem::create_directory(dir.file("sub"));
        // Has to stay last: an entry made after this would count as left behind.
        before = entriesOf(dir.path());
    }

    TempDir dir;
    std::vector<std::string> before;
};

TEST_P(BadInputTest, FailsWithOneLineAndLeavesNoFile) {
    const BadInputCase& c = GetParam();
    std::vector<std::string> args;
    for (const std::string& a : c.args)
        args.push_back(substitute(a, dir.path()));

    // Run inside the case's directory, so that relative outputs such as "o.json" would land where
    // the last check looks.
    const ProcessResult result = runQuellomark(args, dir.path());

    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_EQ(result.out, "");
    const std::string prefix = "quellomark: error: ";
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(result.err.rfind(prefix, 0), 0u) << result.err;
    // Stops here on empty output: size() - 1 would wrap to the value of npos, which is also what
    // find returns, and the next check would pass.
    ASSERT_FALSE(result.err.empty());
    // The first newline is also the last character: exactly one line, and a finished one.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "more than one line: " << result.err;
    EXPECT_NE(result.err.find(substitute(c.message, dir.path())), std::string::npos) << result.err;
    EXPECT_EQ(entriesOf(dir.path()), before) << "files were left behind";
}

INSTANTIATE_TEST_SUITE_P(Cli, BadInputTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<BadInputCase>& param) {
                             return std::string(param.param.name);
                         });

// The DOS stub's pointer to the Windows header comes from the file: any 32-bit value, none of
// which may wrap an offset on its way to the header's bytes.
TEST(MalformedWindowsHeader, EachIsRefusedAsNoPluginWithOneLine) {
    constexpr std::uint32_t kSize = 512;
    // Expected wherever no whole header lies at the offset. It breaks off before the host's own
    // library format, which depends on the platform.
    constexpr const char* kDosOnly = "it is a DOS program (MZ) without a Windows header; this host loads ";
    const struct {
        const char* label;
        // A header fits if its offset plus 24 is at most 512: 488 just does, 489 ends one byte
        // late. In 32 bits 0xFFFFFFE8 + 24 gives 0, which a careless bounds check would accept.
        std::uint32_t headerAt;
        const char* kind;
    } cases[] = {
        {"near the top of 32 bits", 0xFFFFFFF0u, kDosOnly},
        {"the largest offset", 0xFFFFFFFFu, kDosOnly},
        {"wrapping to 0 with the header's size", 0xFFFFFFE8u, kDosOnly},
        {"past the end", kSize, kDosOnly},
        {"one byte short of a whole header", kSize - 23, kDosOnly},
        {"exactly at the end minus the header", kSize - 24, "it is a Windows DLL (PE, x86, 32-bit); this host loads "},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string bytes = windowsDllHead();
        // Ties kSize, from which the offsets are computed, to the real length of the bytes.
        ASSERT_EQ(bytes.size(), kSize);
        // Writes the offset low byte first: 488, or 0x1E8, becomes E8 01 00 00.
        for (int i = 0; i < 4; ++i)
            bytes[0x3c + i] = static_cast<char>((c.headerAt >> (8 * i)) & 0xffu);
        // The header moved to where the pointer leads, as much of it as the file holds.
        if (c.headerAt < kSize) {
            // At 489 only 23 bytes fit. Without the limit, replace would lengthen the file and the
            // header would be whole after all.
            const std::size_t fits = std::min<std::size_t>(24, kSize - c.headerAt);
            // substr copies first, so overlapping ranges do no harm. The header at 0x40 stays in
            // place, so a reader that ignored the pointer would report a DLL and fail the other
            // cases.
            bytes.replace(c.headerAt, fits, bytes.substr(0x40, fits));
        }
        const std::string file = dir.file("module.p");
        writeFile(file, bytes);
        const ProcessResult result = runQuellomark({"info", file});
        EXPECT_EQ(result.exitCode, kFailure);
        EXPECT_EQ(result.out, "");
        // Compares the line from its start up to the host's format. Empty output fails here
        // already, so the newline check below needs no guard of its own.
        EXPECT_EQ(result.err.rfind(
                      "quellomark: error: cannot load plug-in \"" + file + "\": not a loadable library: " + c.kind, 0),
                  0u)
            << result.err;
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    }
}

}  // namespace
}  // namespace qm_cli_test
