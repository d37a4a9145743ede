// A tiny item service for the transform tests: items with parameters and parents, nothing else.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "host/item_info.h"

namespace qm::test {

struct FakeItem {
    std::map<int32_t, std::array<double, 3>> params;  // a missing code leaves the output alone
    HostItem parent = nullptr;
};

// The table answers for the scene made current by the constructor; one scene at a time.
class FakeItemScene {
public:
    FakeItemScene();
    ~FakeItemScene();
    FakeItemScene(const FakeItemScene&) = delete;
    FakeItemScene& operator=(const FakeItemScene&) = delete;

    HostItem add(HostItem parent = nullptr);
    FakeItem& item(HostItem handle);
    void set(HostItem handle, int32_t code, double a, double b, double c);

    const HostItemInfo* table() const { return &table_; }
    // Parameter codes asked for, in order.
    std::vector<int32_t> queriedCodes;

private:
    HostItemInfo table_;
    std::deque<FakeItem> items_;
};

}  // namespace qm::test
