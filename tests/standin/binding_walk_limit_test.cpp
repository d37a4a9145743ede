// A scene file whose plug-in instances would each walk a scene of many items is refused before any
// instance is made: instances x items may be at most kMaxBindingWalk.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "fake_handler.h"
#include "host/motion_handler.h"
#include "standin/host.h"

namespace {

long creations() {
    return std::count_if(fake::calls.begin(), fake::calls.end(),
                         [](const std::string& call) { return call.starts_with("create"); });
}

// `items` objects named alike, the first carrying `handlers` instances of the fake server.
std::string sceneOf(std::uint64_t items, std::uint64_t handlers) {
    std::string text = R"({"format": "quellomark-scene", "version": 2, "items": [{"kind": "object", "name": "r", )"
                       R"("handlers": [)";
    for (std::uint64_t h = 0; h < handlers; ++h) {
        if (h > 0) text += ',';
        text += R"({"class": "ItemMotionHandler", "server": "Fake", "data": []})";
    }
    text += "]}";
    for (std::uint64_t i = 1; i < items; ++i)
        text += R"(,{"kind":"object","name":"a"})";
    text += "]}";
    return text;
}

TEST(StandinBindingWalkLimit, InstancesTimesItemsUpToTheLimitLoadAndPastItAreRefused) {
    static_assert(standin::kMaxBindingWalk == std::uint64_t{1} << 30);
    struct Case {
        const char* what;
        std::uint64_t items, handlers;
        bool loads;
    };
    const Case cases[] = {
        {"2^15 instances on 2^15 items: the limit", 32768, 32768, true},
        {"one item more", 32769, 32768, false},
        {"one instance more", 32768, 32769, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        fake::calls.clear();
        standin::Host host;
        host.registerServer(HOST_MOTION_HANDLER_CLASS, "Fake", fake::activateHandler);
        const standin::ItemId kept = host.scene().createItem(standin::ItemKind::Object, "Kept");
        std::string error;
        const bool loaded = host.loadSceneText(sceneOf(k.items, k.handlers), error);
        EXPECT_EQ(loaded, k.loads) << error;
        if (k.loads) {
            EXPECT_EQ(host.scene().itemCount(), k.items);
            EXPECT_EQ(creations(), static_cast<long>(k.handlers));
            continue;
        }
        const std::string walk = std::to_string(k.items * k.handlers);
        EXPECT_EQ(error, "/items: " + std::to_string(k.handlers) + " plug-in instances in a scene of " +
                             std::to_string(k.items) + " items would walk " + walk +
                             " items to find what they name, more than the 1073741824 a scene may ask for");
        // Nothing was made, and the scene is the one before.
        EXPECT_EQ(creations(), 0);
        EXPECT_EQ(host.scene().itemCount(), 1u);
        EXPECT_TRUE(host.scene().contains(kept));
    }
}

}  // namespace
