/*
 * Reads and changes a handler instance's settings through the data block that the host saves from
 * it and loads back into it. Both public functions go through saveBlock, which accepts a block
 * only when its size and the kind of each value match qm::instanceBlockLayout, so the fixed
 * indices 0 to 3 can be used afterwards.
 */
#include "cli/instance_settings.h"

#include "cli/command_error.h"
#include "record/product_names.h"

namespace qm_cli {

namespace {

using Kind = standin::StreamValue::Kind;

constexpr std::size_t kBlockSize = qm::instanceBlockLayout.size();

// Envelope leaves the switch for the last return, so the function has a result on every path.
constexpr Kind streamKind(qm::BlockValueKind kind) {
    switch (kind) {
        case qm::BlockValueKind::text:
            return Kind::Text;
        case qm::BlockValueKind::singleFloat:
            return Kind::Float;
        case qm::BlockValueKind::envelope:
            break;
    }
    return Kind::Envelope;
}

bool saveBlock(standin::Host& host, standin::InstanceId id, standin::DataStream& block) {
    std::string error;
    if (!host.saveInstanceData(id, block, error)) return false;
    if (block.size() != kBlockSize) return false;
    for (std::size_t i = 0; i < kBlockSize; ++i) {
        if (block[i].kind != streamKind(qm::instanceBlockLayout[i])) return false;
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

void writeStretchSettings(standin::Host& host, standin::InstanceId id, double autoStretch, double maxStretch) {
    standin::DataStream block;
    if (!saveBlock(host, id, block)) throw CommandError("the handler instance's data block cannot be read");
    // Only the two floats are replaced; the names and envelopes go back as just saved. The cast
    // rounds to single precision, so 0.1 is handed over as about 0.1000000015.
    block[2] = standin::StreamValue::makeFloat(static_cast<float>(autoStretch));
    block[3] = standin::StreamValue::makeFloat(static_cast<float>(maxStretch));
    std::string error;
    if (!host.loadInstanceData(id, block, error))
        throw CommandError("the handler instance refused its settings: " + error);
}

}  // namespace qm_cli
