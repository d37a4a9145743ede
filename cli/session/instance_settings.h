// An instance's settings as its block in the scene file holds them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standin/host.h"

namespace qm_cli {

struct InstanceSettings {
    std::string controllerName;  // empty: no controller
    std::string endName;  // empty: no end item
    double autoStretch = 0.0;  // single precision, as stored
    double maxStretch = 0.0;
    bool smoothHandover = false;  // "Smooth Hand-over": the value after the seven, there only when on
};

// The kind of value the handler stores at this index of its block (qm::instanceBlockLayout).
standin::StreamValue::Kind storedValueKind(std::size_t index);

// Runs the instance's save entry and reads the block: two names, two floats, three envelopes, and
// one float more when Smooth Hand-over is on.
// None when the save fails or the block is not laid out that way.
std::optional<InstanceSettings> readInstanceSettings(standin::Host& host, standin::InstanceId id);

// Replaces the two floats of the block and loads it back through the instance's load entry.
// Throws CommandError when the block cannot be read or loaded.
void writeStretchSettings(standin::Host& host, standin::InstanceId id, double autoStretch, double maxStretch);

// Sets Smooth Hand-over in the block and loads it back through the instance's load entry. Throws
// CommandError when the block cannot be read or loaded.
// Whether the block ends in the eighth value as the handler writes it: "Smooth Hand-over" on.
bool isSmoothHandoverOn(const standin::DataStream& block);

void writeSmoothHandover(standin::Host& host, standin::InstanceId id, bool on);

// A stretch setting that the block a scene file gave the instance held as no finite number: the
// handler does not take such a value and keeps the one it had.
struct DroppedSetting {
    int position = 0;  // in the block, from 1
    std::string_view name;  // "Auto Stretch", "Max Stretch"
    const char* field = "";  // "autoStretch", "maxStretch", as check --json names it
    float stored = 0.0f;  // NaN, +infinity or -infinity
    double kept = 0.0;  // what the instance holds, single precision as its save stores it
};

// The settings the instance's block from the scene file held as no finite number; none for an
// instance that was not loaded from a file.
std::vector<DroppedSetting> droppedSettings(standin::Host& host, standin::InstanceId id);

// "Max Stretch, value 4 of its data block, is NaN, not a finite number: the instance keeps the
// value it had, 0.4"
std::string droppedSettingText(const DroppedSetting& setting);

// Where the block from the scene file gave the instance no finite number for a stretch setting
// (NaN or an infinity, or a block without the value), the instance still holds the value it had
// in double precision, which its save rounds to single: this loads back what the save stores, so
// that the instance holds what loading its saved scene gives it. The names in the block loaded
// back are empty, which keeps those the instance has.
void settleLoadedSettings(standin::Host& host, standin::InstanceId id);

}  // namespace qm_cli
