// Host: the independent groups of instances, and the lanes that evaluate them on several threads.
#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <optional>

#include "standin/host.h"
#include "standin/host_impl.h"

namespace standin {

namespace {

// Union-find over the top-level trees of the hierarchy and the top-level groups of no item,
// by a key that tells the two apart.
class TreeSets {
public:
    static std::uint64_t itemTree(const Scene& scene, ItemId item) {
        ItemId top = item;
        for (ItemId up = item; up != kNone; up = scene.parent(up))
            top = up;
        return top;
    }
    // The tree of the item whose channels hold the envelope, or its top-level group of no item.
    static std::uint64_t envelopeTree(const Scene& scene, EnvelopeId envelope) {
        GroupId top = scene.envelopeGroup(envelope);
        for (GroupId up = top; up != kNone; up = scene.groupParent(up))
            top = up;
        const ItemId item = scene.groupItem(top);
        return item != kNone ? itemTree(scene, item) : (std::uint64_t{1} << 32) | top;
    }

    std::uint64_t find(std::uint64_t key) {
        auto [at, fresh] = parent_.try_emplace(key, key);
        if (fresh) return key;
        std::uint64_t root = at->second;
        while (root != parent_.at(root))
            root = parent_.at(root);
        // Every key on the way points at the root from now on.
        for (std::uint64_t k = key; k != root;) {
            std::uint64_t& p = parent_.at(k);
            k = p;
            p = root;
        }
        return root;
    }
    void join(std::uint64_t a, std::uint64_t b) {
        const std::uint64_t ra = find(a), rb = find(b);
        if (ra != rb) parent_[std::max(ra, rb)] = std::min(ra, rb);
    }

private:
    std::map<std::uint64_t, std::uint64_t> parent_;
};

}  // namespace

std::vector<Host::IndependentGroup> Host::independentGroups(const std::vector<ItemId>& alsoItems) {
    makeCurrent();
    Impl& h = *impl_;
    const Scene& scene = h.scene;
    const std::vector<InstanceId> order = h.evaluationOrder();
    TreeSets trees;
    bool allOne = false;
    std::vector<std::uint64_t> instanceTree;
    for (const InstanceId id : order) {
        const InstanceRec& rec = h.instances.at(id);
        const std::uint64_t own = TreeSets::itemTree(scene, rec.item);
        trees.find(own);
        instanceTree.push_back(own);
        if (rec.records == nullptr) continue;  // only stored: nothing of it runs
        if (rec.records->item.useItems == nullptr) allOne = true;
        for (const ItemId used : usedItems(id))
            if (scene.contains(used)) trees.join(own, TreeSets::itemTree(scene, used));
    }
    // A driver reads its source's envelope whenever its channel is evaluated, so the trees of the
    // two are one, whichever of them a rig touches.
    for (const ItemId item : scene.items()) {
        for (int p = 0; p < kParamCount; ++p)
            for (int c = 0; c < 3; ++c) {
                const EnvelopeId source = scene.driverSource(item, static_cast<Param>(p), c);
                if (source != kNone) trees.join(TreeSets::itemTree(scene, item), TreeSets::envelopeTree(scene, source));
            }
    }
    std::vector<std::uint64_t> itemTree;
    for (const ItemId item : alsoItems)
        itemTree.push_back(scene.contains(item) ? trees.find(TreeSets::itemTree(scene, item)) : 0);

    std::vector<IndependentGroup> groups;
    std::map<std::uint64_t, std::size_t> groupOfTree;
    auto groupOf = [&](std::uint64_t tree) -> IndependentGroup& {
        const auto [at, fresh] = groupOfTree.try_emplace(allOne ? 0 : trees.find(tree), groups.size());
        if (fresh) groups.emplace_back();
        return groups[at->second];
    };
    for (std::size_t i = 0; i < order.size(); ++i)
        groupOf(instanceTree[i]).instances.push_back(order[i]);
    // Nothing is evaluated in the trees that no instance touches: one group holds all their items,
    // however many trees they are (a scene of many loose items would otherwise be as many groups).
    std::optional<std::size_t> looseGroup;
    for (std::size_t i = 0; i < alsoItems.size(); ++i) {
        const auto found = groupOfTree.find(allOne ? 0 : trees.find(itemTree[i]));
        if (found != groupOfTree.end()) {
            groups[found->second].items.push_back(alsoItems[i]);
            continue;
        }
        if (!looseGroup) {
            looseGroup = groups.size();
            groups.emplace_back();
        }
        groups[*looseGroup].items.push_back(alsoItems[i]);
    }
    return groups;
}

Host::Lane::Lane(Host& host) : host_(&host), state_(std::make_unique<EvaluationState>(EvaluationState::ForLane{})) {}
Host::Lane::~Lane() = default;
Host::Lane::Lane(Lane&&) noexcept = default;
Host::Lane& Host::Lane::operator=(Lane&&) noexcept = default;

Host::Lane::Entered::Entered(Lane& lane) : previousHost_(t_lane.host), previousState_(t_lane.state) {
    t_lane = {lane.host_->impl_.get(), lane.state_.get()};
}

Host::Lane::Entered::~Entered() { t_lane = {previousHost_, previousState_}; }

void Host::Lane::evaluate(const std::vector<InstanceId>& instances, double time) {
    if (!std::isfinite(time)) return;
    const Entered entered(*this);
    Impl& h = *host_->impl_;
    order_.assign(instances.begin(), instances.end());
    records_.clear();
    for (const InstanceId id : instances) {
        const auto found = h.instances.find(id);
        records_.push_back(found == h.instances.end() ? nullptr : &found->second);
    }
    const EvaluationState& st = *state_;
    // This run's stamp is the one after the last.
    if (lastTimeFrom_ == 0 || time != lastTime_) {
        lastTime_ = time;
        lastTimeFrom_ = st.evaluatedRun + 1;
    }
    h.evaluateInstances(order_, records_, time, false);
}

void Host::joinLanes(std::vector<Lane>& lanes) {
    makeCurrent();
    Impl& h = *impl_;
    EvaluationState& own = h.own;
    bool any = false;
    for (Lane& lane : lanes) {
        const EvaluationState& st = *lane.state_;
        ServiceCallCounts& counts = own.counts;
        counts.total += st.counts.total;
        counts.itemInfo += st.counts.itemInfo;
        counts.boneInfo += st.counts.boneInfo;
        counts.channelInfo += st.counts.channelInfo;
        counts.envelopes += st.counts.envelopes;
        counts.interfaceInfo += st.counts.interfaceInfo;
        counts.lookups += st.counts.lookups;
        lane.state_->counts = ServiceCallCounts{};
        if (lane.lastTimeFrom_ == 0) continue;
        if (!any) {
            h.resetEvaluation();
            own.evaluated = true;
            own.evalTime = lane.lastTime_;
            any = true;
        }
        if (lane.lastTime_ != own.evalTime) continue;
        // A lane evaluates group after group, each run under a stamp of its own: the items of
        // the runs at its last time are what it wrote then.
        st.written.forEach([&](ItemId item, const EvaluationState::Written& written) {
            if (written.stamp >= lane.lastTimeFrom_) h.setEvaluatedMotion(item, written.motion);
        });
    }
}

}  // namespace standin
