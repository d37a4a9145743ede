/*
 * Makes random cases for the math and solver code, runs them, and turns them into text lines and
 * back. makeCases only draws input words; runCase reads them in the same order, calls the code
 * named by the kind and collects the result as words, so the writer and the reader of a kind must
 * change together. The runs share one global table scene, which stands in for the host: runCase
 * resets it, fills it from the inputs, and afterwards reads back the keys and the rotation written
 * to it. formatLine and parseLine know nothing of the layouts of the kinds.
 */
#include "bits/bit_cases.h"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <sstream>

#include "math/aim_frame.h"
#include "math/euler_angles.h"
#include "math/item_transforms.h"
#include "math/mat4.h"
#include "math/vector_ops.h"
#include "record/solver_instance.h"
#include "services/host_services.h"
#include "solver/evaluate_motion.h"
#include "solver/solve_limb.h"
#include "support/table_host.h"

namespace qm_bits {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = std::numbers::pi;

using qm_test::Triple;

constexpr qm_test::TableMode kMode = qm_test::TableMode::recorded;

// The four services get the same table mode. Members of HostServices other than these four are
// left as their default construction makes them.
qm::HostServices tableServices() {
    qm::HostServices services;
    services.lookup = qm_test::tableLookup(kMode);
    services.items = qm_test::tableItems(kMode);
    services.channels = qm_test::tableChannels(kMode);
    services.envelopes = qm_test::tableEnvelopes(kMode);
    return services;
}

// ---- Reading and writing the words of a case.

qm::Mat4 readMatrix(WordReader& in) {
    // Takes 16 floats row by row, the order in which putMatrix writes them. A short input is not
    // noticed here; runCase asks the reader's ok() once the reading is done.
    qm::Mat4 m{};
    for (auto& row : m.m) {
        for (float& entry : row)
            entry = in.f();
    }
    return m;
}

// The solver's channels of a bound record, as envelopes only the tables know.
constexpr int kStretchSlot = 4;
// Slots 0 to 3 are the output envelopes bound below, so the two input channels take 4 and 5 and no
// handle stands for two things.
constexpr int kBlendSlot = 5;

// Gives the same envelope handles to the instance, which the solver works on, and to the scene,
// which the tables see. Entry 2 of the angles and entry 0 of the offsets stay null: that leaves
// four outputs, in the order of the envelope indices in the key writes. The blend envelope is not
// set here, since only the evaluate kind has one and may leave it unbound.
void bindTableEnvelopes(qm::SolverInstance& instance) {
    qm_test::TableScene& scene = qm_test::tableScene();
    scene.outputs = {qm_test::tableEnvelope(0), qm_test::tableEnvelope(1), qm_test::tableEnvelope(2),
                     qm_test::tableEnvelope(3)};
    instance.angleEnvelopes = {scene.outputs[0], scene.outputs[1], nullptr};
    instance.offsetEnvelopes = {nullptr, scene.outputs[2], scene.outputs[3]};
    instance.stretchEnvelope = qm_test::tableEnvelope(kStretchSlot);
    scene.stretch = instance.stretchEnvelope;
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

// Adds one item to the scene and sets its 15 doubles, three for each code in kLocalCodes. That
// array must keep the order in which putLocalParams writes, or a rotation would be taken for a
// position without any error.
HostItem readTableItem(WordReader& in, HostItem parent) {
    const HostItem item = qm_test::addItem(parent);
    for (const std::int32_t code : kLocalCodes)
        qm_test::setParam(item, code, readTriple(in));
    return item;
}

// The count comes first, so no key writes at all still give one word, 0. The keys follow in the
// order they are stored, which makes that order part of the expected bits: two keys give 1 + 2 * 3
// = 7 words.
void putKeys(std::vector<Word>& out) {
    const std::vector<qm_test::TableKeyWrite>& keys = qm_test::tableScene().keys;
    out.push_back(doubleWord(static_cast<double>(keys.size())));
    for (const qm_test::TableKeyWrite& key : keys) {
        out.push_back(doubleWord(key.envelope));
        out.push_back(doubleWord(key.time));
        out.push_back(doubleWord(key.value));
    }
}

}  // namespace

// Each branch reads its inputs, calls the code under test and appends to out. When the result is
// false, out may already hold words, because the last check comes after the branch has run; a
// caller must then use only the error.
bool runCase(const BitCase& bitCase, std::vector<Word>& out, std::string& error) {
    out.clear();
    WordReader in(bitCase.inputs);
    const std::string& kind = bitCase.kind;
    // The scene outlives a case, so it is cleared before any item is added or value set. Otherwise
    // items and key writes of the case before could show up in this one.
    qm_test::resetTableScene();
    qm_test::TableScene& scene = qm_test::tableScene();
    const qm::HostServices services = tableServices();
    if (kind == "multiply") {
        // The operands are read into named values, one statement each, because C++ leaves the
        // order in which function arguments are evaluated open. Two reads inside one call could
        // swap a and b. The same holds for the other kinds with more than one input.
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
        // Filled by aimFrame as a second result. The frame is written in one statement and newUp
        // in the next, so the call has finished before newUp is read; together they give 16 + 3 =
        // 19 words.
        qm::Vec3d newUp{};
        putMatrix(out, qm::aimFrame(aim, up, newUp));
        putVector(out, newUp);
    } else if (kind == "local") {
        const HostItem item = readTableItem(in, nullptr);
        // The time 0.5 is no input of the case. The parameters are set without a time, so it is
        // simply a fixed argument here and in the chain kind.
        putMatrix(out, qm::itemLocalMatrix(services.items, item, 0.5));
    } else if (kind == "chain") {
        const int n = in.count();
        // Checked before the items are read, since n indexes an array of six and the call below
        // starts from chain[0], which would be null with no item.
        if (n < 1 || n > 6) {
            error = "a chain of 1 to 6 items";
            return false;
        }
        // Read top-down: the first item is the lowest, each next one its parent.
        std::array<HostItem, 6> chain{};
        for (int i = 0; i < n; ++i)
            chain[static_cast<std::size_t>(i)] = readTableItem(in, nullptr);
        // The items had to be added without a parent, as the parent comes later in the input than
        // its child. With n = 3 this links 0 to 1 and 1 to 2, and item 2 stays the top with a null
        // parent.
        for (int i = 0; i + 1 < n; ++i)
            qm_test::tableItem(chain[static_cast<std::size_t>(i)])->parent = chain[static_cast<std::size_t>(i + 1)];
        const bool flag = in.d() != 0.0;
        putMatrix(out,
                  qm::chainWorldMatrix(services.items, chain[0], nullptr, 0.5,
                                       flag ? qm::StartPivotRotation::included : qm::StartPivotRotation::excluded));
    } else if (kind == "solve") {
        const double time = in.d();
        scene.stretchValue = in.d();
        const qm::Vec3d reach = readVector(in);
        qm::SolverInstance instance;
        const double len0 = in.d();
        const double len1 = in.d();
        instance.autoStretch = in.d();
        instance.maxStretch = in.d();
        scene.keyExists = in.d() != 0.0;
        // All inputs of this kind are read by now, so a line that does not fit is turned down
        // before the solver runs on it.
        if (!in.ok()) {
            error = "inputs do not fit the layout of " + kind;
            return false;
        }
        instance.boneLengths = {len0, len1};
        bindTableEnvelopes(instance);
        // The solver's result is seen only through the keys it writes to the bound envelopes;
        // nothing else of the instance goes into the output.
        qm::solveLimb(services.channels, services.envelopes, instance, time, reach);
        putKeys(out);
    } else if (kind == "evaluate") {
        qm::SolverInstance instance;
        const double time = in.d();
        instance.upHint = readVector(in);
        const double len0 = in.d();
        const double len1 = in.d();
        instance.autoStretch = in.d();
        instance.maxStretch = in.d();
        const bool blendBound = in.d() != 0.0;
        scene.blendValue = in.d();
        scene.stretchValue = in.d();
        scene.keyExists = in.d() != 0.0;
        scene.keyedRotation = readTriple(in);
        const Triple rootPosition = readTriple(in);
        const Triple controllerPosition = readTriple(in);
        const Triple rootPivotRotation = readTriple(in);
        const int depth = in.count();
        // The limit is the size of the array below. A depth of 0 is fine here, unlike in a chain:
        // ancestors[0] then stays null and the root item is added without a parent.
        if (depth > 6) {
            error = "at most 6 ancestors";
            return false;
        }
        // The ancestors are read from the root's parent up.
        std::array<HostItem, 6> ancestors{};
        for (int i = 0; i < depth; ++i)
            ancestors[static_cast<std::size_t>(i)] = readTableItem(in, nullptr);
        for (int i = 0; i + 1 < depth; ++i)
            qm_test::tableItem(ancestors[static_cast<std::size_t>(i)])->parent =
                ancestors[static_cast<std::size_t>(i + 1)];
        if (!in.ok()) {
            error = "inputs do not fit the layout of " + kind;
            return false;
        }
        // A bound rig: its end item, controller, rest lengths and channels set, so that the
        // evaluation makes no other call than the tables answer.
        instance.rootItem = qm_test::addItem(ancestors[0]);
        instance.controllerItem = qm_test::addItem();
        instance.endItem = qm_test::addItem();
        // World positions are entries of their own in the table and are not worked out from the
        // ancestors. The root's position and the ancestors' parameters are therefore independent
        // inputs of a case.
        qm_test::setParam(instance.rootItem, HOST_PARAM_WORLD_POSITION, rootPosition);
        qm_test::setParam(instance.rootItem, HOST_PARAM_PIVOT_ROTATION, rootPivotRotation);
        qm_test::setParam(instance.controllerItem, HOST_PARAM_WORLD_POSITION, controllerPosition);
        instance.boneLengths = {len0, len1};
        bindTableEnvelopes(instance);
        scene.blend = qm_test::tableEnvelope(kBlendSlot);
        // The scene knows the blend envelope and its value in either case. An unbound blend is
        // shown to the evaluation only by the null pointer in the instance.
        instance.blendEnvelope = blendBound ? scene.blend : nullptr;

        const HostMotionAccess access = qm_test::tableAccess(instance.rootItem, time);
        qm::evaluateInstance(services, &instance, &access);

        // The flag goes first because the three rotation values are written whether or not the
        // evaluation set them, which keeps the layout fixed. The up hint is read from the instance
        // after the call, as the evaluation may change it. With no keys the output has 1 + 3 + 3 +
        // 1 = 8 words.
        out.push_back(doubleWord(scene.rotationWritten ? 1.0 : 0.0));
        putVector(out, qm::Vec3d{scene.rotation[0], scene.rotation[1], scene.rotation[2]});
        putVector(out, instance.upHint);
        putKeys(out);
    } else {
        error = "unknown kind " + kind;
        return false;
    }
    // The common check for the kinds that did not ask ok() before their call. For those the code
    // has already run on whatever the reader gave, and the result is dropped here.
    if (!in.ok()) {
        error = "inputs do not fit the layout of " + kind;
        return false;
    }
    return true;
}

// Each word brings its own leading space, so the line has no trailing one and " =" stands as a
// token by itself even when there are no outputs. parseLine splits at white space, so a kind must
// not contain any.
std::string formatLine(const BitCase& bitCase, const std::vector<Word>& outputs) {
    std::string line = bitCase.kind;
    for (const Word& word : bitCase.inputs)
        line += ' ' + toText(word);
    line += " =";
    for (const Word& word : outputs)
        line += ' ' + toText(word);
    return line;
}

// False for an empty line, a word that does not parse, a second "=" or none at all; bitCase and
// outputs may then be partly filled. Nothing after the "=" is accepted and gives empty outputs.
// Neither the kind nor the number of words is checked, which is left to runCase.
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

// Draws the inputs from one generator, so every value depends on how many draws came before it.
// Adding, removing or moving a draw changes the cases that follow, even with the same seed. The
// standard fixes the numbers of mt19937_64 but not the algorithms of the distributions, so another
// standard library may also give other cases.
class CaseMaker {
public:
    explicit CaseMaker(std::uint64_t seed) : random_(seed) {}

    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random_); }
    bool chance(double p) { return uniform(0.0, 1.0) < p; }
    // The upper bound of the distribution is inclusive, hence n - 1: below(4) gives 0 to 3. n must
    // be at least 1.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    // Each place in the array is equally likely, so a value listed twice comes twice as often. The
    // blend and depth tables below use this to favour some values.
    template <std::size_t N>
    double pick(const std::array<double, N>& kValues) {
        return kValues[static_cast<std::size_t>(below(static_cast<int>(N)))];
    }

    // A value that is now and then NaN, an infinity, a signed zero or another edge.
    double special() {
        // Some entries matter because of float: 1e-300 becomes zero there, -1e-45 rounds to the
        // smallest subnormal, and -3e38 still fits. Pairs such as 0.0 and -0.0 differ in their
        // bits only by the sign, which a comparison of bits can tell apart.
        static constexpr std::array<double, 14> kValues = {kNaN, -kNaN,  kInf,   -kInf, 0.0,   -0.0, 1.0,
                                                           -1.0, 1e-300, -1e-45, 1e39,  -3e38, 0.5,  2.0};
        return pick(kValues);
    }
    // The second chance applies only to what the first leaves: 10% come from the table, 0.9 * 0.25
    // = 22.5% are plain zero and the other 67.5% are spread over a full turn.
    double angle() {
        if (chance(0.1)) {
            static constexpr std::array<double, 12> kValues = {0.0,  -0.0, kPi / 2, -kPi / 2, kPi,   -kPi,
                                                               kNaN, kInf, -kInf,   3.0,      -2.95, 1e10};
            return pick(kValues);
        }
        if (chance(0.25)) return 0.0;
        return uniform(-kPi, kPi);
    }
    double coordinate() {
        if (chance(0.06)) return special();
        if (chance(0.2)) return 0.0;
        return uniform(-5.0, 5.0);
    }
    // Half of what is not special is exactly 1, so about 47% of the factors leave their axis
    // unscaled.
    double scaleFactor() {
        if (chance(0.06)) return special();
        if (chance(0.5)) return 1.0;
        return uniform(0.2, 3.0);
    }

    // Zeros come with either sign, because the sign of a zero can carry through products and sums
    // into the bits of the result.
    float entry() {
        if (chance(0.05)) return static_cast<float>(special());
        if (chance(0.2)) return chance(0.5) ? 0.0f : -0.0f;
        return static_cast<float>(uniform(-2.0, 2.0));
    }

    // Picks one of six shapes with equal chance. Most build on fromEuler, so these inputs depend
    // on the code under test too; the drawn matrix is then stored in the case as plain words.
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
                // One to four writes, though two may hit the same entry and the later one then
                // stays. An entry can also be a zero that lands on the diagonal.
                const int n = 1 + below(4);
                for (int i = 0; i < n; ++i)
                    m.m[below(4)][below(4)] = entry();
                return m;
            }
            case 4: {  // singular: a row repeated or a zero row
                qm::Mat4 m = qm::fromEuler(angle(), angle(), angle());
                const int r = below(3);
                // Picks another of the first three rows: s is r + 1 or r + 2, wrapped at 3, so r =
                // 2 gives 0 or 1 and never 2 itself. Row 3 is neither read nor changed.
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
        // Drawn even when the axes differ, in which case s goes unused and three more factors are
        // drawn.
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
        // Leaves a direction along the Y axis, parallel to the up vector (0, 1, 0) that many cases
        // use, where the up vector alone cannot settle the frame.
        if (chance(0.1)) dx = dz = 0.0;  // straight up or down
        const double n = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Keeps the division below from 0 / 0. This fallback has length 1 whatever the chain's
        // length is.
        if (n == 0.0) return qm::Vec3d{0.0, 0.0, 1.0};
        // One in ten aims at the chain's full length, where a limb is just straight; the others
        // run from 0 to 1.8 times it. With a chain of 3 that is up to 5.4, so nearly half of them
        // lie out of reach without stretching.
        const double length = chain * (chance(0.1) ? 1.0 : uniform(0.0, 1.8));
        return qm::Vec3d{dx / n * length, dy / n * length, dz / n * length};
    }

    double length() {
        if (chance(0.05)) {
            static constexpr std::array<double, 5> kValues = {0.0, -0.0, kNaN, kInf, 1e-9};
            return pick(kValues);
        }
        return chance(0.3) ? 1.0 : uniform(0.1, 4.0);
    }
    // Now and then special; otherwise 40% take the value given by the caller and the rest lie
    // between 0 and 1. The callers pass 0.001 for autoStretch and 0.4 for maxStretch.
    double stretchSetting(double usual) {
        if (chance(0.05)) return special();
        return chance(0.4) ? usual : uniform(0.0, 1.0);
    }

private:
    std::mt19937_64 random_;
};

void putMatrixWords(std::vector<Word>& in, const qm::Mat4& m) { putMatrix(in, m); }

}  // namespace

// Makes 4150 cases, kind after kind, from a single CaseMaker. A new kind added after the last loop
// leaves the cases before it as they are, while one put in between, or a changed loop count,
// shifts the draws of those after it.
std::vector<BitCase> makeCases(std::uint64_t seed) {
    CaseMaker make(seed);
    std::vector<BitCase> cases;
    // The reference points into the last element of cases, and the next add may move the elements.
    // It must be filled before add is called again, which is why each loop pass fetches its own.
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
            static constexpr std::array<double, 4> kPitches = {kPi / 2, -kPi / 2, kPi / 2, -kPi / 2};
            m = qm::fromEuler(make.angle(), make.pick(kPitches), make.angle());
            // Puts the entry outside -1 to 1, far off with 1.5 and by the smallest possible step
            // with -1.0000001f, which is the next float below -1. An arcsine without a clamp would
            // give NaN for either.
            if (make.chance(0.2)) m.m[2][1] = make.chance(0.5) ? 1.5f : -1.0000001f;
        }
        putMatrixWords(add("toEuler"), m);
    }
    for (int i = 0; i < 300; ++i) {
        std::vector<Word>& in = add("aimFrame");
        const qm::Vec3d aim = make.reach(3.0);
        // The reach is drawn in any case and replaced one time in twenty by an aim on the Y axis,
        // which is parallel to the fixed up hint chosen below in 40% of the cases.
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
        // One to four items, within the six that runCase takes. A chain of two has 1 + 2 * 15 + 1
        // = 32 words.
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
        // The lengths are drawn before the reach, which depends on them, although the layout puts
        // the reach first. A sum that is zero or not finite gives no usable scale, so 2 stands in
        // for it. Lengths 1 and 2 with a stretch of 1.5 give a reach scaled by 4.5.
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
        // Holds values below 0 and above 1 as well as NaN, which a blend between 0 and 1 has to
        // cope with. The second 0.0 makes an unblended case twice as likely as any other entry.
        static constexpr std::array<double, 7> kBlends = {0.0, 1.0, 2.5, -0.3, 0.5, kNaN, 0.0};
        in.push_back(doubleWord(make.chance(0.5) ? make.pick(kBlends) : make.uniform(0.0, 1.0)));
        const double s = make.chance(0.6) ? 1.0 : (make.chance(0.1) ? make.special() : make.uniform(0.5, 2.0));
        in.push_back(doubleWord(s));
        in.push_back(doubleWord(make.chance(0.5) ? 1.0 : 0.0));
        for (int c = 0; c < 3; ++c)
            in.push_back(doubleWord(make.angle()));  // keyed rotation
        const qm::Vec3d root{make.coordinate(), make.coordinate(), make.coordinate()};
        putVector(in, root);
        const double chain = std::isfinite(len0 + len1) && len0 + len1 > 0.0 ? len0 + len1 : 2.0;
        const qm::Vec3d reach = make.reach(chain);
        // The controller is placed relative to the root, so that their distance, and not the
        // position itself, follows the chain's length. A root at (1, 0, 0) with a reach of (0, 3,
        // 0) puts it at (1, 3, 0).
        putVector(in, qm::Vec3d{root.x + reach.x, root.y + reach.y, root.z + reach.z});
        for (int c = 0; c < 3; ++c)
            in.push_back(doubleWord(make.chance(0.6) ? 0.0 : make.angle()));
        // Depths 0 and 1 are listed twice and make up two thirds of the picks; the largest, 4,
        // stays within the limit of six. A case has 25 words and 15 more for each ancestor, so a
        // depth of 2 gives 55.
        static constexpr std::array<double, 6> kDepths = {0.0, 1.0, 1.0, 2.0, 0.0, 4.0};
        const double depth = make.pick(kDepths);
        in.push_back(doubleWord(depth));
        for (int k = 0; k < static_cast<int>(depth); ++k)
            make.putLocalParams(in);
    }
    return cases;
}

}  // namespace qm_bits
