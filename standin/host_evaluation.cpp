// Host: evaluating the scene at a time, with the handlers first.
#include <algorithm>
#include <cmath>

#include "host/host_types.h"
#include "standin/handles.h"
#include "standin/host.h"
#include "standin/host_impl.h"

namespace standin {

namespace {

bool paramOfCode(std::int32_t code, Param& param) {
    switch (code) {
        case HOST_PARAM_POSITION:
            param = Param::Position;
            return true;
        case HOST_PARAM_ROTATION:
            param = Param::Rotation;
            return true;
        case HOST_PARAM_SCALING:
            param = Param::Scale;
            return true;
        case HOST_PARAM_PIVOT:
            param = Param::Pivot;
            return true;
        case HOST_PARAM_PIVOT_ROTATION:
            param = Param::PivotRotation;
            return true;
        default:
            return false;
    }
}

ItemMotion keyedMotion(const Scene& scene, ItemId item, double time) {
    ItemMotion m;
    Vec3 params[kParamCount];
    if (!scene.keyedParams(item, time, params)) {
        // As keyedParam answers for an item that is not there.
        for (int p = 0; p < kParamCount; ++p)
            m[static_cast<Param>(p)] = Vec3{};
        return m;
    }
    for (int p = 0; p < kParamCount; ++p)
        m[static_cast<Param>(p)] = params[p];
    return m;
}

// The record behind the access record of one handler call.
struct AccessContext {
    Host::Impl* host = nullptr;
    ItemId item = kNone;
    double time = 0.0;
    ItemMotion* current = nullptr;  // the keyed motion with what earlier handlers wrote
};

void HOST_CALL accessRead(void* data, std::int32_t code, double time, double out[3]) {
    auto* ctx = static_cast<AccessContext*>(data);
    if (ctx == nullptr || out == nullptr) return;
    Vec3 v;
    Param param;
    if (paramOfCode(code, param)) {
        v = time == ctx->time ? (*ctx->current)[param] : ctx->host->scene.keyedParam(ctx->item, param, time);
    } else if (!ctx->host->parameter(ctx->item, code, time, v)) {
        return;
    }
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

void HOST_CALL accessWrite(void* data, std::int32_t code, const double value[3]) {
    auto* ctx = static_cast<AccessContext*>(data);
    Param param;
    if (ctx == nullptr || value == nullptr || !paramOfCode(code, param)) return;
    (*ctx->current)[param] = {value[0], value[1], value[2]};
}

}  // namespace

void Host::Impl::resetEvaluation() {
    EvaluationState& st = state();
    st.evaluated = false;
    ++st.evaluatedRun;
    ++st.evalVersion;
}

const ItemMotion* Host::Impl::evaluatedMotionOf(ItemId item) const {
    const EvaluationState& st = state();
    const EvaluationState::Written* written = st.written.find(item);
    return written != nullptr && written->stamp == st.evaluatedRun ? &written->motion : nullptr;
}

void Host::Impl::setEvaluatedMotion(ItemId item, const ItemMotion& motion) {
    EvaluationState& st = state();
    EvaluationState::Written& written = st.written.at(item);
    written.motion = motion;
    written.stamp = st.evaluatedRun;
}

void Host::Impl::dropEvaluatedMotion(ItemId item) {
    EvaluationState& st = state();
    if (EvaluationState::Written* written = st.written.find(item)) written->stamp = 0;
}

const std::vector<InstanceId>& Host::Impl::evaluationOrder() const {
    if (orderInstances == instancesVersion && orderStructure == scene.structureRevision()) return order;
    // Items in hierarchy order: compare the chains of ancestors from the top, so that a parent
    // comes before its children and siblings keep their creation order.
    std::vector<std::pair<std::vector<ItemId>, InstanceId>> keyed;
    std::unordered_map<ItemId, std::vector<ItemId>> chains;
    for (const auto& [id, rec] : instances) {
        auto [at, fresh] = chains.try_emplace(rec.item);
        if (fresh) {
            for (ItemId up = rec.item; up != kNone; up = scene.parent(up))
                at->second.push_back(up);
            std::reverse(at->second.begin(), at->second.end());
        }
        keyed.emplace_back(at->second, id);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    order.clear();
    order.reserve(keyed.size());
    orderRecords.clear();
    orderRecords.reserve(keyed.size());
    for (const auto& entry : keyed) {
        order.push_back(entry.second);
        orderRecords.push_back(&instances.find(entry.second)->second);
    }
    orderInstances = instancesVersion;
    orderStructure = scene.structureRevision();
    hints.make(scene, orderRecords);
    return order;
}

void Host::evaluate(double time) {
    makeCurrent();
    // Refused like a key at such a time: nothing runs and the last evaluation stays.
    if (!std::isfinite(time)) return;
    Impl& h = *impl_;
    // A copy of the kept order: handlers may add or remove instances and items while it runs.
    std::vector<InstanceId> order = std::move(h.runOrder);
    std::vector<const InstanceRec*> records = std::move(h.runRecords);
    {
        const std::vector<InstanceId>& kept = h.evaluationOrder();
        order.assign(kept.begin(), kept.end());
        records.assign(h.orderRecords.begin(), h.orderRecords.end());
    }
    h.evaluateInstances(order, records, time, true);
    h.runOrder = std::move(order);
    h.runRecords = std::move(records);
}

void Host::Impl::evaluateInstances(std::vector<InstanceId>& ids, std::vector<const InstanceRec*>& recs, double time,
                                   bool withHints) {
    resetEvaluation();
    EvaluationState& st = state();
    st.evaluated = true;
    st.evalTime = time;
    // The nearest frame, halves rounded up. time * fps may still overflow to an infinity,
    // which the clamp takes to the end of the range.
    const double frame = std::floor(time * scene.fps() + 0.5);
    const auto frameNumber = static_cast<std::int32_t>(std::clamp(frame, -2147483648.0, 2147483647.0));
    // The records stand while no instance comes or goes; after that each is looked up
    // in the map of instances.
    const std::uint64_t instancesAtStart = instancesVersion;
    auto instanceAt = [&](std::size_t at) -> const InstanceRec* {
        if (instancesVersion == instancesAtStart) return recs[at];
        const auto found = instances.find(ids[at]);
        return found == instances.end() ? nullptr : &found->second;
    };
    // Cache hints for the entries ahead (speed/evaluation_hints.h); they change nothing.
    if (withHints) hints.begin(scene, orderRecords, instancesAtStart, time);
    std::size_t i = 0;
    // An instance a handler removed (it may remove instances and items) is skipped where it
    // stood; the other handlers of its item go on from what the earlier ones wrote.
    while (i < ids.size()) {
        const InstanceRec* first = instanceAt(i);
        if (first == nullptr) {
            ++i;
            continue;
        }
        const ItemId item = first->item;
        // While its handlers run, the item answers with its keyed motion; what they write takes
        // effect when the last of them is done.
        ItemMotion current = keyedMotion(scene, item, time);
        // Its handlers ask the item service for the item's own parameters too: they are this
        // motion until something changes.
        rememberMotion(item, time, current);
        for (bool firstOfItem = true; i < ids.size(); ++i, firstOfItem = false) {
            // Nothing has run since `first` was found, so it still stands.
            const InstanceRec* const found = firstOfItem ? first : instanceAt(i);
            if (found == nullptr) continue;
            if (found->item != item) break;
            if (withHints) hints.ahead(i, instancesVersion);
            const InstanceRec& rec = *found;
            if (rec.records == nullptr || rec.records->handler.evaluate == nullptr) continue;
            AccessContext ctx{this, item, time, &current};
            const HostMotionAccess access{&ctx, toHostItem(item), frameNumber, time, accessRead, accessWrite};
            if (withHints) hints.asking(i, item, instancesVersion);
            rec.records->handler.evaluate(rec.instance, &access);
            if (withHints) hints.doneAsking();
        }
        setEvaluatedMotion(item, current);
        ++st.evalVersion;
    }
}

bool Host::hasEvaluation() const {
    makeCurrent();
    return impl_->state().evaluated;
}

double Host::evaluationTime() const {
    makeCurrent();
    return impl_->state().evalTime;
}

ItemMotion Host::Impl::motion(ItemId item, double time) const {
    const EvaluationState& st = state();
    if (st.evaluated && time == st.evalTime) {
        if (const ItemMotion* written = evaluatedMotionOf(item)) return *written;
    }
    return keyedMotion(scene, item, time);
}

Vec3 Host::Impl::motionParam(ItemId item, Param param, double time) {
    EvaluationState& st = state();
    if (st.evaluated && time == st.evalTime) {
        if (const ItemMotion* written = evaluatedMotionOf(item)) return (*written)[param];
    }
    // A handler asks for the parameters of the items whose world matrices it has just had built.
    refreshCaches(time);
    if (const ItemMotion* kept = st.motions.find(item, st.stamp)) return (*kept)[param];
    // Only the three envelopes of the one parameter, not all fifteen of the item.
    return scene.keyedParam(item, param, time);
}

void Host::Impl::refreshCaches(double time) {
    EvaluationState& st = state();
    const std::uint64_t revision = cacheRevisionNow(st);
    // A time that is NaN never equals the last one, so it never answers from the caches.
    if (time != st.cacheTime || revision != st.cacheRevision || st.evalVersion != st.cacheEvalVersion) {
        ++st.stamp;
        st.cacheTime = time;
        st.cacheRevision = revision;
        st.cacheEvalVersion = st.evalVersion;
    }
}

const ItemMotion& Host::Impl::cachedMotion(ItemId item, double time) {
    EvaluationState& st = state();
    if (const ItemMotion* kept = st.motions.find(item, st.stamp)) return *kept;
    ItemMotion& slot = st.motions.put(item, st.stamp);
    slot = motion(item, time);
    return slot;
}

void Host::Impl::rememberMotion(ItemId item, double time, const ItemMotion& keyed) {
    refreshCaches(time);
    EvaluationState& st = state();
    st.motions.put(item, st.stamp) = keyed;
}

bool Host::Impl::parameter(ItemId item, std::int32_t code, double time, Vec3& out) {
    // Set by paramOfCode whenever it is read; the 32-bit compiler cannot tell.
    Param param = Param::Position;
    const bool motionCode = paramOfCode(code, param);
    // The items of a world matrix just built: the motion it was built from, which is what
    // motionParam would give (the caches start anew when anything it depends on changes).
    EvaluationState& st = state();
    if (motionCode && time == st.cacheTime && st.evalVersion == st.cacheEvalVersion &&
        cacheRevisionNow(st) == st.cacheRevision) {
        if (const ItemMotion* kept = st.motions.find(item, st.stamp)) {
            out = (*kept)[param];
            return true;
        }
    }
    if (!scene.contains(item)) return false;
    if (motionCode) {
        out = motionParam(item, param, time);
        return true;
    }
    if (code != HOST_PARAM_WORLD_POSITION) return false;
    // A lane's thread leaves the hints, which are the host's own evaluation's, alone.
    if (!st.lane) hints.noteAsked(item);
    const Vec3 position = motionParam(item, Param::Position, time);
    const ItemId parent = scene.parent(item);
    out = parent == kNone ? position : transformPoint(position, world(parent, time));
    return true;
}

Matrix4 Host::Impl::localMatrixOf(ItemId item, const ItemMotion& motion) {
    return scene.hasAnimatedChannels(item) ? standin::localMatrix(motion) : state().steadyLocals.of(item, motion);
}

Matrix4 Host::Impl::world(ItemId item, double time) {
    if (!scene.contains(item)) return Matrix4{};
    refreshCaches(time);
    EvaluationState& st = state();
    // Walk up to the first known ancestor, then come back down: no recursion, so any depth works.
    // The chain's buffer is kept, so a miss allocates only when the walk is longer than before.
    std::vector<ItemId>& chain = st.worldChain;
    chain.clear();
    const Matrix4* known = nullptr;
    for (ItemId up = item; up != kNone; up = scene.parent(up)) {
        known = st.worlds.find(up, st.stamp);
        if (known != nullptr) break;
        chain.push_back(up);
    }
    // The world of the chain's parent, held here: keeping the chain's matrices may take its slot.
    // Without a known ancestor the chain's top is at the top of the hierarchy.
    Matrix4 above = known != nullptr ? *known : Matrix4{};
    bool atTop = known == nullptr;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const ItemId id = *it;
        const Matrix4 local = localMatrixOf(id, cachedMotion(id, time));
        above = atTop ? local : multiply(local, above);
        atTop = false;
        st.worlds.put(id, st.stamp) = above;
    }
    return above;
}

Vec3 Host::parameter(ItemId item, std::int32_t code, double time) {
    makeCurrent();
    Vec3 out;
    impl_->parameter(item, code, time, out);
    return out;
}

ItemMotion Host::motion(ItemId item, double time) {
    makeCurrent();
    if (!impl_->scene.contains(item)) return ItemMotion{};
    return impl_->motion(item, time);
}

Matrix4 Host::localMatrix(ItemId item, double time) {
    makeCurrent();
    if (!impl_->scene.contains(item)) return Matrix4{};
    return standin::localMatrix(impl_->motion(item, time));
}

Matrix4 Host::worldMatrix(ItemId item, double time) {
    makeCurrent();
    return impl_->world(item, time);
}

Vec3 Host::worldPosition(ItemId item, double time) { return parameter(item, HOST_PARAM_WORLD_POSITION, time); }

}  // namespace standin
