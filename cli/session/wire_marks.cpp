/*
 * Recognises the roots that wire inserted by the ending of their names, and rebuilds an item's
 * source frame from its envelopes, keeping SourceFrame's defaults for whatever is absent.
 */
#include "cli/session/wire_marks.h"

#include <string_view>

namespace qm_cli {

bool insertedByWire(const std::string& name) {
    const std::string_view mark = kWireRootSuffix;
    // Strictly longer: a name that is only the suffix does not count.
    return name.size() > mark.size() && name.compare(name.size() - mark.size(), mark.size(), mark) == 0;
}

SourceFrame sourceFrameOf(const standin::Scene& scene, standin::ItemId item) {
    SourceFrame frame;
    const standin::GroupId own = scene.itemGroup(item);
    // An item without a group has nothing to search under, so it gets the default frame.
    const standin::GroupId group = own == standin::kNone ? standin::kNone : scene.findGroup(own, kSourceFrameGroup);
    if (group == standin::kNone) return frame;
    for (int c = 0; c < 3; ++c) {
        const standin::EnvelopeId envelope = scene.findEnvelope(group, kSourceFrameChannels[c]);
        if (envelope != standin::kNone) frame.turn[c] = scene.envelopeValue(envelope, 0.0);
    }
    const standin::EnvelopeId scale = scene.findEnvelope(group, kSourceFrameScale);
    if (scale != standin::kNone) frame.scale = scene.envelopeValue(scale, 0.0);
    return frame;
}

}  // namespace qm_cli
