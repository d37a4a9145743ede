// An instance's data block, read by the plug-in's load entry through the stand-in host's load
// state: values of any kind in any order, too few or too many, texts of any length (beyond the
// 511 characters a name is read with), floats and key values that are no numbers. The instance
// is then evaluated, saved and loaded again, and destroyed.
//
// Input: a sequence of values, each a kind byte and its bytes:
//   kind % 5 == 0: text, length (2 bytes) then that many bytes
//   kind % 5 == 1: float, 4 raw bytes
//   kind % 5 == 2: envelope, key count (1 byte) then per key 8 bytes time, 8 bytes value, 1 shape
//   kind % 5 == 3: long text, length (2 bytes) times 8 of one character (1 byte)
//   kind % 5 == 4: a name of the scene's rig, by index (1 byte)
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_host.h"
#include "record/product_names.h"
#include "standin/scene_types.h"

namespace {

const char* const kRigNames[] = {"HandCtrl", "Hand", "Shoulder", "Forearm", "UpperArm", "ElbowCtrl", "Arm", ""};

standin::DataStream readBlock(qm_fuzz::Bytes& in) {
    standin::DataStream block;
    while (!in.empty() && block.size() < 64) {
        switch (in.byte() % 5) {
            case 0: {
                const std::size_t n = in.word();
                block.push_back(standin::StreamValue::makeText(in.text(n)));
                break;
            }
            case 1:
                block.push_back(standin::StreamValue::makeFloat(in.number32()));
                break;
            case 2: {
                std::vector<standin::KeyData> keys(in.byte() % 16);
                for (standin::KeyData& key : keys) {
                    key.time = in.number64();
                    key.value = in.number64();
                    key.shape = static_cast<standin::KeyShape>(in.byte() % 3);
                }
                block.push_back(standin::StreamValue::makeEnvelope(std::move(keys)));
                break;
            }
            case 3: {
                const std::size_t n = static_cast<std::size_t>(in.word() % 8192) * 8;
                block.push_back(standin::StreamValue::makeText(std::string(n, static_cast<char>(in.byte()))));
                break;
            }
            default:
                block.push_back(standin::StreamValue::makeText(kRigNames[in.byte() % 8]));
                break;
        }
    }
    return block;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qm_fuzz::Bytes in(data, size);
    const standin::DataStream block = readBlock(in);

    standin::Host host;
    qm_fuzz::registerPlugin(host);
    const qm_fuzz::Arm arm = qm_fuzz::buildArm(host.scene());
    std::string error;
    const standin::InstanceId id = host.applyHandler(arm.root, qm_fuzz::kServer, error);
    if (id == 0) qm_fuzz::fail("the handler could not be applied: " + error);
    // The load entry reports no error, whatever the block holds.
    if (!host.loadInstanceData(id, block, error)) qm_fuzz::fail("the load entry reported: " + error);
    host.evaluate(0.0);
    host.evaluate(0.5);

    standin::DataStream saved;
    if (!host.saveInstanceData(id, saved, error)) qm_fuzz::fail("the save entry reported: " + error);
    // The seven values, then the Smooth Hand-over flag only while that setting is on.
    const bool sevenValues = saved.size() == qm::kInstanceBlockLayout.size();
    const bool withFlag = saved.size() == qm::kSmoothHandoverPosition + 1 &&
                          saved.back() == standin::StreamValue::makeFloat(qm::kSmoothHandoverOn);
    if (!sevenValues && !withFlag) {
        qm_fuzz::fail("a saved block holds neither the seven values nor the seven and the hand-over flag");
    }
    // Loaded twice: the second block replaces what the first left.
    if (!host.loadInstanceData(id, block, error) || !host.loadInstanceData(id, saved, error)) {
        qm_fuzz::fail("a second load reported: " + error);
    }
    host.evaluate(1.0);
    const standin::InstanceId copy = host.copyInstance(id, arm.top, error);
    host.evaluate(0.25);
    if (copy != 0) host.removeInstance(copy);
    host.removeInstance(id);
    return 0;
}
