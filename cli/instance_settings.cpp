#include "cli/instance_settings.h"

#include "cli/command_error.h"

namespace qm_cli {

namespace {

using Kind = standin::StreamValue::Kind;

constexpr std::size_t kBlockSize = 7;
constexpr Kind kBlockLayout[kBlockSize] = {Kind::Text,     Kind::Text,     Kind::Float,   Kind::Float,
                                           Kind::Envelope, Kind::Envelope, Kind::Envelope};

bool saveBlock(standin::Host& host, standin::InstanceId id, standin::DataStream& block) {
    std::string error;
    if (!host.saveInstanceData(id, block, error)) return false;
    if (block.size() != kBlockSize) return false;
    for (std::size_t i = 0; i < kBlockSize; ++i) {
        if (block[i].kind != kBlockLayout[i]) return false;
    }
    return true;
}

}  // namespace

std::optional<InstanceSettings> readInstanceSettings(standin::Host& host, standin::InstanceId id) {
    standin::DataStream block;
    if (!saveBlock(host, id, block)) return std::nullopt;
    InstanceSettings settings;
    settings.controllerName = block[0].text;
    settings.endName = block[1].text;
    settings.autoStretch = block[2].number;
    settings.maxStretch = block[3].number;
    return settings;
}

void writeStretchSettings(standin::Host& host, standin::InstanceId id, double autoStretch,
                          double maxStretch) {
    standin::DataStream block;
    if (!saveBlock(host, id, block))
        throw CommandError("the handler instance's data block cannot be read");
    block[2] = standin::StreamValue::makeFloat(static_cast<float>(autoStretch));
    block[3] = standin::StreamValue::makeFloat(static_cast<float>(maxStretch));
    std::string error;
    if (!host.loadInstanceData(id, block, error))
        throw CommandError("the handler instance refused its settings: " + error);
}

}  // namespace qm_cli
