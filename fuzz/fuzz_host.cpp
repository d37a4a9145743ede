/*
 * Prepares a host and a scene for fuzzing and turns raw input bytes into typed values. Bytes reads
 * forward through one buffer, its methods sharing the position, and the numeric reads go on with
 * zeros past the end, so input of any length yields a value; text returns a shorter string
 * instead. A broken property ends in fail, which aborts the process so that the fuzzer sees a
 * crash.
 */
#include "fuzz_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/interface_record.h"
#include "host/motion_handler.h"
#include "module/module_entries.h"

namespace qm_fuzz {

void registerPlugin(standin::Host& host) {
    host.registerServer(HOST_MOTION_HANDLER_CLASS, kServer, qm::activateHandler);
    host.registerServer(HOST_MOTION_INTERFACE_CLASS, kServer, qm::activateInterface);
}

Arm buildArm(standin::Scene& scene) {
    using standin::ItemKind;
    using standin::Param;
    const Arm arm = qm_test::buildArm(scene);
    scene.createItem(ItemKind::Object, "ElbowCtrl", arm.top);
    scene.setParam(arm.controller, Param::Position, standin::Vec3{3.0, 1.5, 2.0}, 0.0);
    scene.setParam(arm.controller, Param::Position, standin::Vec3{-2.0, 2.5, 7.5}, 1.0);
    return arm;
}

void fail(const std::string& what) {
    std::fprintf(stderr, "property failed: %s\n", what.c_str());
    std::abort();
}

std::uint8_t Bytes::byte() { return at_ < size_ ? data_[at_++] : 0; }

std::uint16_t Bytes::word() {
    // Read in its own statement, because the operands of | have no fixed order: the bytes 34 12
    // must give 0x1234.
    const std::uint16_t low = byte();
    return static_cast<std::uint16_t>(low | (byte() << 8));
}

float Bytes::number32() {
    // Braced initialisers are evaluated left to right, so the bytes keep their input order. Any
    // bit pattern can result, NaN and infinities included.
    std::uint8_t raw[4] = {byte(), byte(), byte(), byte()};
    float value;
    std::memcpy(&value, raw, sizeof value);
    return value;
}

double Bytes::number64() {
    std::uint8_t raw[8];
    for (std::uint8_t& b : raw)
        b = byte();
    double value;
    std::memcpy(&value, raw, sizeof value);
    return value;
}

std::string Bytes::text(std::size_t n) {
    const std::size_t take = n < left() ? n : left();
    std::string out(reinterpret_cast<const char*>(data_ + at_), take);
    at_ += take;
    return out;
}

}  // namespace qm_fuzz
