/*
 * Builds a plain text table with widths counted in bytes: rows are kept as given, and each request
 * for the text measures the header and all rows again before laying them out.
 */
#include "cli/text_table.h"

#include <algorithm>
#include <utility>

namespace qm_cli {

namespace {

constexpr const char* kColumnGap = "  ";

}  // namespace

TextTable::TextTable(std::vector<std::string> headers)
    : headers_(std::move(headers)), left_(headers_.size(), false) {}

void TextTable::alignLeft(std::size_t column) {
    if (column < left_.size()) left_[column] = true;
}

void TextTable::addRow(std::vector<std::string> cells) {
    // text() reads one cell a column from each row, so short rows are filled with empty cells and
    // extra cells are dropped.
    cells.resize(headers_.size());
    rows_.push_back(std::move(cells));
}

std::string TextTable::text() const {
    std::vector<std::size_t> widths(headers_.size());
    for (std::size_t c = 0; c < headers_.size(); ++c) {
        widths[c] = headers_[c].size();
        for (const auto& row : rows_) widths[c] = std::max(widths[c], row[c].size());
    }
    std::string out;
    const auto appendRow = [&](const std::vector<std::string>& cells) {
        std::string line;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c > 0) line += kColumnGap;
            // Cannot wrap below zero, since widths[c] is the largest size in the column, this
            // cell's included.
            const std::size_t fill = widths[c] - cells[c].size();
            if (!left_[c]) line.append(fill, ' ');
            line += cells[c];
            if (left_[c] && c + 1 < cells.size()) line.append(fill, ' ');
        }
        // An empty last column would leave blanks at the line's end.
        line.erase(line.find_last_not_of(' ') + 1);
        out += line;
        out += '\n';
    };
    appendRow(headers_);
    for (const auto& row : rows_) appendRow(row);
    return out;
}

void TextTable::print(std::FILE* out) const {
    const std::string all = text();
    std::fwrite(all.data(), 1, all.size(), out);
}

}  // namespace qm_cli
