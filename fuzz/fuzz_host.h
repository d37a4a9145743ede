// The stand-in host with the plug-in's code linked in and offered as its two "Quellomark"
// servers, and the arm rig the fuzz targets apply the handler to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "standin/host.h"
#include "support/arm_rig.h"
#include "support/plugin_host.h"

namespace qm_fuzz {

inline constexpr const char* kServer = qm_test::kServerName;

// Offers the linked-in handler and interface servers on the host.
void registerPlugin(standin::Host& host);

using Arm = qm_test::ArmRig;

// The default rig of support/arm_rig.h (Arm > Shoulder (the root) > UpperArm > Forearm > Hand;
// Arm > HandCtrl), with Arm > ElbowCtrl added and the controller animated.
Arm buildArm(standin::Scene& scene);

// Stops the fuzzer with a message: a property that must hold did not.
[[noreturn]] void fail(const std::string& what);

// Reads the fuzz input front to back.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    std::size_t left() const { return size_ - at_; }
    std::uint8_t byte();  // 0 past the end
    std::uint16_t word();  // two bytes, little end first
    float number32();  // four raw bytes
    double number64();  // eight raw bytes
    std::string text(std::size_t n);  // up to n bytes, fewer at the end

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace qm_fuzz
