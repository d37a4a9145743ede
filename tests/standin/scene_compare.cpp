/*
 * Compares two scenes and describes the first difference found, or returns an empty string when
 * there is none. Ids may differ between the scenes, so items are paired by their place in the
 * listing, and parents, owners, group items and selections are compared through maps from id to
 * that place. The scene's settings come first, then the items with their channels, then the tree
 * of groups and envelopes, then the selection. Listing order counts throughout: the same items or
 * groups in another order are a difference.
 */
#include "scene_compare.h"

#include <cstring>
#include <map>
#include <vector>

namespace standin_test {

namespace {

using namespace standin;

// Stricter than == for zeros, since -0.0 and 0.0 differ here, and looser for NaN, which equals
// itself when the bits match.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string keysDifference(const std::vector<KeyData>& a, const std::vector<KeyData>& b) {
    if (a.size() != b.size()) return "key counts " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!sameBits(a[i].time, b[i].time) || !sameBits(a[i].value, b[i].value) || a[i].shape != b[i].shape ||
            !sameBits(a[i].tension, b[i].tension) || !sameBits(a[i].continuity, b[i].continuity) ||
            !sameBits(a[i].bias, b[i].bias)) {
            return "key " + std::to_string(i) + " differs";
        }
    }
    return {};
}

// Keeps references to both scenes and indexes their items once, in the constructor, so the scenes
// must outlive it and keep their items unchanged until run returns.
class Comparer {
public:
    Comparer(const Scene& a, const Scene& b) : a_(a), b_(b) {
        index(a, indexA_);
        index(b, indexB_);
    }

    std::string run() {
        if (!sameBits(a_.fps(), b_.fps())) return "fps";
        if (a_.firstFrame() != b_.firstFrame() || a_.lastFrame() != b_.lastFrame()) return "frame range";
        const auto ia = a_.items();
        const auto ib = b_.items();
        if (ia.size() != ib.size()) return "item counts";
        for (std::size_t i = 0; i < ia.size(); ++i) {
            const std::string d = item(ia[i], ib[i]);
            if (!d.empty()) return "item " + std::to_string(i) + " (" + a_.name(ia[i]) + "): " + d;
        }
        // Top-level groups, the items' own groups included, compared in listing order.
        const std::string d = groupChildren(kNone, kNone);
        if (!d.empty()) return "groups: " + d;
        if (a_.selection().size() != b_.selection().size()) return "selection size";
        for (std::size_t i = 0; i < a_.selection().size(); ++i) {
            if (indexA_.at(a_.selection()[i]) != indexB_.at(b_.selection()[i])) return "selection";
        }
        return {};
    }

private:
    static void index(const Scene& s, std::map<ItemId, std::size_t>& out) {
        std::size_t i = 0;
        for (const ItemId id : s.items())
            out[id] = i++;
        // An item without a parent or owner is looked up as kNone, and at() would throw if that
        // had no entry. The largest size_t can't be a place in the listing, so none matches only
        // none.
        out[kNone] = static_cast<std::size_t>(-1);
    }

    std::string item(ItemId x, ItemId y) const {
        if (a_.kind(x) != b_.kind(y)) return "kind";
        if (a_.name(x) != b_.name(y)) return "name";
        if (indexA_.at(a_.parent(x)) != indexB_.at(b_.parent(y))) return "parent";
        if (indexA_.at(a_.owner(x)) != indexB_.at(b_.owner(y))) return "owner";
        if (!sameBits(a_.restLength(x), b_.restLength(y))) return "rest length";
        for (int p = 0; p < kParamCount; ++p) {
            for (int c = 0; c < 3; ++c) {
                const auto param = static_cast<Param>(p);
                const std::string d =
                    keysDifference(a_.keys(a_.paramEnvelope(x, param, c)), b_.keys(b_.paramEnvelope(y, param, c)));
                if (!d.empty()) return std::string(channelName(param, c)) + ": " + d;
                const Driver* da = a_.driver(x, param, c);
                const Driver* db = b_.driver(y, param, c);
                if ((da == nullptr) != (db == nullptr)) return std::string(channelName(param, c)) + ": driver";
                // Testing da alone is enough: the check above has returned unless both drivers are
                // null or both are present.
                if (da && (da->source != db->source || !sameBits(da->offset, db->offset) ||
                           !sameBits(da->factor, db->factor))) {
                    return std::string(channelName(param, c)) + ": driver";
                }
            }
        }
        return {};
    }

    // Walks the children of both groups in step and calls itself for each pair, putting the
    // group's name before what comes back. With an envelope E in a top-level group G holding 2
    // keys in one scene and 3 in the other, this returns "G/E: key counts 2 vs 3" and run adds
    // "groups: " in front.
    std::string groupChildren(GroupId ga, GroupId gb) const {
        GroupId x = a_.nextGroup(ga, kNone);
        GroupId y = b_.nextGroup(gb, kNone);
        for (; x != kNone && y != kNone; x = a_.nextGroup(ga, x), y = b_.nextGroup(gb, y)) {
            if (a_.groupName(x) != b_.groupName(y)) return "group name " + a_.groupName(x);
            if (indexA_.at(a_.groupItem(x)) != indexB_.at(b_.groupItem(y))) return "group item";
            EnvelopeId e = a_.nextEnvelope(x, kNone);
            EnvelopeId f = b_.nextEnvelope(y, kNone);
            for (; e != kNone && f != kNone; e = a_.nextEnvelope(x, e), f = b_.nextEnvelope(y, f)) {
                if (a_.envelopeName(e) != b_.envelopeName(f)) return "envelope name " + a_.envelopeName(e);
                const std::string d = keysDifference(a_.keys(e), b_.keys(f));
                if (!d.empty()) return a_.groupName(x) + "/" + a_.envelopeName(e) + ": " + d;
            }
            if ((e == kNone) != (f == kNone)) return "envelope counts in " + a_.groupName(x);
            const std::string d = groupChildren(x, y);
            if (!d.empty()) return a_.groupName(x) + "/" + d;
        }
        // The loop stops as soon as either side runs out; a group left over on one side means the
        // counts differ.
        if ((x == kNone) != (y == kNone)) return "group counts";
        return {};
    }

    const Scene& a_;
    const Scene& b_;
    std::map<ItemId, std::size_t> indexA_, indexB_;
};

}  // namespace

std::string sceneDifference(const Scene& a, const Scene& b) { return Comparer(a, b).run(); }

}  // namespace standin_test
