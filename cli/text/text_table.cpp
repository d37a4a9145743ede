/*
 * Lays out plain text tables, measured in terminal columns, either whole or row by row as the rows
 * come. Cells are brought to the number of columns and escaped before they are measured, so that
 * the widths fit the text that is printed. One table keeps its rows and works its widths out each
 * time its text is asked for; the other holds rows back until its widths are settled, then prints
 * each row as it arrives. Both end in the same row builder, which also serves rows made apart from
 * the table with a settled layout.
 */
#include "cli/text/text_table.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "cli/text/name_text.h"

namespace qm_cli {

namespace {

constexpr std::size_t kColumnGap = 2;  // blanks between columns

bool isPlainAscii(const std::string& text) {
    for (const char c : text) {
        // Bytes of UTF-8 sequences fail whether char is signed (they are negative, below 0x20) or
        // unsigned (above 0x7e). A backslash fails because escaping doubles it.
        if (c < 0x20 || c > 0x7e || c == '\\') return false;
    }
    return true;
}

// Numbers, the most of a table, go through untouched.
std::size_t cellWidth(const std::string& cell) { return isPlainAscii(cell) ? cell.size() : displayWidth(cell); }

// Control characters in a cell would move the cursor or split the row.
void escapeCells(std::vector<std::string>& cells) {
    for (std::string& cell : cells) {
        if (!isPlainAscii(cell)) cell = escapedName(cell);
    }
}

// Escaping changes text without control characters only by doubling its backslashes.
bool holdsControls(const std::string& text) {
    std::string doubled;
    for (const char c : text)
        doubled += c == '\\' ? std::string_view("\\\\") : std::string_view(&c, 1);
    return escapedName(text) != doubled;
}

void escapeCells(std::vector<std::string>& cells, const std::vector<bool>& escaped) {
    for (std::size_t c = 0; c < cells.size(); ++c) {
        std::string& cell = cells[c];
        // A cell that came escaped must not be escaped again, or its backslashes would double a
        // second time; a control character left in it outweighs that.
        if (!isPlainAscii(cell) && (!escaped[c] || holdsControls(cell))) cell = escapedName(cell);
    }
}

// Widths only grow here. The cells must be at least as many as the widths, which the resize in
// both addRow methods ensures.
void widen(std::vector<std::size_t>& widths, const std::vector<std::string>& cells) {
    for (std::size_t c = 0; c < widths.size(); ++c)
        widths[c] = std::max(widths[c], cellWidth(cells[c]));
}

// The row's text, widthOf(c) the width of cell c.
template <typename WidthOf>
void appendRow(std::string& out, const std::vector<std::string>& cells, const WidthOf& widthOf,
               const std::vector<std::size_t>& widths, const std::vector<bool>& left) {
    // Where this row begins, so that the trimming below cannot reach into rows already in out.
    const std::size_t start = out.size();
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (c > 0) out.append(kColumnGap, ' ');
        const std::size_t width = widthOf(c);
        // With widths 5 and 3, the right-aligned cells "ab" and "7" get fills of 3 and 2. The
        // comparison keeps the unsigned subtraction from wrapping.
        const std::size_t fill = widths[c] > width ? widths[c] - width : 0;
        if (!left[c]) out.append(fill, ' ');
        out += cells[c];
        if (left[c] && c + 1 < cells.size()) out.append(fill, ' ');
    }
    // An empty last column would leave blanks at the line's end.
    const std::size_t end = out.find_last_not_of(' ');
    // In a blank row the last non-blank is the newline of the row before (end < start) or does not
    // exist (npos); both cut back to start.
    out.erase(end == std::string::npos || end < start ? start : end + 1);
    out += '\n';
}

void appendRow(std::string& out, const std::vector<std::string>& cells, const std::vector<std::size_t>& widths,
               const std::vector<bool>& left) {
    appendRow(
        out, cells, [&](std::size_t c) { return cellWidth(cells[c]); }, widths, left);
}

}  // namespace

bool appendRowWithin(std::string& out, std::vector<std::string>& cells, const TableLayout& layout) {
    cells.resize(layout.widths.size());
    // Rows are short: their cells' widths fit on the stack.
    constexpr std::size_t kOnStack = 32;
    std::size_t onStack[kOnStack];
    std::vector<std::size_t> onHeap;
    std::size_t* cellWidths = onStack;
    if (cells.size() > kOnStack) {
        onHeap.resize(cells.size());
        cellWidths = onHeap.data();
    }
    // Escaped as addRow escapes them, and measured, in one look at each cell.
    for (std::size_t c = 0; c < cells.size(); ++c) {
        std::string& cell = cells[c];
        if (isPlainAscii(cell)) {
            cellWidths[c] = cell.size();
        } else {
            cell = escapedName(cell);
            cellWidths[c] = displayWidth(cell);
        }
        // Leaves before anything is appended, which is what keeps out unchanged on false.
        if (cellWidths[c] > layout.widths[c]) return false;
    }
    appendRow(
        out, cells, [cellWidths](std::size_t c) { return cellWidths[c]; }, layout.widths, layout.left);
    return true;
}

TextTable::TextTable(std::vector<std::string> headers)
    : headers_(std::move(headers)), left_(headers_.size(), false), escaped_(headers_.size(), false) {
    escapeCells(headers_);
}

void TextTable::alignLeft(std::size_t column) {
    if (column < left_.size()) left_[column] = true;
}

void TextTable::takeEscaped(std::size_t column) {
    if (column < escaped_.size()) escaped_[column] = true;
}

void TextTable::addRow(std::vector<std::string> cells) {
    // Extra cells are dropped as well, so each stored row has exactly one cell a column, as widen
    // and appendRow index them.
    cells.resize(headers_.size());
    escapeCells(cells, escaped_);
    rows_.push_back(std::move(cells));
}

std::string TextTable::text() const {
    std::vector<std::size_t> widths(headers_.size(), 0);
    widen(widths, headers_);
    for (const auto& row : rows_)
        widen(widths, row);
    std::string out;
    appendRow(out, headers_, widths, left_);
    for (const auto& row : rows_)
        appendRow(out, row, widths, left_);
    return out;
}

void TextTable::print(std::FILE* out) const {
    const std::string all = text();
    std::fwrite(all.data(), 1, all.size(), out);
}

StreamedTable::StreamedTable(std::vector<std::string> headers, std::FILE* out, std::size_t settlingRows)
    : headers_(std::move(headers)),
      layout_{{}, std::vector<bool>(headers_.size(), false)},
      expected_(headers_.size(), 0),
      out_(out),
      settlingRows_(settlingRows) {
    escapeCells(headers_);
}

void StreamedTable::alignLeft(std::size_t column) {
    if (column < layout_.left.size()) layout_.left[column] = true;
}

void StreamedTable::expectWidth(std::size_t column, std::size_t width) {
    if (column < expected_.size()) expected_[column] = std::max(expected_[column], width);
}

void StreamedTable::addRow(std::vector<std::string> cells) {
    cells.resize(headers_.size());
    escapeCells(cells);
    if (!settled_) {
        // With settlingRows 2, the third row settles the table and is printed along with the two
        // before it.
        heldRows_.push_back(std::move(cells));
        // One row more than the settling rows shows the table outgrows them.
        if (heldRows_.size() > settlingRows_) settle(true);
        return;
    }
    // Widened before printing, so this row fits its columns; rows already printed keep the
    // narrower layout.
    widen(layout_.widths, cells);
    printRow(cells);
}

void StreamedTable::finish() {
    // A table without rows still prints its header here, and a second call does nothing.
    if (!settled_) settle(false);
}

void StreamedTable::settle(bool outgrown) {
    settled_ = true;
    // Expected widths count only for a table that outgrew its settling rows; a short one starts
    // from zero, to come out as TextTable prints it.
    layout_.widths = outgrown ? expected_ : std::vector<std::size_t>(headers_.size(), 0);
    widen(layout_.widths, headers_);
    for (const auto& row : heldRows_)
        widen(layout_.widths, row);
    printRow(headers_);
    for (const auto& row : heldRows_)
        printRow(row);
    heldRows_.clear();
    heldRows_.shrink_to_fit();
}

void StreamedTable::printRow(const std::vector<std::string>& cells) {
    // The buffer is a member so that its capacity is reused from row to row.
    line_.clear();
    appendRow(line_, cells, layout_.widths, layout_.left);
    std::fwrite(line_.data(), 1, line_.size(), out_);
}

void StreamedTable::printMade(std::string_view rows) { std::fwrite(rows.data(), 1, rows.size(), out_); }

}  // namespace qm_cli
