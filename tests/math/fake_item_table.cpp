/*
 * Answers parent and parameter queries from items held in memory, through a table of plain
 * functions. These carry no context argument, so the scene's constructor publishes its address in
 * a file-wide pointer, through which the parameter query logs codes, and its destructor clears it.
 * A handle is the address of a stored item, so a lookup is only a cast.
 */
#include "fake_item_table.h"

namespace qm::test {
namespace {

FakeItemScene* current = nullptr;

FakeItem* find(HostItem handle) { return reinterpret_cast<FakeItem*>(handle); }

HostItem HOST_CALL noItem(int32_t, HostItem) { return nullptr; }
HostItem HOST_CALL noNext(HostItem) { return nullptr; }
HostItem HOST_CALL noChild(HostItem) { return nullptr; }
HostItem HOST_CALL noNextChild(HostItem, HostItem) { return nullptr; }
int32_t HOST_CALL noType(HostItem) { return -1; }
const char* HOST_CALL noName(HostItem) { return nullptr; }
HostChanGroup HOST_CALL noGroup(HostItem) { return nullptr; }

HostItem HOST_CALL parentOf(HostItem handle) {
    FakeItem* item = find(handle);
    return item != nullptr ? item->parent : nullptr;
}

void HOST_CALL paramOf(HostItem handle, int32_t code, double, double out[3]) {
    // Logged before any lookup, so a query with a null handle or an unset code counts too.
    current->queriedCodes.push_back(code);
    FakeItem* item = find(handle);
    if (item == nullptr) {
        return;
    }
    const auto found = item->params.find(code);
    if (found != item->params.end()) {
        out[0] = found->second[0];
        out[1] = found->second[1];
        out[2] = found->second[2];
    }
}

}  // namespace

FakeItemScene::FakeItemScene()
    : table_{noItem, noNext, noChild, noNextChild, parentOf, noType, noName, paramOf, noGroup} {
    current = this;
}

FakeItemScene::~FakeItemScene() { current = nullptr; }

HostItem FakeItemScene::add(HostItem parent) {
    // Growing a deque at its end moves no element, so handles given out earlier stay valid.
    FakeItem& added = items_.emplace_back();
    added.parent = parent;
    added.params[HOST_PARAM_SCALING] = {1.0, 1.0, 1.0};
    return reinterpret_cast<HostItem>(&added);
}

FakeItem& FakeItemScene::item(HostItem handle) { return *find(handle); }

void FakeItemScene::set(HostItem handle, int32_t code, double a, double b, double c) {
    item(handle).params[code] = {a, b, c};
}

}  // namespace qm::test
