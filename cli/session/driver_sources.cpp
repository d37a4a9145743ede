/*
 * Finds drivers whose source does not resolve and words each one as a single message line.
 * lostDrivers records the driven channel together with the pointer scene.driver returned, and
 * lostDriverText reads the path through that pointer later, so the driver must still exist when
 * the text is made.
 */
#include "cli/session/driver_sources.h"

#include "cli/text/help_text.h"
#include "cli/text/name_text.h"

namespace qm_cli {

namespace {

const char* paramName(standin::Param param) {
    switch (param) {
        case standin::Param::Position:
            return "Position";
        case standin::Param::Rotation:
            return "Rotation";
        case standin::Param::Scale:
            return "Scale";
        case standin::Param::Pivot:
            return "Pivot";
        case standin::Param::PivotRotation:
            return "PivotRotation";
    }
    return "?";
}

std::string pathText(const standin::ChannelPath& path) {
    std::string text;
    // Each group is followed by a slash: groups A and B with channel c give "A/B/c", and no groups
    // give just "c".
    for (const std::string& group : path.groups)
        text += group + "/";
    return text + path.channel;
}

}  // namespace

std::string channelText(const standin::Scene& scene, standin::ItemId item, standin::Param param, int component) {
    static constexpr const char* kPositionAxes[] = {".X", ".Y", ".Z"};
    static constexpr const char* kRotationAxes[] = {".H", ".P", ".B"};
    // Component 1 of Rotation reads ".P", while component 1 of Scale reads ".Y". The component
    // indexes the table unchecked, so it must be 0, 1 or 2.
    const bool rotation = param == standin::Param::Rotation || param == standin::Param::PivotRotation;
    return quotedName(scene.name(item)) + " " + paramName(param) +
           (rotation ? kRotationAxes[component] : kPositionAxes[component]);
}

std::vector<LostDriver> lostDrivers(const standin::Scene& scene, const std::vector<standin::ItemId>& items) {
    std::vector<LostDriver> lost;
    for (const standin::ItemId item : items) {
        for (int p = 0; p < standin::kParamCount; ++p) {
            const auto param = static_cast<standin::Param>(p);
            for (int c = 0; c < 3; ++c) {
                const standin::Driver* driver = scene.driver(item, param, c);
                if (driver == nullptr || scene.driverSource(item, param, c) != standin::kNone) continue;
                const std::string& named = driver->source.item;
                // A path without an item name means the scene's top level, so it never counts as a
                // missing item.
                lost.push_back({item, param, c, driver, !named.empty() && scene.findItem(named) == standin::kNone});
            }
        }
    }
    return lost;
}

std::string lostDriverText(const standin::Scene& scene, const LostDriver& lost, const std::string& note) {
    const standin::ChannelPath& path = lost.driver->source;
    std::string text = channelText(scene, lost.item, lost.param, lost.component) + " follows the channel " +
                       quotedName(pathText(path));
    if (!path.item.empty()) text += " of " + quotedName(path.item);
    // With the item present, or none named, only the channel is at fault, and the line ends
    // without a name suggestion.
    if (!lost.itemMissing) {
        return text + ", which " + (path.item.empty() ? std::string("the scene's top level") : quotedName(path.item)) +
               " does not have, so it follows nothing" + note;
    }
    text += ", an item the scene does not have, so it follows nothing" + note;
    std::vector<std::string> names;
    for (const standin::ItemId item : scene.items())
        names.push_back(scene.name(item));
    // An empty result means there is no name to suggest, and the line then ends at the note.
    const std::string nearest = nearestName(path.item, names);
    if (!nearest.empty()) text += "; did you mean " + quotedName(nearest) + "?";
    return text;
}

}  // namespace qm_cli
