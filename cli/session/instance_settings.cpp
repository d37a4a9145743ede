/*
 * Reads and changes an instance's settings by way of its data block: the host saves the instance
 * into a block, the wanted values are replaced, and the whole block is loaded back, so the other
 * values return as they were. saveBlock guards each of these round trips by refusing an unexpected
 * layout, which is why its callers index the block without checks. droppedSettings and
 * settleLoadedSettings also consult the data the instance was loaded with, to find stretch values
 * that are not finite.
 */
#include "cli/session/instance_settings.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "cli/text/command_error.h"
#include "record/product_names.h"

namespace qm_cli {

bool isSmoothHandoverOn(const standin::DataStream& block) {
    // The setting is on only when the block ends exactly at this position with the "on" number; a
    // shorter or longer block, or another number, reads as off. Testing the size first keeps the
    // indexing below in range.
    return block.size() == qm::kSmoothHandoverPosition + 1 &&
           block[qm::kSmoothHandoverPosition].kind == standin::StreamValue::Kind::Float &&
           block[qm::kSmoothHandoverPosition].number == qm::kSmoothHandoverOn;
}

namespace {

namespace position = qm::blockPosition;

constexpr std::size_t kBlockSize = qm::kInstanceBlockLayout.size();

// On false the block may already be partly or wholly filled, so callers must not use it.
bool saveBlock(standin::Host& host, standin::InstanceId id, standin::DataStream& block) {
    std::string error;
    if (!host.saveInstanceData(id, block, error)) return false;
    if (block.size() != kBlockSize && block.size() != kBlockSize + 1) return false;
    for (std::size_t i = 0; i < kBlockSize; ++i) {
        if (block[i].kind != storedValueKind(i)) return false;
    }
    // One value beyond the layout is accepted only when it is the smooth handover value.
    return block.size() == kBlockSize || isSmoothHandoverOn(block);
}

// A stretch setting as messages name it: its field's label on the options panel without the range.
constexpr std::string_view settingName(std::string_view label) { return label.substr(0, label.find('(')); }

// Ties a block position to its wording and to the member that holds it, so that reporting and
// settling can loop over the same table.
struct StretchSetting {
    std::size_t index;  // in the block
    std::string_view name;
    const char* field;
    // A pointer to member: droppedSettings applies it to the settings it read, to get the value
    // the instance holds now.
    double InstanceSettings::*held;
};
constexpr StretchSetting kStretchSettings[] = {
    {position::kAutoStretch, settingName(qm::kAutoStretchLabel), "autoStretch", &InstanceSettings::autoStretch},
    {position::kMaxStretch, settingName(qm::kMaxStretchLabel), "maxStretch", &InstanceSettings::maxStretch}};

// The float at index in a block laid out as the handler's (two names, then the floats), which the
// load reads as that setting; none when the block is laid out otherwise.
const standin::StreamValue* settingValue(const standin::DataStream& block, std::size_t index) {
    if (block.size() <= index) return nullptr;
    // Each value up to and including the wanted one must be of the right kind: for index 3, values
    // 0 to 3 are checked. Later values are not looked at, so a block cut short after the float
    // still yields it.
    for (std::size_t i = 0; i <= index; ++i) {
        if (block[i].kind != storedValueKind(i)) return nullptr;
    }
    // Points into the caller's block and is valid only as long as that block is unchanged.
    return &block[index];
}

// As the scene file spells them.
std::string storedFloatText(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char text[32];
    // Gives the shortest digits that read back as the same float, so 0.1f becomes "0.1". No
    // terminating null is written, hence the end pointer in the return.
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

}  // namespace

standin::StreamValue::Kind storedValueKind(std::size_t index) {
    using Kind = standin::StreamValue::Kind;
    // The index is not checked here and must be below the layout's size.
    switch (qm::kInstanceBlockLayout[index]) {
        case qm::BlockValueKind::text:
            return Kind::Text;
        case qm::BlockValueKind::singleFloat:
            return Kind::Float;
        case qm::BlockValueKind::envelope:
            break;
    }
    return Kind::Envelope;
}

std::optional<InstanceSettings> readInstanceSettings(standin::Host& host, standin::InstanceId id) {
    standin::DataStream block;
    if (!saveBlock(host, id, block)) return std::nullopt;
    InstanceSettings settings;
    settings.controllerName = block[position::kControllerName].text;
    settings.endName = block[position::kEndName].text;
    settings.autoStretch = block[position::kAutoStretch].number;
    settings.maxStretch = block[position::kMaxStretch].number;
    settings.smoothHandover = isSmoothHandoverOn(block);
    return settings;
}

void writeStretchSettings(standin::Host& host, standin::InstanceId id, double autoStretch, double maxStretch) {
    standin::DataStream block;
    if (!saveBlock(host, id, block)) throw CommandError("the handler instance's data block cannot be read");
    // The block holds single floats, so a double such as 0.1 is rounded to float precision on the
    // way in.
    block[position::kAutoStretch] = standin::StreamValue::makeFloat(static_cast<float>(autoStretch));
    block[position::kMaxStretch] = standin::StreamValue::makeFloat(static_cast<float>(maxStretch));
    std::string error;
    if (!host.loadInstanceData(id, block, error))
        throw CommandError("the handler instance refused its settings: " + error);
}

void writeSmoothHandover(standin::Host& host, standin::InstanceId id, bool on) {
    standin::DataStream block;
    if (!saveBlock(host, id, block)) throw CommandError("the handler instance's data block cannot be read");
    // Cuts off a handover value already there before one is added: switching on twice leaves one
    // such value, and switching off leaves the plain layout.
    block.resize(kBlockSize);
    if (on) block.push_back(standin::StreamValue::makeFloat(qm::kSmoothHandoverOn));
    std::string error;
    if (!host.loadInstanceData(id, block, error))
        throw CommandError("the handler instance refused its settings: " + error);
}

std::vector<DroppedSetting> droppedSettings(standin::Host& host, standin::InstanceId id) {
    std::vector<DroppedSetting> dropped;
    const auto outline = host.loadedDataOutline(id);
    if (!outline) return dropped;
    std::optional<InstanceSettings> held;
    for (const StretchSetting& setting : kStretchSettings) {
        const standin::StreamValue* value = settingValue(*outline, setting.index);
        // A null value means the block is too short or laid out otherwise, which is not reported
        // as a dropped setting.
        if (value == nullptr || std::isfinite(value->number)) continue;
        // The instance is saved and read only at the first dropped setting; a second one reuses
        // the result, and a block with finite values costs no save at all.
        if (dropped.empty()) held = readInstanceSettings(host, id);
        // The position is counted from one for the message. NaN marks a kept value that could not
        // be read.
        dropped.push_back({static_cast<int>(setting.index) + 1, setting.name, setting.field, value->number,
                           held ? (*held).*setting.held : std::numeric_limits<double>::quiet_NaN()});
    }
    return dropped;
}

std::string droppedSettingText(const DroppedSetting& setting) {
    std::string text = std::string(setting.name) + ", value " + std::to_string(setting.position) +
                       " of its data block, is " + storedFloatText(setting.stored) +
                       ", not a finite number: the instance keeps the value it had";
    // When the kept value is unknown, the sentence ends without a number.
    if (std::isfinite(setting.kept)) text += ", " + storedFloatText(static_cast<float>(setting.kept));
    return text;
}

void settleLoadedSettings(standin::Host& host, standin::InstanceId id) {
    const auto outline = host.loadedDataOutline(id);
    standin::InstanceInfo info;
    if (!outline || !host.instanceInfo(id, info) || !info.live) return;
    bool finite = true;
    for (const StretchSetting& setting : kStretchSettings) {
        const standin::StreamValue* value = settingValue(*outline, setting.index);
        // A setting that is absent or sits in a wrong layout counts as not finite, so such a block
        // is settled too, although droppedSettings says nothing about it.
        finite = finite && value != nullptr && std::isfinite(value->number);
    }
    if (finite) return;
    standin::DataStream block;
    // This block holds the instance's present values, not those of the scene file. Only the two
    // names are replaced, so the stretch values and envelopes go back as the instance holds them.
    if (!saveBlock(host, id, block)) return;
    block[position::kControllerName] = standin::StreamValue::makeText("");
    block[position::kEndName] = standin::StreamValue::makeText("");
    std::string error;
    // Refused, the instance stays as the scene file left it.
    host.loadInstanceData(id, block, error);
}

}  // namespace qm_cli
