/*
 * Searches the scene for reasons why a hand misses its controller and adds them to the findings
 * that report it. explainMisses pairs each miss with its instance by label, fetches the limb chain
 * and runs three searches that append to one list of causes, whose texts and numbers then go into
 * the finding. The searches are independent, so a miss can get several causes, and one with none
 * stays as it was. Animated parameters are read at the miss's first time, not over its whole span.
 */
#include "cli/checks/miss_causes.h"

#include <cmath>
#include <string>
#include <utility>

#include "cli/text/name_text.h"
#include "cli/text/number_text.h"
#include "standin/transform.h"

namespace qm_cli {

namespace {

// Parameters read as 0 (or 1 for a scale) below this are taken as such.
constexpr double kExact = 1e-6;

// `text` becomes a clause of the message; `values` stays empty for causes that have no numbers to
// report.
struct Cause {
    std::string text;
    std::vector<std::pair<std::string, double>> values;
};

// Three equal components are written as one number, so a uniform scale of 2 reads as 2 and not as
// a vector.
std::string vectorText(const standin::Vec3& v) {
    if (std::fabs(v.x - v.y) < kExact && std::fabs(v.y - v.z) < kExact) return readable(v.x);
    return "(" + readable(v.x) + ", " + readable(v.y) + ", " + readable(v.z) + ")";
}

// The solve bends the limb by the pitch of its two bones, each along the +Z of the one above it,
// so that the end item lands on the root's +Z: any other turn or sideways offset of a limb item
// takes it off that line.
void findTurnedBones(const standin::Scene& scene, const LimbChain& chain, double time, std::vector<Cause>& causes) {
    const std::pair<standin::ItemId, const char*> items[] = {
        {chain.upper, "the limb bone"}, {chain.middle, "the limb bone"}, {chain.end, "the end item"}};
    for (const auto& [item, role] : items) {
        // The chain may be incomplete, so items it lacks are passed over.
        if (item == standin::kNone) continue;
        std::vector<std::string> off;
        const standin::Vec3 rotation = scene.keyedParam(item, standin::Param::Rotation, time);
        const standin::Vec3 pivotRotation = scene.keyedParam(item, standin::Param::PivotRotation, time);
        const standin::Vec3 position = scene.keyedParam(item, standin::Param::Position, time);
        const bool endItem = item == chain.end;
        // The end item's own turn points its tip, not the limb.
        if (!endItem) {
            // The pitch, rotation.y, is left out on purpose: it is what the solve itself bends the
            // limb by. Heading and bank should be zero.
            if (std::fabs(rotation.x) > kExact) off.push_back("Rotation.H " + degrees(rotation.x, 2) + " degrees");
            if (std::fabs(rotation.z) > kExact) off.push_back("Rotation.B " + degrees(rotation.z, 2) + " degrees");
            // Here the pitch counts too, since a pivot rotation about any axis adds a turn that
            // the solve's own pitch does not account for.
            for (const auto& [value, name] :
                 {std::pair{pivotRotation.x, "PivotRotation.H"}, std::pair{pivotRotation.y, "PivotRotation.P"},
                  std::pair{pivotRotation.z, "PivotRotation.B"}})
                if (std::fabs(value) > kExact) off.push_back(std::string(name) + " " + degrees(value, 2) + " degrees");
        }
        // An offset along Z only sets how far the item lies along the bone above it, so X and Y
        // alone are tested, for the end item as well.
        if (std::fabs(position.x) > kExact) off.push_back("Position.X " + readable(position.x));
        if (std::fabs(position.y) > kExact) off.push_back("Position.Y " + readable(position.y));
        if (off.empty()) continue;
        std::string list;
        // Two entries are joined as "a and b", three as "a, b and c".
        for (std::size_t i = 0; i < off.size(); ++i)
            list += (i == 0 ? "" : (i + 1 == off.size() ? " and " : ", ")) + off[i];
        causes.push_back({std::string(role) + " " + quotedName(scene.name(item)) +
                              (endItem ? " sits off the root's +Z" : " does not point along the root's +Z") + " (" +
                              list + "; the solve turns each limb bone by its pitch alone)",
                          {}});
    }
}

void findControllerBelowRoot(const standin::Scene& scene, const LimbChain& chain, std::vector<Cause>& causes) {
    // The climb starts at the controller's parent and must be given an existing controller, which
    // the caller checks. Meeting the root at any height is enough, since every ancestor's turn
    // carries the controller along.
    for (standin::ItemId above = scene.parent(chain.controller); above != standin::kNone; above = scene.parent(above)) {
        if (above != chain.root) continue;
        causes.push_back({"the controller " + quotedName(scene.name(chain.controller)) + " hangs below the root " +
                              quotedName(scene.name(chain.root)) +
                              ", so turning the root moves it: the solve chases itself",
                          {}});
        return;
    }
}

// The solve takes the controller's distance in world units and the rest lengths in the root's
// own, so a scale on the root or above it moves the hand by its factor.
void findScaleAbove(standin::Host& host, const LimbChain& chain, double time, std::vector<Cause>& causes) {
    const standin::Scene& scene = host.scene();
    std::string scaled;
    double firstScale = 1.0;
    // The climb takes in the root itself and everything above it; scales on the limb's own items
    // are not looked at.
    for (standin::ItemId item = chain.root; item != standin::kNone; item = scene.parent(item)) {
        const standin::Vec3 s = scene.keyedParam(item, standin::Param::Scale, time);
        if (std::fabs(s.x - 1.0) < kExact && std::fabs(s.y - 1.0) < kExact && std::fabs(s.z - 1.0) < kExact) continue;
        // Reported as "scale" is the Z scale of the scaled item nearest the root, which is the
        // first one met on the way up.
        if (scaled.empty()) firstScale = s.z;
        scaled += (scaled.empty() ? "" : ", ") + quotedName(scene.name(item)) +
                  (item == chain.root ? " (the root)" : "") + " is scaled " + vectorText(s);
    }
    if (scaled.empty()) return;
    // The length of the root's unit Z axis in world space gathers all the scales at once: a root
    // scaled by 2 under a parent scaled by 1.5 gives a factor of 3, while "scale" stays 2.
    const standin::Vec3 axis = standin::transformDirection({0.0, 0.0, 1.0}, host.worldMatrix(chain.root, time));
    const double factor = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    causes.push_back({scaled +
                          ": the solve measures the controller's distance in world units and the rest lengths in "
                          "the root's, so the hand lands at " +
                          readable(factor) + " times the controller's distance from the root",
                      {{"scale", firstScale}, {"factor", factor}}});
}

}  // namespace

void explainMisses(standin::Host& host, const RunRecord& record, std::vector<RigFinding>& findings) {
    const standin::Scene& scene = host.scene();
    for (RigFinding& f : findings) {
        // A finding without a time is skipped before the searches, which read the scene at that
        // time.
        if (f.kind != "miss" || !f.fromTime) continue;
        for (std::size_t k = 0; k < record.instances.size(); ++k) {
            if (instanceLabel(record.instances[k]) != f.instance) continue;
            const LimbChain chain = limbChainOf(host, record.instances[k].id, record.instances[k].item);
            std::vector<Cause> causes;
            findTurnedBones(scene, chain, *f.fromTime, causes);
            // Without a controller there is no parent to climb from, while the other two searches
            // need only the limb and the root.
            if (chain.controller != standin::kNone) findControllerBelowRoot(scene, chain, causes);
            findScaleAbove(host, chain, *f.fromTime, causes);
            for (Cause& cause : causes) {
                // Clauses follow the finding's own text in the order of the searches: turned
                // bones, controller below the root, scale.
                f.message += "; " + cause.text;
                for (auto& value : cause.values)
                    f.values.push_back(std::move(value));
            }
        }
    }
}

}  // namespace qm_cli
