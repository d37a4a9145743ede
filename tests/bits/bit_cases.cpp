#include "bits/bit_cases.h"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <sstream>

#include "host/channel_info.h"
#include "host/envelope_service.h"
#include "host/item_info.h"
#include "record/solver_instance.h"
#include "math/item_transforms.h"
#include "math/aim_frame.h"
#include "math/euler_angles.h"
#include "math/mat4.h"
#include "math/vector_ops.h"
#include "solver/solve_limb.h"
#include "standin/host.h"
#include "support/arm_rig.h"
#include "support/plugin_handler.h"
#include "support/plugin_host.h"

namespace qm_bits {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = std::numbers::pi;

// ---- The scene the table services answer for: one case at a time.

using Triple = std::array<double, 3>;

struct TableItem {
    HostItem handle = nullptr;
    HostItem parent = nullptr;
    std::array<std::optional<Triple>, 16> params;  // by parameter code
};

struct KeyWrite {
    int envelope = -1;
    double time = 0.0;
    double value = 0.0;
};

struct TableScene {
    std::vector<TableItem> items;
    std::array<HostEnvelope, 4> outputs{};  // AngleArm1, AngleArm2, ZPosArm2, ZPosArm3
    HostEnvelope blend = nullptr;
    HostEnvelope stretch = nullptr;
    double blendValue = 0.0;
    double stretchValue = 0.0;
    bool keyExists = false;
    std::vector<KeyWrite> keys;
    Triple keyedRotation{};
    bool rotationWritten = false;
    Triple rotation{};
};
TableScene g_scene;

// Handles of items and envelopes that only the tables know.
char g_itemSlots[8];
char g_envelopeSlots[5];
char g_keySlot;

TableItem* findItem(HostItem item) {
    for (TableItem& entry : g_scene.items) {
        if (entry.handle == item) return &entry;
    }
    return nullptr;
}

HostItem HOST_CALL tableParent(HostItem item) {
    const TableItem* entry = findItem(item);
    return entry ? entry->parent : nullptr;
}

void HOST_CALL tableParam(HostItem item, std::int32_t code, double, double out[3]) {
    const TableItem* entry = findItem(item);
    if (entry == nullptr || code < 0 || code >= 16 || !entry->params[static_cast<std::size_t>(code)]) return;
    const Triple& value = *entry->params[static_cast<std::size_t>(code)];
    out[0] = value[0];
    out[1] = value[1];
    out[2] = value[2];
}

double HOST_CALL tableEnvelopeValue(HostEnvelope envelope, double) {
    if (envelope != nullptr && envelope == g_scene.blend) return g_scene.blendValue;
    if (envelope != nullptr && envelope == g_scene.stretch) return g_scene.stretchValue;
    return 0.0;
}

int outputIndex(HostEnvelope envelope) {
    for (std::size_t i = 0; i < g_scene.outputs.size(); ++i) {
        if (g_scene.outputs[i] == envelope) return static_cast<int>(i);
    }
    return 9;
}

HostKey HOST_CALL tableFindKey(HostEnvelope, double) {
    return g_scene.keyExists ? static_cast<HostKey>(static_cast<void*>(&g_keySlot)) : nullptr;
}

HostKey HOST_CALL tableCreateKey(HostEnvelope envelope, double time, double value) {
    g_scene.keys.push_back({outputIndex(envelope), time, value});
    return static_cast<HostKey>(static_cast<void*>(&g_keySlot));
}

std::int32_t HOST_CALL tableKeySet(HostEnvelope envelope, HostKey, std::int32_t code, void* value) {
    // The time of the key is the time it was found at.
    if (code == HOST_KEY_VALUE) g_scene.keys.push_back({outputIndex(envelope), -1.0, *static_cast<double*>(value)});
    return 1;
}

HostItemInfo makeItems() {
    HostItemInfo items{};
    items.parent = tableParent;
    items.param = tableParam;
    return items;
}
const HostItemInfo kItems = makeItems();

HostChannelInfo makeChannels() {
    HostChannelInfo channels{};
    channels.envelopeValue = tableEnvelopeValue;
    return channels;
}
const HostChannelInfo kChannels = makeChannels();

HostEnvelopeFuncs makeEnvelopes() {
    HostEnvelopeFuncs envelopes{};
    envelopes.findKey = tableFindKey;
    envelopes.createKey = tableCreateKey;
    envelopes.keySet = tableKeySet;
    return envelopes;
}
const HostEnvelopeFuncs kEnvelopes = makeEnvelopes();

void* HOST_CALL tableLookup(const char* name, std::int32_t) {
    const std::string wanted = name;
    if (wanted == HOST_ITEM_INFO_NAME) return const_cast<HostItemInfo*>(&kItems);
    if (wanted == HOST_CHANNEL_INFO_NAME) return const_cast<HostChannelInfo*>(&kChannels);
    if (wanted == HOST_ENVELOPE_SERVICE_NAME) return const_cast<HostEnvelopeFuncs*>(&kEnvelopes);
    return nullptr;
}

void HOST_CALL tableRead(void*, std::int32_t param, double, double out[3]) {
    if (param != HOST_PARAM_ROTATION) return;
    out[0] = g_scene.keyedRotation[0];
    out[1] = g_scene.keyedRotation[1];
    out[2] = g_scene.keyedRotation[2];
}

void HOST_CALL tableWrite(void*, std::int32_t param, const double value[3]) {
    if (param != HOST_PARAM_ROTATION) return;
    g_scene.rotationWritten = true;
    g_scene.rotation = {value[0], value[1], value[2]};
}

HostItem itemSlot(int i) { return static_cast<HostItem>(static_cast<void*>(&g_itemSlots[i])); }
HostEnvelope envelopeSlot(int i) { return static_cast<HostEnvelope>(static_cast<void*>(&g_envelopeSlots[i])); }

// ---- Reading and writing the words of a case.

qm::Mat4 readMatrix(WordReader& in) {
    qm::Mat4 m{};
    for (auto& row : m.m) {
        for (float& entry : row)
            entry = in.f();
    }
    return m;
}

void putMatrix(std::vector<Word>& out, const qm::Mat4& m) {
    for (const auto& row : m.m) {
        for (const float entry : row)
            out.push_back(floatWord(entry));
    }
}

qm::Vec3d readVector(WordReader& in) {
    qm::Vec3d v;
    v.x = in.d();
    v.y = in.d();
    v.z = in.d();
    return v;
}

void putVector(std::vector<Word>& out, const qm::Vec3d& v) {
    out.push_back(doubleWord(v.x));
    out.push_back(doubleWord(v.y));
    out.push_back(doubleWord(v.z));
}

Triple readTriple(WordReader& in) {
    Triple t;
    for (double& value : t)
        value = in.d();
    return t;
}

// An item's five parameters in the order of the case layout.
constexpr std::array<std::int32_t, 5> kLocalCodes = {HOST_PARAM_ROTATION, HOST_PARAM_POSITION, HOST_PARAM_SCALING,
                                                     HOST_PARAM_PIVOT, HOST_PARAM_PIVOT_ROTATION};

TableItem readTableItem(WordReader& in, HostItem handle, HostItem parent) {
    TableItem item;
    item.handle = handle;
    item.parent = parent;
    for (const std::int32_t code : kLocalCodes)
        item.params[static_cast<std::size_t>(code)] = readTriple(in);
    return item;
}

void putKeys(std::vector<Word>& out) {
    out.push_back(doubleWord(static_cast<double>(g_scene.keys.size())));
    for (const KeyWrite& key : g_scene.keys) {
        out.push_back(doubleWord(key.envelope));
        out.push_back(doubleWord(key.time));
        out.push_back(doubleWord(key.value));
    }
}

void resetScene() { g_scene = TableScene{}; }

}  // namespace

// ---- Evaluations through the plug-in file.

struct CaseRunner::Evaluation {
    standin::Host host;
    qm_test::PluginHandler handler;
    HostInstance instance = nullptr;
    qm::SolverInstance* record = nullptr;
    HostEnvelope blendEnvelope = nullptr;
    std::array<HostEnvelope, 4> outputs{};
};

CaseRunner::CaseRunner() = default;
CaseRunner::~CaseRunner() = default;

bool CaseRunner::open(std::string& error) {
    auto evaluation = std::make_unique<Evaluation>();
    const qm_test::ArmRig rig = qm_test::buildArm(evaluation->host.scene());
    if (!qm_test::loadBuiltPlugin(evaluation->host, error)) return false;
    const standin::InstanceId id = qm_test::applyHandler(evaluation->host, rig.root, error);
    if (id == 0) return false;
    evaluation->instance = qm_test::pluginInstance(evaluation->host, id);
    evaluation->record = qm_test::solverRecord(evaluation->host, id);
    qm::SolverInstance* record = evaluation->record;
    if (record == nullptr || record->controllerItem == nullptr || record->boneLengths.size() != 2 ||
        record->angleEnvelopes.size() != 3 || record->offsetEnvelopes.size() != 3 || record->blendEnvelope == nullptr ||
        record->stretchEnvelope == nullptr) {
        error = "the handler did not bind the arm rig";
        return false;
    }
    evaluation->blendEnvelope = record->blendEnvelope;
    evaluation->outputs = {record->angleEnvelopes[0], record->angleEnvelopes[1], record->offsetEnvelopes[1],
                           record->offsetEnvelopes[2]};
    // From here on the plug-in asks the tables: a bound rig makes no other call.
    if (!evaluation->handler.openBuilt(error, tableLookup)) return false;
    evaluation_ = std::move(evaluation);
    return true;
}

bool CaseRunner::run(const BitCase& bitCase, std::vector<Word>& out, std::string& error) {
    out.clear();
    WordReader in(bitCase.inputs);
    const std::string& kind = bitCase.kind;
    resetScene();
    if (kind == "multiply") {
        const qm::Mat4 a = readMatrix(in);
        const qm::Mat4 b = readMatrix(in);
        putMatrix(out, qm::multiply(a, b));
    } else if (kind == "determinant") {
        out.push_back(doubleWord(qm::determinant(readMatrix(in))));
    } else if (kind == "invert") {
        qm::Mat4 m = readMatrix(in);
        qm::invert(m);
        putMatrix(out, m);
    } else if (kind == "scale") {
        qm::Mat4 m = readMatrix(in);
        const double s = in.d();
        putMatrix(out, qm::scale(m, s));
    } else if (kind == "normalize") {
        qm::Vec3d v = readVector(in);
        putVector(out, qm::normalize(v));
    } else if (kind == "fromEuler") {
        const double h = in.d();
        const double p = in.d();
        const double b = in.d();
        putMatrix(out, qm::fromEuler(h, p, b));
    } else if (kind == "toEuler") {
        const qm::EulerAngles e = qm::toEuler(readMatrix(in));
        putVector(out, qm::Vec3d{e.heading, e.pitch, e.bank});
    } else if (kind == "aimFrame") {
        const qm::Vec3d aim = readVector(in);
        const qm::Vec3d up = readVector(in);
        qm::Vec3d newUp{};
        putMatrix(out, qm::aimFrame(aim, up, newUp));
        putVector(out, newUp);
    } else if (kind == "local") {
        g_scene.items.push_back(readTableItem(in, itemSlot(0), nullptr));
        putMatrix(out, qm::itemLocalMatrix(&kItems, itemSlot(0), 0.5));
    } else if (kind == "chain") {
        const int n = in.count();
        if (n < 1 || n > 6) {
            error = "a chain of 1 to 6 items";
            return false;
        }
        // Read top-down: the first item is the lowest, each next one its parent.
        for (int i = 0; i < n; ++i) {
            g_scene.items.push_back(readTableItem(in, itemSlot(i), i + 1 < n ? itemSlot(i + 1) : nullptr));
        }
        const bool flag = in.d() != 0.0;
        putMatrix(out,
                  qm::chainWorldMatrix(&kItems, itemSlot(0), nullptr, 0.5,
                                       flag ? qm::StartPivotRotation::included : qm::StartPivotRotation::excluded));
    } else if (kind == "solve") {
        const double time = in.d();
        g_scene.stretchValue = in.d();
        const qm::Vec3d reach = readVector(in);
        qm::SolverInstance instance;
        const double len0 = in.d();
        const double len1 = in.d();
        instance.autoStretch = in.d();
        instance.maxStretch = in.d();
        g_scene.keyExists = in.d() != 0.0;
        if (!in.ok()) {
            error = "inputs do not fit the layout of " + kind;
            return false;
        }
        instance.boneLengths = {len0, len1};
        instance.angleEnvelopes = {envelopeSlot(0), envelopeSlot(1), nullptr};
        instance.offsetEnvelopes = {nullptr, envelopeSlot(2), envelopeSlot(3)};
        instance.stretchEnvelope = envelopeSlot(4);
        g_scene.stretch = envelopeSlot(4);
        g_scene.outputs = {envelopeSlot(0), envelopeSlot(1), envelopeSlot(2), envelopeSlot(3)};
        qm::solveLimb(&kChannels, &kEnvelopes, instance, time, reach);
        putKeys(out);
    } else if (kind == "evaluate") {
        if (!evaluation_) {
            error = "the evaluation rig is not open";
            return false;
        }
        qm::SolverInstance& record = *evaluation_->record;
        const double time = in.d();
        const qm::Vec3d upHint = readVector(in);
        const double len0 = in.d();
        const double len1 = in.d();
        const double autoStretch = in.d();
        const double maxStretch = in.d();
        const bool blendBound = in.d() != 0.0;
        g_scene.blendValue = in.d();
        g_scene.stretchValue = in.d();
        g_scene.keyExists = in.d() != 0.0;
        g_scene.keyedRotation = readTriple(in);
        TableItem root;
        root.handle = record.rootItem;
        TableItem controller;
        controller.handle = record.controllerItem;
        root.params[HOST_PARAM_WORLD_POSITION] = readTriple(in);
        controller.params[HOST_PARAM_WORLD_POSITION] = readTriple(in);
        root.params[HOST_PARAM_PIVOT_ROTATION] = readTriple(in);
        const int depth = in.count();
        if (depth > 6) {
            error = "at most 6 ancestors";
            return false;
        }
        root.parent = depth > 0 ? itemSlot(0) : nullptr;
        g_scene.items.push_back(root);
        g_scene.items.push_back(controller);
        for (int i = 0; i < depth; ++i) {
            g_scene.items.push_back(readTableItem(in, itemSlot(i), i + 1 < depth ? itemSlot(i + 1) : nullptr));
        }
        if (!in.ok()) {
            error = "inputs do not fit the layout of " + kind;
            return false;
        }
        // The bound record takes the case's settings; its lists keep their sizes.
        record.upHint = upHint;
        record.boneLengths[0] = len0;
        record.boneLengths[1] = len1;
        record.autoStretch = autoStretch;
        record.maxStretch = maxStretch;
        record.blendEnvelope = blendBound ? evaluation_->blendEnvelope : nullptr;
        g_scene.blend = evaluation_->blendEnvelope;
        g_scene.stretch = record.stretchEnvelope;
        g_scene.outputs = evaluation_->outputs;

        HostMotionAccess access{nullptr, record.rootItem, 0, time, tableRead, tableWrite};
        evaluation_->handler.evaluate(evaluation_->instance, access);
        record.blendEnvelope = evaluation_->blendEnvelope;

        out.push_back(doubleWord(g_scene.rotationWritten ? 1.0 : 0.0));
        putVector(out, qm::Vec3d{g_scene.rotation[0], g_scene.rotation[1], g_scene.rotation[2]});
        putVector(out, record.upHint);
        putKeys(out);
    } else {
        error = "unknown kind " + kind;
        return false;
    }
    if (!in.ok()) {
        error = "inputs do not fit the layout of " + kind;
        return false;
    }
    return true;
}

std::string formatLine(const BitCase& bitCase, const std::vector<Word>& outputs) {
    std::string line = bitCase.kind;
    for (const Word& word : bitCase.inputs)
        line += ' ' + toText(word);
    line += " =";
    for (const Word& word : outputs)
        line += ' ' + toText(word);
    return line;
}

bool parseLine(const std::string& line, BitCase& bitCase, std::vector<Word>& outputs) {
    std::istringstream words(line);
    bitCase = BitCase{};
    outputs.clear();
    if (!(words >> bitCase.kind)) return false;
    bool afterEquals = false;
    std::string text;
    while (words >> text) {
        if (text == "=") {
            if (afterEquals) return false;
            afterEquals = true;
            continue;
        }
        Word word;
        if (!fromText(text, word)) return false;
        (afterEquals ? outputs : bitCase.inputs).push_back(word);
    }
    return afterEquals;
}

// ---- The random cases.

namespace {

class CaseMaker {
public:
    explicit CaseMaker(std::uint64_t seed) : random_(seed) {}

    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random_); }
    bool chance(double p) { return uniform(0.0, 1.0) < p; }
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    template <std::size_t N>
    double pick(const std::array<double, N>& values) {
        return values[static_cast<std::size_t>(below(static_cast<int>(N)))];
    }

    // A value that is now and then NaN, an infinity, a signed zero or another edge.
    double special() {
        static constexpr std::array<double, 14> values = {kNaN, -kNaN,  kInf,   -kInf, 0.0,   -0.0, 1.0,
                                                          -1.0, 1e-300, -1e-45, 1e39,  -3e38, 0.5,  2.0};
        return pick(values);
    }
    double angle() {
        if (chance(0.1)) {
            static constexpr std::array<double, 12> values = {0.0,  -0.0, kPi / 2, -kPi / 2, kPi,   -kPi,
                                                              kNaN, kInf, -kInf,   3.0,      -2.95, 1e10};
            return pick(values);
        }
        if (chance(0.25)) return 0.0;
        return uniform(-kPi, kPi);
    }
    double coordinate() {
        if (chance(0.06)) return special();
        if (chance(0.2)) return 0.0;
        return uniform(-5.0, 5.0);
    }
    double scaleFactor() {
        if (chance(0.06)) return special();
        if (chance(0.5)) return 1.0;
        return uniform(0.2, 3.0);
    }

    float entry() {
        if (chance(0.05)) return static_cast<float>(special());
        if (chance(0.2)) return chance(0.5) ? 0.0f : -0.0f;
        return static_cast<float>(uniform(-2.0, 2.0));
    }

    qm::Mat4 matrix() {
        switch (below(6)) {
            case 0: {  // general
                qm::Mat4 m{};
                for (auto& row : m.m) {
                    for (float& e : row)
                        e = entry();
                }
                return m;
            }
            case 1:  // a rotation
                return qm::fromEuler(angle(), angle(), angle());
            case 2: {  // a rotation with a translation
                qm::Mat4 m = qm::fromEuler(angle(), angle(), angle());
                for (int c = 0; c < 3; ++c)
                    m.m[3][c] = static_cast<float>(coordinate());
                return m;
            }
            case 3: {  // sparse: the identity with a few entries set
                qm::Mat4 m = qm::identity();
                const int n = 1 + below(4);
                for (int i = 0; i < n; ++i)
                    m.m[below(4)][below(4)] = entry();
                return m;
            }
            case 4: {  // singular: a row repeated or a zero row
                qm::Mat4 m = qm::fromEuler(angle(), angle(), angle());
                const int r = below(3);
                const int s = (r + 1 + below(2)) % 3;
                for (int c = 0; c < 4; ++c)
                    m.m[r][c] = chance(0.5) ? 0.0f : m.m[s][c];
                return m;
            }
            default: {  // an item's local matrix
                return qm::multiply(qm::fromEuler(angle(), angle(), angle()), qm::fromEuler(angle(), angle(), angle()));
            }
        }
    }

    void putLocalParams(std::vector<Word>& in) {
        for (int i = 0; i < 3; ++i)
            in.push_back(doubleWord(angle()));  // rotation
        for (int i = 0; i < 3; ++i)
            in.push_back(doubleWord(coordinate()));  // position
        const bool uniformScale = chance(0.5);
        const double s = scaleFactor();
        for (int i = 0; i < 3; ++i)
            in.push_back(doubleWord(uniformScale ? s : scaleFactor()));
        for (int i = 0; i < 3; ++i)
            in.push_back(doubleWord(chance(0.6) ? 0.0 : coordinate()));  // pivot
        for (int i = 0; i < 3; ++i)
            in.push_back(doubleWord(chance(0.6) ? 0.0 : angle()));  // pivot rotation
    }

    // A reach around the chain's length: bent, soft, stretched and capped.
    qm::Vec3d reach(double chain) {
        if (chance(0.04)) return qm::Vec3d{special(), coordinate(), coordinate()};
        if (chance(0.04)) return qm::Vec3d{0.0, 0.0, 0.0};
        double dx = uniform(-1.0, 1.0);
        double dy = uniform(-1.0, 1.0);
        double dz = uniform(-1.0, 1.0);
        if (chance(0.1)) dx = dz = 0.0;  // straight up or down
        const double n = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (n == 0.0) return qm::Vec3d{0.0, 0.0, 1.0};
        const double length = chain * (chance(0.1) ? 1.0 : uniform(0.0, 1.8));
        return qm::Vec3d{dx / n * length, dy / n * length, dz / n * length};
    }

    double length() {
        if (chance(0.05)) {
            static constexpr std::array<double, 5> values = {0.0, -0.0, kNaN, kInf, 1e-9};
            return pick(values);
        }
        return chance(0.3) ? 1.0 : uniform(0.1, 4.0);
    }
    double stretchSetting(double usual) {
        if (chance(0.05)) return special();
        return chance(0.4) ? usual : uniform(0.0, 1.0);
    }

private:
    std::mt19937_64 random_;
};

void putMatrixWords(std::vector<Word>& in, const qm::Mat4& m) { putMatrix(in, m); }

}  // namespace

std::vector<BitCase> makeCases(std::uint64_t seed) {
    CaseMaker make(seed);
    std::vector<BitCase> cases;
    auto add = [&cases](const char* kind) -> std::vector<Word>& {
        cases.push_back(BitCase{kind, {}});
        return cases.back().inputs;
    };

    for (int i = 0; i < 400; ++i) {
        std::vector<Word>& in = add("multiply");
        putMatrixWords(in, make.matrix());
        putMatrixWords(in, make.matrix());
    }
    for (int i = 0; i < 200; ++i)
        putMatrixWords(add("determinant"), make.matrix());
    for (int i = 0; i < 400; ++i)
        putMatrixWords(add("invert"), make.matrix());
    for (int i = 0; i < 100; ++i) {
        std::vector<Word>& in = add("scale");
        putMatrixWords(in, make.matrix());
        in.push_back(doubleWord(make.chance(0.1) ? make.special() : make.uniform(-3.0, 3.0)));
    }
    for (int i = 0; i < 150; ++i) {
        std::vector<Word>& in = add("normalize");
        for (int c = 0; c < 3; ++c)
            in.push_back(doubleWord(make.coordinate()));
    }
    for (int i = 0; i < 300; ++i) {
        std::vector<Word>& in = add("fromEuler");
        for (int c = 0; c < 3; ++c)
            in.push_back(doubleWord(make.angle()));
    }
    for (int i = 0; i < 400; ++i) {
        qm::Mat4 m = make.matrix();
        if (make.chance(0.3)) {
            // Pitch of exactly +-pi/2, and entries beyond the sine's range.
            static constexpr std::array<double, 4> pitches = {kPi / 2, -kPi / 2, kPi / 2, -kPi / 2};
            m = qm::fromEuler(make.angle(), make.pick(pitches), make.angle());
            if (make.chance(0.2)) m.m[2][1] = make.chance(0.5) ? 1.5f : -1.0000001f;
        }
        putMatrixWords(add("toEuler"), m);
    }
    for (int i = 0; i < 300; ++i) {
        std::vector<Word>& in = add("aimFrame");
        const qm::Vec3d aim = make.reach(3.0);
        putVector(in, make.chance(0.05) ? qm::Vec3d{0.0, make.uniform(-2.0, 2.0), 0.0} : aim);
        if (make.chance(0.4)) {
            putVector(in, qm::Vec3d{0.0, 1.0, 0.0});
        } else {
            putVector(in, qm::Vec3d{make.coordinate(), make.coordinate(), make.coordinate()});
        }
    }
    for (int i = 0; i < 300; ++i)
        make.putLocalParams(add("local"));
    for (int i = 0; i < 200; ++i) {
        std::vector<Word>& in = add("chain");
        const int n = 1 + make.below(4);
        in.push_back(doubleWord(n));
        for (int k = 0; k < n; ++k)
            make.putLocalParams(in);
        in.push_back(doubleWord(make.chance(0.5) ? 1.0 : 0.0));
    }
    for (int i = 0; i < 600; ++i) {
        std::vector<Word>& in = add("solve");
        in.push_back(doubleWord(make.chance(0.1) ? -0.0 : make.uniform(0.0, 10.0)));
        const double s = make.chance(0.5) ? 1.0 : (make.chance(0.1) ? make.special() : make.uniform(0.5, 2.0));
        in.push_back(doubleWord(s));
        const double len0 = make.length();
        const double len1 = make.length();
        const double chain = std::isfinite(len0 + len1) && len0 + len1 > 0.0 ? (len0 + len1) * 1.0 : 2.0;
        putVector(in, make.reach(chain * (std::isfinite(s) && s > 0.0 ? s : 1.0)));
        in.push_back(doubleWord(len0));
        in.push_back(doubleWord(len1));
        in.push_back(doubleWord(make.stretchSetting(0.001)));
        in.push_back(doubleWord(make.stretchSetting(0.4)));
        in.push_back(doubleWord(make.chance(0.5) ? 1.0 : 0.0));
    }
    for (int i = 0; i < 800; ++i) {
        std::vector<Word>& in = add("evaluate");
        in.push_back(doubleWord(make.uniform(0.0, 10.0)));
        // The carried up vector: the start, a near one, a used one, a zero one.
        switch (make.below(4)) {
            case 0:
                putVector(in, qm::Vec3d{0.0, 1.0, 0.0});
                break;
            case 1:
                putVector(in, qm::Vec3d{1e-9, 1.0, 0.0});
                break;
            case 2: {
                qm::Vec3d up{make.uniform(-1.0, 1.0), make.uniform(-1.0, 1.0), make.uniform(-1.0, 1.0)};
                putVector(in, qm::normalize(up));
                break;
            }
            default:
                putVector(in, make.chance(0.5) ? qm::Vec3d{0.0, 0.0, 0.0} : qm::Vec3d{0.001, 1.0, 0.0});
                break;
        }
        const double len0 = make.length();
        const double len1 = make.length();
        in.push_back(doubleWord(len0));
        in.push_back(doubleWord(len1));
        in.push_back(doubleWord(make.stretchSetting(0.001)));
        in.push_back(doubleWord(make.stretchSetting(0.4)));
        in.push_back(doubleWord(make.chance(0.85) ? 1.0 : 0.0));
        static constexpr std::array<double, 7> blends = {0.0, 1.0, 2.5, -0.3, 0.5, kNaN, 0.0};
        in.push_back(doubleWord(make.chance(0.5) ? make.pick(blends) : make.uniform(0.0, 1.0)));
        const double s = make.chance(0.6) ? 1.0 : (make.chance(0.1) ? make.special() : make.uniform(0.5, 2.0));
        in.push_back(doubleWord(s));
        in.push_back(doubleWord(make.chance(0.5) ? 1.0 : 0.0));
        for (int c = 0; c < 3; ++c)
            in.push_back(doubleWord(make.angle()));  // keyed rotation
        const qm::Vec3d root{make.coordinate(), make.coordinate(), make.coordinate()};
        putVector(in, root);
        const double chain = std::isfinite(len0 + len1) && len0 + len1 > 0.0 ? len0 + len1 : 2.0;
        const qm::Vec3d reach = make.reach(chain);
        putVector(in, qm::Vec3d{root.x + reach.x, root.y + reach.y, root.z + reach.z});
        for (int c = 0; c < 3; ++c)
            in.push_back(doubleWord(make.chance(0.6) ? 0.0 : make.angle()));
        static constexpr std::array<double, 6> depths = {0.0, 1.0, 1.0, 2.0, 0.0, 4.0};
        const double depth = make.pick(depths);
        in.push_back(doubleWord(depth));
        for (int k = 0; k < static_cast<int>(depth); ++k)
            make.putLocalParams(in);
    }
    return cases;
}

}  // namespace qm_bits
