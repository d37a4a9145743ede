// A host that lacks a service, or offers a table with empty entries: every operation acts as if
// the host had answered none or nothing.
#include <gtest/gtest.h>

#include <ostream>

#include <memory>
#include <string>

#include "support/fake_host.h"
#include "instance/instance_lifecycle.h"
#include "instance/item_references.h"
#include "instance/scene_persistence.h"
#include "module/service_entries.h"
#include "record/solver_instance.h"
#include "rig/rig_binding.h"

namespace {

using fake::item;

// The enumerator values index the names array in caseName, so a new service needs its name at the
// same position there.
enum class Service { items, bones, channels, envelopes, lookup };
enum class Lack { noTable, emptyTable };

struct MissingCase {
    Service service;
    Lack lack;
};

void PrintTo(const MissingCase& c, std::ostream* out) {
    *out << static_cast<int>(c.service) << "/" << static_cast<int>(c.lack);
}

// GoogleTest needs a suffix that is unique per case and made of characters valid in a test name,
// hence joined words such as ChannelsEmpty.
std::string caseName(const testing::TestParamInfo<MissingCase>& info) {
    const char* names[] = {"Items", "Bones", "Channels", "Envelopes", "Lookup"};
    return std::string(names[static_cast<int>(info.param.service)]) +
           (info.param.lack == Lack::noTable ? "Missing" : "Empty");
}

class MissingService : public testing::TestWithParam<MissingCase> {
protected:
    fake::Host host;
    int root = host.addItem("Shoulder");
    int upper = host.addBone("UpperArm", root, 2.0, root);
    int middle = host.addBone("Forearm", upper, 2.0, root);
    int end = host.addBone("Hand", middle, 1.0, root);
    int ctrl = host.addItem("HandCtrl");
    // Value-initialised tables, so their entries are null. They are members because hostServices
    // keeps pointing at them for the length of the test.
    const HostItemInfo emptyItems{};
    const HostBoneInfo emptyBones{};
    const HostChannelInfo emptyChannels{};
    const HostEnvelopeFuncs emptyEnvelopes{};

    // The arm above is built directly on the fake before a service is taken away, so the rig
    // itself is complete and only the plugin's view of the host changes.
    void SetUp() override {
        const bool none = GetParam().lack == Lack::noTable;
        switch (GetParam().service) {
            case Service::items:
                qm::hostServices.items = none ? nullptr : &emptyItems;
                break;
            case Service::bones:
                qm::hostServices.bones = none ? nullptr : &emptyBones;
                break;
            case Service::channels:
                qm::hostServices.channels = none ? nullptr : &emptyChannels;
                break;
            case Service::envelopes:
                qm::hostServices.envelopes = none ? nullptr : &emptyEnvelopes;
                break;
            // There is no empty table for this service: in that case the lookup stays in place and
            // the host offers no interface info.
            case Service::lookup:
                if (none)
                    qm::hostServices.lookup = nullptr;
                else
                    host.offersInterfaceInfo = false;
                break;
        }
    }
    bool lacks(Service service) const { return GetParam().service == service; }
};

TEST_P(MissingService, TheLifecycleRunsAndBindsOnlyWhatTheHostCanGive) {
    HostInstance handle = qm::createInstance(nullptr, item(root), nullptr);
    ASSERT_NE(handle, nullptr);
    auto* instance = static_cast<qm::SolverInstance*>(handle);

    EXPECT_EQ(instance->endItem, lacks(Service::items) ? nullptr : item(end));
    EXPECT_EQ(instance->controllerItem, lacks(Service::items) ? nullptr : item(ctrl));
    // Lengths need both services. Losing channels, envelopes or lookup leaves them readable.
    const bool lengthsRead = !lacks(Service::items) && !lacks(Service::bones);
    EXPECT_EQ(instance->boneLengths.empty(), !lengthsRead);
    // This rig has no solver group yet, so binding must create one, which takes the envelope
    // service too. A group that already exists is bound without it, as MissingEnvelopeService
    // shows.
    const bool channelsBound = lengthsRead && !lacks(Service::channels) && !lacks(Service::envelopes);
    EXPECT_EQ(instance->angleEnvelopes.empty(), !channelsBound);

    EXPECT_STREQ(qm::describeInstance(handle), "");
    EXPECT_EQ(qm::motionFlags(handle), 0u);
    qm::useItems(handle);
    const HostItem pairs[] = {item(ctrl), item(root), nullptr};
    qm::changeItemIds(handle, pairs);
    qm::bindRig(qm::hostServices, *instance);
    qm::discoverRig(qm::hostServices, *instance);

    fake::Stream stream;
    const HostSaveState saveState = stream.saveState();
    EXPECT_EQ(qm::saveInstance(handle, &saveState), nullptr);
    // The count follows the envelope service, not the binding: with channels missing no angle
    // envelope is bound and 7 values are still written, while without envelopes three of them drop
    // out.
    EXPECT_EQ(stream.values.size(), lacks(Service::envelopes) ? 4u : 7u);

    HostInstance copy = qm::createInstance(nullptr, item(root), nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(qm::copyInstance(copy, handle), nullptr);
    const HostLoadState loadState = stream.loadState();
    // The copy loads the stream written above under the same lack, so the four-value form has to
    // be readable without the envelope service.
    EXPECT_EQ(qm::loadInstance(copy, &loadState), nullptr);
    qm::bindRig(qm::hostServices, *static_cast<qm::SolverInstance*>(copy));

    qm::destroyInstance(copy);
    qm::destroyInstance(handle);
}

INSTANTIATE_TEST_SUITE_P(
    EachService, MissingService,
    testing::Values(MissingCase{Service::items, Lack::noTable}, MissingCase{Service::items, Lack::emptyTable},
                    MissingCase{Service::bones, Lack::noTable}, MissingCase{Service::bones, Lack::emptyTable},
                    MissingCase{Service::channels, Lack::noTable}, MissingCase{Service::channels, Lack::emptyTable},
                    MissingCase{Service::envelopes, Lack::noTable}, MissingCase{Service::envelopes, Lack::emptyTable},
                    MissingCase{Service::lookup, Lack::noTable}, MissingCase{Service::lookup, Lack::emptyTable}),
    caseName);

TEST(MissingEnvelopeService, AnExistingGroupIsStillBound) {
    fake::Host host;
    const int root = host.addArm(2.0, 2.0).root;
    const int group = host.addGroup("Quellomark", host.items[static_cast<std::size_t>(root)].group);
    const int stretch = host.addEnvelope("Stretch", group);
    // Removed once the group is in place. Finding a channel by name does not need this service, so
    // Stretch is bound; IKFKBlend, which the group lacks, stays null.
    qm::hostServices.envelopes = nullptr;
    qm::SolverInstance instance;
    instance.rootItem = item(root);
    qm::bindRig(qm::hostServices, instance);
    EXPECT_EQ(instance.stretchEnvelope, fake::envelope(stretch));
    EXPECT_EQ(instance.blendEnvelope, nullptr);
}

TEST(NoServicesAtAll, EveryOperationRuns) {
    // No fake host exists here: the service pointers are null and item(7) is a handle with nothing
    // behind it, which the plugin may carry but cannot ask about.
    qm::hostServices = {};
    HostInstance handle = qm::createInstance(nullptr, item(7), nullptr);
    ASSERT_NE(handle, nullptr);
    auto* instance = static_cast<qm::SolverInstance*>(handle);
    // Names still waiting to be resolved: bindRig has no item service to look them up with, so
    // both items stay null.
    instance->pendingControllerName = "ArmCtrl";
    instance->pendingEndName = "Hand";
    qm::bindRig(qm::hostServices, *instance);
    EXPECT_EQ(instance->controllerItem, nullptr);
    EXPECT_EQ(instance->endItem, nullptr);
    EXPECT_EQ(*qm::useItems(handle), nullptr);
    qm::destroyInstance(handle);
}

}  // namespace
