// A plain text table: a header row and right-aligned columns as wide as their widest cell, in
// the columns the cells take on a terminal (any UTF-8), with control characters escaped.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace qm_cli {

class TextTable {
public:
    explicit TextTable(std::vector<std::string> headers);
    void alignLeft(std::size_t column);  // columns are right-aligned otherwise
    // The column's cells come escaped already (quotedName, escapedName) and are shown as given;
    // only one that still holds a control character is escaped.
    void takeEscaped(std::size_t column);
    void addRow(std::vector<std::string> cells);  // missing cells stay empty
    std::size_t rowCount() const { return rows_.size(); }
    std::string text() const;
    void print(std::FILE* out) const;

private:
    std::vector<std::string> headers_;
    std::vector<bool> left_;
    std::vector<bool> escaped_;
    std::vector<std::vector<std::string>> rows_;
};

// The columns' widths (in terminal columns) and sides that a settled StreamedTable prints its rows
// with.
struct TableLayout {
    std::vector<std::size_t> widths;
    std::vector<bool> left;
};

// Appends the row as a StreamedTable of that layout prints it, when none of its cells is wider than
// its column; false, with `out` as it was, when one is. The cells are taken as addRow takes them,
// and are left resized to the columns and escaped.
bool appendRowWithin(std::string& out, std::vector<std::string>& cells, const TableLayout& layout);

// A table printed while its rows come, for tables too long to hold. The first rows are held back
// until there are more than `settlingRows` of them (or the table ends) and set the column widths;
// a later cell wider than its column widens the column from its row on. A table of no more than
// `settlingRows` rows prints exactly as TextTable prints it.
class StreamedTable {
public:
    StreamedTable(std::vector<std::string> headers, std::FILE* out, std::size_t settlingRows);
    void alignLeft(std::size_t column);
    // The column's least width (in terminal columns) should the table outgrow its settling rows:
    // for columns whose widest cell is known beforehand (the times of a run), so that they need
    // not widen later.
    void expectWidth(std::size_t column, std::size_t width);
    void addRow(std::vector<std::string> cells);  // missing cells stay empty
    void finish();  // prints what is held back

    // The layout of the rows from here on, once the held rows are printed; none before. Rows made
    // with it by appendRowWithin (on other threads, say) go out through printMade, as long as the
    // layout stays the same: a row that addRow widens the table by changes it.
    const TableLayout* layout() const { return settled_ ? &layout_ : nullptr; }
    void printMade(std::string_view rows);

private:
    void settle(bool outgrown);
    void printRow(const std::vector<std::string>& cells);

    std::vector<std::string> headers_;
    TableLayout layout_;  // its sides from the start, its widths once settled
    std::vector<std::size_t> expected_;
    std::FILE* out_;
    std::size_t settlingRows_;
    std::vector<std::vector<std::string>> heldRows_;
    bool settled_ = false;
    std::string line_;
};

}  // namespace qm_cli
