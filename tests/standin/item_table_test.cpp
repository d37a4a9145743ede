// The per-item table of the evaluation states, flat (the host's) and in pages (a lane's): the
// same answers either way, and a paged one holds only the pages of the items written.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "standin/item_table.h"

namespace {

using standin::ItemId;
using Table = standin::ItemTable<std::uint64_t>;

struct Layout {
    const char* name;
    bool paged;
};

// The values the table holds that are not 0, in its order.
std::vector<std::pair<ItemId, std::uint64_t>> written(const Table& table) {
    std::vector<std::pair<ItemId, std::uint64_t>> values;
    table.forEach([&](ItemId item, std::uint64_t value) {
        if (value != 0) values.emplace_back(item, value);
    });
    return values;
}

TEST(ItemTable, FlatAndPagedAnswerAlike) {
    // Both sides of a page's edge, an item far beyond, and one written twice.
    const std::vector<std::pair<ItemId, std::uint64_t>> writes{{63, 1}, {64, 2}, {1000000, 3}, {0, 4}, {64, 5}};
    const std::vector<std::pair<ItemId, std::uint64_t>> expected{{0, 4}, {63, 1}, {64, 5}, {1000000, 3}};
    for (const Layout layout : {Layout{"flat", false}, Layout{"paged", true}}) {
        SCOPED_TRACE(layout.name);
        Table table;
        if (layout.paged) table.usePages();
        EXPECT_EQ(table.find(0), nullptr);
        EXPECT_EQ(table.find(5000), nullptr);
        for (const auto& [item, value] : writes)
            table.at(item) = value;
        for (const auto& [item, value] : expected) {
            ASSERT_NE(table.find(item), nullptr) << item;
            EXPECT_EQ(*table.find(item), value) << item;
        }
        // An item never written but reached: 0 in the flat table, and in a page that was made.
        for (const ItemId item : {ItemId{1}, ItemId{65}}) {
            ASSERT_NE(table.find(item), nullptr) << item;
            EXPECT_EQ(*table.find(item), 0u) << item;
        }
        EXPECT_EQ(written(table), expected);
    }
}

TEST(ItemTable, PagesAreMadeOnlyForItemsWritten) {
    Table table;
    table.usePages();
    table.at(1000000) = 7;
    // Only the page of item 1,000,000 is held: the items of other pages are none, and the walk
    // over the table sees that page's items alone.
    EXPECT_EQ(table.find(0), nullptr);
    EXPECT_EQ(table.find(999999 - Table::kPageItems), nullptr);
    std::size_t seen = 0;
    table.forEach([&](ItemId item, std::uint64_t) {
        EXPECT_EQ(item / Table::kPageItems, 1000000u / Table::kPageItems);
        ++seen;
    });
    EXPECT_EQ(seen, Table::kPageItems);
}

}  // namespace
