/*
 * Opens a plug-in file and activates its motion handler into records this object owns, so that
 * tests can reach the evaluation entry without a host applying the handler.
 */
#include "support/plugin_handler.h"

#include "standin/host.h"

namespace qm_test {

bool PluginHandler::open(const std::string& path, std::string& error, HostGlobalFunc lookup) {
    file_ = standin::PluginFile::open(path, error);
    if (!file_) return false;
    handler_ = HostMotionHandler{};
    handler_.inst = &inst_;
    handler_.item = &item_;
    const int result = file_->activate(HOST_MOTION_HANDLER_CLASS, kServerName,
                                       lookup ? lookup : standin::Host::lookupFunction(), &handler_);
    // A zero result is not enough: evaluate() calls through this pointer without checking it.
    if (result != 0 || handler_.evaluate == nullptr) {
        error = "the handler's activation returned " + std::to_string(result);
        return false;
    }
    return true;
}

}  // namespace qm_test
