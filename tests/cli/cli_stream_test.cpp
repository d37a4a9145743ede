// The pieces `quellomark run` writes its output with while it evaluates: the table that prints as
// its rows come and the JSON document written a sample at a time.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/run/run_json.h"
#include "cli/text/text_table.h"

namespace qm_cli {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// What a StreamedTable prints, read back from a temporary file.
std::string streamedText(const std::vector<std::string>& headers, const Rows& rows, std::size_t settlingRows,
                         std::size_t leftColumn) {
    std::FILE* file = std::tmpfile();
    // ASSERT_NE needs a function that returns void, so the failure is recorded here and the early
    // return below keeps the null stream out of the table.
    EXPECT_NE(file, nullptr);
    if (file == nullptr) return {};
    StreamedTable table(headers, file, settlingRows);
    // Callers with no column to align left pass an index past the last one, such as 5 or 99 for a
    // table of two columns.
    table.alignLeft(leftColumn);
    for (const auto& row : rows)
        table.addRow(row);
    table.finish();
    table.finish();  // a second finish prints nothing more
    // The position after the last write is the length of the output, so it must be taken before
    // the rewind sets it back to 0. It counts bytes still in the stream's buffer too.
    std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
    // A stream that was just written needs a reposition before it may be read; rewind does this
    // and writes out the buffer.
    std::rewind(file);
    const std::size_t read = std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
    text.resize(read);
    return text;
}

// The reference for streamedText: the same headers, rows and alignment go through TextTable, which
// is asked for its text once every row is in and so can fit each column to its widest cell.
std::string heldText(const std::vector<std::string>& headers, const Rows& rows, std::size_t leftColumn) {
    TextTable table(headers);
    table.alignLeft(leftColumn);
    for (const auto& row : rows)
        table.addRow(row);
    return table.text();
}

// A row may have fewer cells than there are headers, and leftColumn may lie past the last column,
// which then leaves all of them right-aligned.
struct TableCase {
    const char* name;
    std::vector<std::string> headers;
    Rows rows;
    std::size_t leftColumn;
};

// GoogleTest finds this overload through the namespace of the type, so it must stay beside
// TableCase. Without it a failure would show the bytes of the struct.
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class CliStreamedTableTest : public testing::TestWithParam<TableCase> {};

TEST_P(CliStreamedTableTest, PrintsAsTheHeldTableWhenAllRowsSettleIt) {
    const TableCase& c = GetParam();
    const std::string expected = heldText(c.headers, c.rows, c.leftColumn);
    // The row count itself is the limit at which no row outgrows the settling rows; the second
    // call stays well below it. Both must take the widths from all the rows. With no rows the
    // limits are 0 and 5, and the headers still have to come out at the end.
    EXPECT_EQ(streamedText(c.headers, c.rows, c.rows.size(), c.leftColumn), expected);
    EXPECT_EQ(streamedText(c.headers, c.rows, c.rows.size() + 5, c.leftColumn), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliStreamedTableTest,
    testing::Values(
        TableCase{"NoRows", {"a", "bb"}, {}, 0},
        TableCase{"CellsWiderThanHeaders", {"t", "v"}, {{"0.0000", "-12.5"}, {"10.0000", "3"}}, 5},
        TableCase{"LeftColumnInTheMiddle", {"time", "item", "x"}, {{"1", "Shoulder", "2"}, {"22", "A", "333"}}, 1},
        TableCase{"EmptyLastColumnLeavesNoBlanks", {"x", "name"}, {{"1", ""}, {"2", "capped"}}, 1},
        TableCase{"MissingCellsStayEmpty", {"a", "b", "c"}, {{"1"}, {"2", "3", "4"}}, 2},
        TableCase{"EmptyCells", {"", ""}, {{"", ""}}, 0}),
    [](const testing::TestParamInfo<TableCase>& param) { return std::string(param.param.name); });

TEST(CliStreamedTable, AWiderCellAfterSettlingWidensItsColumnFromItsRowOn) {
    // With one settling row the second row fixes the widths at 1 and 5, the 5 coming from the
    // header "value". The 10 characters of "-1234.5678" then widen the column for rows 3 and 4,
    // while the lines already printed keep their width.
    const std::string text =
        streamedText({"n", "value"}, {{"1", "2.5"}, {"2", "0.5"}, {"3", "-1234.5678"}, {"4", "7"}}, 1, 99);
    EXPECT_EQ(text,
              "n  value\n"
              "1    2.5\n"
              "2    0.5\n"
              "3  -1234.5678\n"
              "4           7\n");
}

TEST(CliStreamedTable, HoldsBackRowsUntilItOutgrowsTheSettlingRows) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    StreamedTable table({"a"}, file, 2);
    table.addRow({"1"});
    table.addRow({"2"});
    EXPECT_EQ(std::ftell(file), 0);
    table.addRow({"3"});
    // The third row brings out the header and all three rows, 8 bytes, without a call to finish.
    EXPECT_EQ(std::ftell(file), static_cast<long>(std::string("a\n1\n2\n3\n").size()));
    std::fclose(file);
}

// A column of escaped names is shown as given; a raw control character there is still escaped,
// and the other columns escape theirs, backslashes too.
TEST(CliTextTable, EscapesEveryCellOnce) {
    TextTable table({"raw", "quoted"});
    table.alignLeft(0);
    table.alignLeft(1);
    // Column 1 comes with its escapes in place, so its backslashes must pass unchanged; doubling
    // them again would show a name that differs from the one in column 0.
    table.takeEscaped(1);
    table.addRow({"a\x1b\\b", "\"a\\x1b\\\\b\""});
    table.addRow({"c", "\"c\x07\""});
    // Widths count the escaped text: the four raw characters in column 0 become eight, so the
    // second column starts after ten.
    EXPECT_EQ(table.text(),
              "raw       quoted\n"
              "a\\x1b\\\\b  \"a\\x1b\\\\b\"\n"
              "c         \"c\\x07\"\n");
}

// The rows hold the numbers from 0 up, one character each, so that any extra width comes from
// expectWidth.
struct ExpectedWidthCase {
    const char* name;
    std::size_t rowCount;
    const char* text;
};

void PrintTo(const ExpectedWidthCase& c, std::ostream* os) { *os << c.name; }

class CliStreamedTableWidthTest : public testing::TestWithParam<ExpectedWidthCase> {};

// An expected width counts only for a table longer than its settling rows.
TEST_P(CliStreamedTableWidthTest, ExpectedWidthsCountOnlyForALongTable) {
    Rows rows;
    for (std::size_t i = 0; i < GetParam().rowCount; ++i)
        rows.push_back({std::to_string(i)});
    // The table settles after two rows. Two rows stay within that and print one character wide; a
    // third outgrows it, and header and rows are padded to the expected three.
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    StreamedTable table({"i"}, file, 2);
    table.expectWidth(0, 3);
    table.expectWidth(7, 10);  // no such column
    for (const auto& row : rows)
        table.addRow(row);
    table.finish();
    std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);
    EXPECT_EQ(text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cli, CliStreamedTableWidthTest,
                         testing::Values(ExpectedWidthCase{"Short", 2, "i\n0\n1\n"},
                                         ExpectedWidthCase{"Long", 3, "  i\n  0\n  1\n  2\n"}),
                         [](const testing::TestParamInfo<ExpectedWidthCase>& param) {
                             return std::string(param.param.name);
                         });

// The record and samples of a run, without evaluating anything.
struct JsonCase {
    const char* name;
    std::vector<std::string> items;  // one instance each
    std::vector<std::string> tracked;  // names as given
    std::size_t sampleCount;
};

// The values are chosen to be hard to print exactly: 0.1 times 3 is not the double nearest 0.3, -v
// / 3.0 is a negative zero when v is 0, and 1e-300, 1e17 and the smallest denormal reach far out
// in the range.
RunRecord recordOf(const JsonCase& c) {
    RunRecord record;
    record.fps = 24.0;
    for (std::size_t k = 0; k < c.items.size(); ++k) {
        HandlerInstance instance;
        instance.itemName = c.items[k];
        // The index alternates between 0 and 1 whatever the item, so "A", "B", "A", "C" gives two
        // instances with the same name and index. The document must keep both.
        instance.indexOnItem = static_cast<int>(k % 2);
        record.instances.push_back(instance);
    }
    record.trackedNames = c.tracked;
    for (std::size_t s = 0; s < c.sampleCount; ++s) {
        TimeSample sample;
        sample.time = static_cast<double>(s) / 24.0 - 0.5;
        // Which keys are missing shifts with the sample and the instance: for s = 0 and k = 0
        // channels 0 and 3 stay unset, for k = 1 channel 2 does.
        for (std::size_t k = 0; k < c.items.size(); ++k) {
            InstanceSample is;
            const double v = static_cast<double>(s * 7 + k) * 0.1;
            is.rotation = {v, -v / 3.0, s % 2 == 0 ? 0.0 : 1e-300};
            // Some keys missing, as for an instance whose rig is not bound.
            for (std::size_t i = 0; i < kOutputChannelCount; ++i)
                if ((s + k + i) % 3 != 0)
                    is.keys[i] = v * static_cast<double>(i + 1) + 1e17 * static_cast<double>(i == 3);
            sample.instances.push_back(is);
        }
        for (std::size_t t = 0; t < c.tracked.size(); ++t)
            sample.tracked.push_back({1.0 / 3.0, -static_cast<double>(t), std::numeric_limits<double>::denorm_min()});
        record.samples.push_back(sample);
    }
    return record;
}

// The document built whole and dumped in one go. It is built as run_json.cpp builds it, so the
// tests below show that the pieces add up to the whole, not that the whole is right: the checked-in
// document of CliGoldenRun (cli_run_test.cpp) is the one held against docs/run-json.md.
std::string wholeDocument(const RunRecord& record) {
    using Json = nlohmann::ordered_json;
    // Starting from an explicit array makes a run without samples give [] where a default value
    // would give null; the same holds for the objects below. The ordered type keeps keys as
    // inserted, so the comparison covers field order too.
    Json samples = Json::array();
    for (const TimeSample& sample : record.samples) {
        Json instances = Json::array();
        // Samples refer to instances and tracked names by position, so sample.instances and
        // sample.tracked must be as long as the lists in the record, as recordOf makes them.
        for (std::size_t k = 0; k < record.instances.size(); ++k) {
            const InstanceSample& s = sample.instances[k];
            Json keys = Json::object();
            for (std::size_t i = 0; i < kOutputChannelCount; ++i)
                keys[solverChannelName(static_cast<SolverChannel>(i))] = s.keys[i] ? Json(*s.keys[i]) : Json(nullptr);
            instances.push_back(
                Json{{"item", record.instances[k].itemName},
                     {"index", record.instances[k].indexOnItem},
                     {"rotation", {{"heading", s.rotation.x}, {"pitch", s.rotation.y}, {"bank", s.rotation.z}}},
                     {"keys", keys}});
        }
        Json tracked = Json::object();
        for (std::size_t t = 0; t < record.trackedNames.size(); ++t) {
            const standin::Vec3& p = sample.tracked[t];
            tracked[record.trackedNames[t]] = Json::array({p.x, p.y, p.z});
        }
        samples.push_back(Json{{"time", sample.time}, {"instances", instances}, {"tracked", tracked}});
    }
    const Json document{
        {"format", kRunJsonFormat}, {"version", kRunJsonVersion}, {"fps", record.fps}, {"samples", samples}};
    // The replace handler puts U+FFFD in place of bytes that are not UTF-8; the default handler
    // would throw on the names of the last case.
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

void PrintTo(const JsonCase& c, std::ostream* os) { *os << c.name; }

class CliRunJsonTest : public testing::TestWithParam<JsonCase> {};

TEST_P(CliRunJsonTest, IsTheWholeDocumentByteForByte) {
    const RunRecord record = recordOf(GetParam());
    EXPECT_EQ(runJson(record), wholeDocument(record));
}

TEST_P(CliRunJsonTest, TakenInPiecesAddsUpToTheWholeDocument) {
    const RunRecord record = recordOf(GetParam());
    RunJsonWriter writer(record);
    // The writer has text before the first sample is added, so the opening must be taken here,
    // ahead of the loop.
    std::string pieces = writer.text();
    // The buffer is emptied after each piece is taken; otherwise the next piece would repeat the
    // text before it.
    writer.text().clear();
    for (const TimeSample& sample : record.samples) {
        writer.add(sample);
        pieces += writer.text();
        writer.text().clear();
    }
    // The end of the document is written by finish, so the last piece is taken after it. Without
    // samples it follows the opening directly.
    writer.finish();
    pieces += writer.text();
    EXPECT_EQ(pieces, wholeDocument(record));
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliRunJsonTest,
    testing::Values(JsonCase{"NoSamples", {"Shoulder"}, {}, 0}, JsonCase{"OneSample", {"Shoulder"}, {"Hand"}, 1},
                    JsonCase{"ManyInstancesAndTracked", {"A", "B", "A", "C"}, {"Hand", "HandCtrl", "Shoulder"}, 9},
                    JsonCase{"NoTracked", {"Shoulder", "Hip"}, {}, 4},
                    // Line breaks and brackets in names must not upset the layout.
                    JsonCase{"NamesThatNeedEscapes", {"line\nbreak", "quote\"[x]", "tab\there"}, {"{ctrl}\n"}, 3},
                    JsonCase{"NamesThatAreNotUtf8", {"bad\xff\xfe"}, {"\xc3"}, 2}),
    [](const testing::TestParamInfo<JsonCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace qm_cli
