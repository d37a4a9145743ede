// A panel left open by a non-blocking open has no player walking it: destroy releases it at once.
#include <gtest/gtest.h>

#include "host/panel_services.h"
#include "standin/host.h"
#include "standin/panels/panel_system.h"

namespace {

TEST(StandinPanelRelease, DestroyReleasesAPanelLeftOpen) {
    standin::Host host;
    standin::PanelSystem panels;
    panels.install(host);
    host.makeCurrent();
    const HostPanelFuncs* services = standin::PanelSystem::panelServices();
    struct Case {
        const char* what;
        std::int32_t openFlags;  // -1: never opened
    };
    for (const Case c :
         {Case{"never opened", -1}, Case{"left open", 0}, Case{"opened modally", HOST_PANEL_OPEN_BLOCKING}}) {
        const HostPanel panel = services->create("P", services);
        ASSERT_NE(panel, nullptr) << c.what;
        if (c.openFlags >= 0) services->open(panel, c.openFlags);
        EXPECT_EQ(panels.livePanels().size(), 1u) << c.what;
        services->destroy(panel);
        EXPECT_TRUE(panels.livePanels().empty()) << c.what;
    }
}

}  // namespace
