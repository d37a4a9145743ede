// The motion handler entries of the plug-in file, activated into records of our own, so that
// the evaluation entry can be called directly with a motion access record, as the host calls it.
#pragma once

#include <memory>
#include <string>

#include "host/motion_handler.h"
#include "standin/plugin_loader.h"
#include "support/plugin_host.h"

namespace qm_test {

class PluginHandler {
public:
    // Opens the file and activates its handler with the lookup (the stand-in host's when none):
    // the services the plug-in keeps are those the lookup gives now.
    bool open(const std::string& path, std::string& error, HostGlobalFunc lookup = nullptr);
    // The same for the plug-in file of this build (builtPluginPath).
    bool openBuilt(std::string& error, HostGlobalFunc lookup = nullptr) {
        return open(builtPluginPath(), error, lookup);
    }
    const HostMotionHandler& handler() const { return handler_; }
    void evaluate(HostInstance instance, const HostMotionAccess& access) const { handler_.evaluate(instance, &access); }

private:
    std::unique_ptr<standin::PluginFile> file_;
    HostInstanceFuncs inst_{};
    HostItemFuncs item_{};
    HostMotionHandler handler_{};
};

}  // namespace qm_test
