// A plain text table: a header row and right-aligned columns as wide as their widest cell.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace qm_cli {

class TextTable {
public:
    explicit TextTable(std::vector<std::string> headers);
    void alignLeft(std::size_t column);            // columns are right-aligned otherwise
    void addRow(std::vector<std::string> cells);  // missing cells stay empty
    std::size_t rowCount() const { return rows_.size(); }
    std::string text() const;
    void print(std::FILE* out) const;

private:
    std::vector<std::string> headers_;
    std::vector<bool> left_;
    std::vector<std::vector<std::string>> rows_;
};

}  // namespace qm_cli
