// A plain text table: a header row and right-aligned columns as wide as their widest cell, in
// the columns the cells take on a terminal (any UTF-8), with control characters escaped.
#pragma once

#include <cstdio>
#include <string>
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

private:
    void settle(bool outgrown);
    void printRow(const std::vector<std::string>& cells);

    std::vector<std::string> headers_;
    std::vector<bool> left_;
    std::vector<std::size_t> expected_;
    std::FILE* out_;
    std::size_t settlingRows_;
    std::vector<std::vector<std::string>> heldRows_;
    bool settled_ = false;
    std::vector<std::size_t> widths_;
    std::string line_;
};

}  // namespace qm_cli
