// Reading scene files. A file is untrusted: every value is checked, and the first problem ends
// the reading with one line naming the JSON path of the bad value.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

#include "standin/scene_file.h"
#include "host/motion_handler.h"
#include "standin/native_path.h"
#include "standin/parallel_tasks.h"
#include "standin/scene_file_document.h"
#include "standin/scene_file_json.h"
#include "standin/scene_file_text.h"

namespace standin {

using scenefile::Json;

namespace {

// What a failed check throws. It travels from fail() up to parseDocumentText, which joins the two
// parts as "path: message" and puts "(document)" where the path is empty. It does not derive from
// std::exception, so it needs a handler of its own.
struct FileError {
    std::string path;
    std::string message;
};

// Marked noreturn so that functions with a result, such as readKind, may end in a call of it
// without a return statement.
[[noreturn]] void fail(const std::string& path, const std::string& message) { throw FileError{path, message}; }

// The segment may be a field name taken from the file and so hold any characters; it goes through
// pointerSegment before it joins the path. The overload for an index has digits only and skips
// that.
std::string at(const std::string& base, const std::string& segment) {
    return base + "/" + scenefile::pointerSegment(segment);
}

std::string at(const std::string& base, std::size_t index) { return base + "/" + std::to_string(index); }

// Makes text from the file fit for a one-line message. The cut comes before the escaping, so 80
// counts bytes of the source and the result may be longer.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text.substr(0, 80)) {
        if (c == '"' || c == '\\') out += '\\';
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // turn into '?' along with the control characters.
        if (static_cast<unsigned char>(c) < 0x20)
            out += '?';
        else
            out += c;
    }
    if (text.size() > 80) out += "...";
    return out + "\"";
}

const char* typeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::object:
            return "an object";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::string:
            return "a text";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return "a number";
        default:
            return "an unknown value";
    }
}

[[noreturn]] void wrongType(const Json& j, const std::string& path, const char* expected) {
    fail(path, std::string("expected ") + expected + ", found " + typeName(j));
}

// An object whose fields are all among `allowed`.
const Json& object(const Json& j, const std::string& path, std::initializer_list<const char*> allowed) {
    // The type comes first because the iterator's key() in the loop below works for objects only.
    if (!j.is_object()) wrongType(j, path, "an object");
    for (auto it = j.begin(); it != j.end(); ++it) {
        const bool known =
            std::any_of(allowed.begin(), allowed.end(), [&](const char* name) { return it.key() == name; });
        if (!known) fail(at(path, it.key()), "unknown field");
    }
    return j;
}

// An explicit null in the file counts as present: it comes back as a pointer to a null value,
// which the type checks then refuse. "parent" is the one field whose reader accepts null. The
// pointer leads into the document, so it must not outlive a change to the object.
const Json* optionalField(const Json& obj, const char* name) {
    const auto it = obj.find(name);
    return it == obj.end() ? nullptr : &*it;
}

// The error's path ends in the absent field's name, the place where the value would have stood.
const Json& requiredField(const Json& obj, const std::string& path, const char* name) {
    const Json* f = optionalField(obj, name);
    if (f == nullptr) fail(at(path, name), "missing");
    return *f;
}

const Json& array(const Json& j, const std::string& path) {
    if (!j.is_array()) wrongType(j, path, "an array");
    return j;
}

// Takes a view rather than a Json so that it also serves the names of bare items, which are not
// kept as Json texts. The limit is in bytes, so a text of multi-byte characters reaches it sooner.
void checkText(std::string_view s, const std::string& path, std::size_t maxBytes) {
    if (s.size() > maxBytes) fail(path, "longer than " + std::to_string(maxBytes) + " bytes");
    if (s.find('\0') != std::string_view::npos) fail(path, "holds a NUL character");
}

// Gives a reference into the document, not a copy. readStream relies on this to move a long text
// out; text() is the variant that copies.
const std::string& checkedText(const Json& j, const std::string& path, std::size_t maxBytes) {
    if (!j.is_string()) wrongType(j, path, "a text");
    const auto& s = j.get_ref<const std::string&>();
    checkText(s, path, maxBytes);
    return s;
}

std::string text(const Json& j, const std::string& path, std::size_t maxBytes) {
    return checkedText(j, path, maxBytes);
}

std::string name(const Json& j, const std::string& path) { return text(j, path, scenefile::kMaxNameBytes); }

// Whole numbers are accepted too and become doubles, so one beyond 2^53 may be rounded.
double finiteNumber(const Json& j, const std::string& path) {
    if (!j.is_number()) wrongType(j, path, "a number");
    const double v = j.get<double>();
    if (!std::isfinite(v)) fail(path, "not a finite number");
    return v;
}

// A number, or one of the texts "NaN", "Infinity", "-Infinity".
double anyNumber(const Json& j, const std::string& path) {
    // The three words must match exactly; a number written as a text, such as "1.5", is refused.
    if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        if (s == scenefile::kNaN) return std::numeric_limits<double>::quiet_NaN();
        if (s == scenefile::kInfinity) return std::numeric_limits<double>::infinity();
        if (s == scenefile::kMinusInfinity) return -std::numeric_limits<double>::infinity();
        fail(path, "expected a number or \"NaN\", \"Infinity\", \"-Infinity\", found " + quoted(s));
    }
    return finiteNumber(j, path);
}

// Both bounds are inclusive. A number written as 2.0 is a float to the parser and is refused even
// though its value is whole.
std::int64_t integer(const Json& j, const std::string& path, std::int64_t lo, std::int64_t hi) {
    if (!j.is_number_integer()) {
        if (j.is_number_float()) fail(path, "expected a whole number");
        wrongType(j, path, "a whole number");
    }
    // An unsigned value above the signed 64-bit maximum would turn negative in the conversion
    // below: with the range -10..10, 18446744073709551615 would become -1 and pass. So it is
    // compared as unsigned first. The cast of hi needs hi >= 0.
    if (j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(hi)) {
        fail(path, "out of range " + std::to_string(lo) + ".." + std::to_string(hi));
    }
    const auto v = j.get<std::int64_t>();
    if (v < lo || v > hi) fail(path, "out of range " + std::to_string(lo) + ".." + std::to_string(hi));
    return v;
}

// Accepts both layouts of a key. The time must be finite, as the callers order keys by it, while
// the value may also be NaN or an infinity. The order between keys is the callers' check, since
// one key cannot show it.
KeyData readKey(const Json& j, const std::string& path) {
    if (j.is_array()) {
        // [time, value]: a key without shape or weights.
        if (j.size() != 2) fail(path, "a key pair must hold two values, [time, value]");
        KeyData k;
        k.time = finiteNumber(j[0], at(path, std::size_t{0}));
        k.value = anyNumber(j[1], at(path, std::size_t{1}));
        return k;
    }
    object(j, path, {"time", "value", "shape", "tension", "continuity", "bias"});
    KeyData k;
    k.time = finiteNumber(requiredField(j, path, "time"), at(path, "time"));
    k.value = anyNumber(requiredField(j, path, "value"), at(path, "value"));
    // Without "shape" the key keeps the one that KeyData starts with; the same holds for the three
    // weights below.
    if (const Json* s = optionalField(j, "shape")) {
        const std::string shape = text(*s, at(path, "shape"), 64);
        const auto found = scenefile::shapeOfName(shape);
        if (!found) fail(at(path, "shape"), "unknown shape " + quoted(shape) + " (tcb, linear, stepped)");
        k.shape = *found;
    }
    // Pairs each field name with the member it fills. The pointers lead into k, so the table is of
    // use only while k stays where it is.
    const std::pair<const char*, double*> weights[] = {
        {"tension", &k.tension}, {"continuity", &k.continuity}, {"bias", &k.bias}};
    for (const auto& [field, target] : weights) {
        if (const Json* w = optionalField(j, field)) {
            *target = finiteNumber(*w, at(path, field));
            // finiteNumber has ruled out NaN, so these two comparisons cover every bad value. The
            // target is already written by then, which does no harm: fail throws and k is dropped.
            if (*target < -1.0 || *target > 1.0) fail(at(path, field), "out of range -1..1");
        }
    }
    return k;
}

// Where a pair [time, value] comes from: the file itself (version 2 on), or an object
// {"time": t, "value": v} of a version 1 file that the reading held as a pair.
enum class KeyPairs { Written, FromObjects };

// A list held as pairs outside the document (scene_file_document.h): each key was an array, or
// an object read as one, of two numbers.
std::vector<KeyData> readHeldKeys(const std::vector<scenefile::KeyPair>& held, const std::string& path,
                                  KeyPairs pairs) {
    // Made at full size at once, so shape and weights stand at their defaults and only time and
    // value are filled in.
    std::vector<KeyData> keys(held.size());
    for (std::size_t i = 0; i < held.size(); ++i) {
        keys[i].time = held[i].time;
        keys[i].value = held[i].value;
        // Written as a negated > so that equal times fail as well: times 1, 2, 2 stop at index 2.
        if (i > 0 && !(keys[i].time > keys[i - 1].time)) {
            // The path must match what the file shows: index 0 of a pair, as in ".../2/0", or the
            // field of an object, as in ".../2/time".
            fail(pairs == KeyPairs::Written ? at(at(path, i), std::size_t{0}) : at(at(path, i), "time"),
                 "keys must come in increasing time order");
        }
    }
    return keys;
}

// A held list is read once: its memory goes as soon as the keys are out, so that the held lists
// and the scene's keys made of them are not all in memory at once.
std::vector<KeyData> readKeys(scenefile::Document& doc, const Json& j, const std::string& path, KeyPairs pairs) {
    // A binary value in the document stands for a key list held outside it as plain pairs;
    // takeKeyList hands that list over.
    if (j.is_binary()) {
        std::vector<scenefile::KeyPair> held = scenefile::takeKeyList(doc, j);
        return readHeldKeys(held, path, pairs);
    }
    // All other lists are read key by key, and pairs and objects may be mixed in one list.
    array(j, path);
    std::vector<KeyData> keys;
    keys.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
        KeyData k = readKey(j[i], at(path, i));
        if (!keys.empty() && !(k.time > keys.back().time)) {
            // In a version 1 file an array here may be an object that was compacted while the
            // document was built, so its error names "time" rather than index 0.
            fail(j[i].is_array() && pairs == KeyPairs::Written ? at(at(path, i), std::size_t{0})
                                                               : at(at(path, i), "time"),
                 "keys must come in increasing time order");
        }
        keys.push_back(k);
    }
    return keys;
}

// Each element is an object with a single field whose name tells the kind of value. The order of
// the elements is the order of the stream.
DataStream readStream(scenefile::Document& doc, const Json& j, const std::string& path, KeyPairs pairs) {
    array(j, path);
    DataStream data;
    for (std::size_t i = 0; i < j.size(); ++i) {
        const std::string vp = at(path, i);
        object(j[i], vp, {"text", "float", "envelope"});
        // object() has already refused other names, so a size of 1 means that one of the three is
        // there. The last branch below depends on this: it indexes "envelope" in a const object
        // without looking for it first.
        if (j[i].size() != 1) fail(vp, "expected exactly one of \"text\", \"float\", \"envelope\"");
        if (const Json* t = optionalField(j[i], "text")) {
            // Moved out of the document, which is the reader's own and not read again there: a
            // stream's texts may be much of a file.
            auto& kept = const_cast<std::string&>(checkedText(*t, at(vp, "text"), scenefile::kMaxTextBytes));
            data.push_back(StreamValue::makeText(std::move(kept)));
        } else if (const Json* f = optionalField(j[i], "float")) {
            const double v = anyNumber(*f, at(vp, "float"));
            // Refused only when it would round to an infinity: the decimal of FLT_MAX
            // (3.4028235e+38) is a little above it as a double. Halfway above FLT_MAX rounds up.
            constexpr double kRoundsToInfinity = 0x1.ffffffp+127;
            // The isfinite test lets NaN and the infinities that the file names pass on to the
            // float. A finite 3.5e38 is refused here instead of silently becoming an infinity.
            if (std::isfinite(v) && std::fabs(v) >= kRoundsToInfinity) {
                fail(at(vp, "float"), "out of single-precision range");
            }
            data.push_back(StreamValue::makeFloat(static_cast<float>(v)));
        } else {
            // Envelopes inside a stream follow the same key rules as the scene's own, down to the
            // version's way of naming a key's time in errors.
            data.push_back(StreamValue::makeEnvelope(readKeys(doc, j[i]["envelope"], at(vp, "envelope"), pairs)));
        }
    }
    return data;
}

// A first pass over the text that builds nothing: it finds syntax errors, duplicate fields and
// deep nesting, and knows the path of the value it is at when it stops.
class ParseWatcher {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    // For the values only their position matters, so these callbacks drop what they are given. A
    // callback that returns false ends the parse.
    bool null() { return scalar(); }
    bool boolean(bool) { return scalar(); }
    bool number_integer(number_integer_t) { return scalar(); }
    bool number_unsigned(number_unsigned_t) { return scalar(); }
    bool number_float(number_float_t, const string_t&) { return scalar(); }
    bool string(string_t&) { return scalar(); }
    bool binary(binary_t&) { return scalar(); }
    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    // The key is noted and inValue set before the duplicate check, so that path() already ends in
    // this name: {"a": 1, "a": 2} stops with the path "/a".
    bool key(string_t& key) {
        Frame& f = frames_.back();
        f.key = key;
        f.inValue = true;
        if (!f.keys.insert(key).second) return stop(path(), "duplicate field");
        return true;
    }
    // Called by the parser on a syntax error. The exception is turned into a message here and not
    // thrown.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        return stop(path(), parserMessage(e.what()));
    }

    // Empty when the whole text passed. This, not the result of sax_parse, is what parseGeneral
    // goes by.
    const std::optional<FileError>& error() const { return error_; }

    // Static because the builder and parseDocumentText shorten the library's messages with it too.
    static std::string parserMessage(const char* what) {
        // nlohmann's messages start with "[json.exception.parse_error.101] parse error at ...".
        std::string m = what;
        // Cuts the bracketed prefix, so that the message begins with "parse error at". A message
        // without that prefix is kept whole.
        const auto close = m.find("] ");
        if (m.rfind("[json.exception.", 0) == 0 && close != std::string::npos) m = m.substr(close + 2);
        // The parser quotes what it last read, which may hold any bytes; keep the line printable.
        for (char& c : m) {
            // Stricter than quoted(): bytes above 0x7e go too, so the message ends up as plain
            // ASCII.
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x20 || u > 0x7e) c = '?';
        }
        return m;
    }

private:
    // The state of one open object or array; frames_ holds them from the outermost to the
    // innermost.
    struct Frame {
        bool object;
        // The field names met so far, for finding duplicates. Stays empty for an array, and goes
        // with the frame when the object closes.
        std::set<std::string> keys;
        std::string key;
        bool inValue;  // between a key (or an array element's start) and the end of its value
        // Elements started so far, counted for arrays only. The current element's index is count -
        // 1.
        std::size_t count;
    };

    // A plain value starts and ends in one step, so inValue is false again when the parser moves
    // on.
    bool scalar() {
        elementStarts();
        valueEnds();
        return true;
    }
    // The parent counts this container as its element before the new frame is pushed; the other
    // way round, a new array would count itself. The depth check comes between the two, so a
    // refusal is placed at the container that was one too many, and at most kMaxNesting frames are
    // ever open.
    bool open(bool object) {
        elementStarts();
        if (frames_.size() >= scenefile::kMaxNesting) {
            return stop(path(), "nested deeper than " + std::to_string(scenefile::kMaxNesting) + " levels");
        }
        frames_.push_back(Frame{object, {}, {}, false, 0});
        return true;
    }
    // The closed container was itself a value of its parent, so once its frame is gone the
    // parent's value has ended.
    bool close() {
        frames_.pop_back();
        valueEnds();
        return true;
    }
    // Only arrays need this: in an object, key() marks the start of a value. At the top of the
    // document there is no frame to mark.
    void elementStarts() {
        if (!frames_.empty() && !frames_.back().object) {
            ++frames_.back().count;
            frames_.back().inValue = true;
        }
    }
    void valueEnds() {
        if (!frames_.empty()) frames_.back().inValue = false;
    }
    // Keeps the first error, so a later call cannot replace it. Returning false passes straight
    // through the callbacks and stops the parser.
    bool stop(const std::string& where, const std::string& message) {
        if (!error_) error_ = FileError{where, message};
        return false;
    }
    // A problem between two values is placed at the object or array that holds them.
    std::string path() const {
        // Walks inward and ends at the first frame that is between values. For {"items": [{"name":
        // 1, "name": 2}]} the frames give "items", then index 1 - 1 = 0, then "name":
        // "/items/0/name".
        std::string p;
        for (const Frame& f : frames_) {
            if (f.object && f.inValue)
                p = at(p, f.key);
            else if (!f.object && f.inValue)
                p = at(p, f.count - 1);
            else
                break;
        }
        return p;
    }

    std::vector<Frame> frames_;
    std::optional<FileError> error_;
};

// Builds the document as Json::parse does, but holds each key of the old layout, an object
// {"time": t, "value": v}, as the pair [t, v] that the current layout writes, and trims the
// arrays' spare room: the document then takes about twice the file's size rather than twenty
// times. Runs after ParseWatcher has checked the text.
class CompactDocumentBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit CompactDocumentBuilder(Json& root) : root_(root) {}

    bool null() { return place(Json(nullptr)) != nullptr; }
    bool boolean(bool v) { return place(Json(v)) != nullptr; }
    bool number_integer(number_integer_t v) { return place(Json(v)) != nullptr; }
    bool number_unsigned(number_unsigned_t v) { return place(Json(v)) != nullptr; }
    bool number_float(number_float_t v, const string_t&) { return place(Json(v)) != nullptr; }
    bool string(string_t& v) { return place(Json(std::move(v))) != nullptr; }
    bool binary(binary_t& v) { return place(Json::binary(std::move(v))) != nullptr; }
    // The container is put in its place first and its address pushed, so that its contents are
    // built where they will stay and nothing has to be copied at the end.
    bool start_object(std::size_t) {
        open_.push_back(place(Json(Json::value_t::object)));
        return true;
    }
    // Makes the member, null at first, and remembers where its value goes. The pointer is needed
    // only until that value is placed; a nested object may overwrite it, since the next field
    // starts with a key of its own.
    bool key(string_t& name) {
        member_ = &(*open_.back())[name];
        return true;
    }
    // Compacting waits until the object is complete and off the stack, because it may turn the
    // object into an array, and no open pointer should lead to it then.
    bool end_object() {
        Json& object = *open_.back();
        open_.pop_back();
        compactKey(object);
        return true;
    }
    bool start_array(std::size_t) {
        open_.push_back(place(Json(Json::value_t::array)));
        return true;
    }
    bool end_array() {
        // Trimming may move the elements. That is possible only now: all containers inside this
        // array are closed, so open_ holds no pointer to them.
        open_.back()->get_ref<Json::array_t&>().shrink_to_fit();
        open_.pop_back();
        return true;
    }
    // ParseWatcher has accepted the same text before, so this is a fallback. It throws, and the
    // error has no path.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        throw FileError{"", ParseWatcher::parserMessage(e.what())};
    }

private:
    // Puts a value where the text has it: the document, the next element of the innermost open
    // array, or the member just named. The innermost open value is never moved while it is open:
    // only it grows.
    Json* place(Json&& value) {
        // With nothing open, the value is the document itself. The caller gets the address of the
        // value's final place, which start_object and start_array push.
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& parent = *open_.back();
        if (parent.is_array()) {
            parent.get_ref<Json::array_t&>().push_back(std::move(value));
            return &parent.get_ref<Json::array_t&>().back();
        }
        *member_ = std::move(value);
        return member_;
    }

    static void compactKey(Json& object) { scenefile::compactKeyObject(object); }

    Json& root_;
    // The open objects and arrays, innermost last, as pointers into the document under root_.
    std::vector<Json*> open_;
    // Where the next value goes while the innermost open value is an object; set by key().
    Json* member_ = nullptr;
};

// Checks the document against the format and makes the scene from it. It is good for one read(),
// which moves the finished scene and instances out. A failed check throws out of read(), and the
// half-made scene goes with the Reader.
class Reader {
public:
    // Keeps references to both arguments, so they must live until read() is done.
    Reader(scenefile::Document& document, const SceneFileProgress& progress)
        : document_(document), doc_(document.root), progress_(progress) {}

    // The order of the steps is set here and not by the file: the version comes before anything
    // that holds keys, and the items before the selection that refers to them. out is written only
    // at the end, after every check has passed.
    void read(SceneDocument& out) {
        object(doc_, "", {"format", "version", "fps", "frames", "baked", "items", "groups", "selection"});
        const Json& format = requiredField(doc_, "", "format");
        if (text(format, "/format", 64) != scenefile::kFormatName) {
            fail("/format", std::string("expected \"") + scenefile::kFormatName + "\"");
        }
        const auto version = integer(requiredField(doc_, "", "version"), "/version", scenefile::kOldestFormatVersion,
                                     scenefile::kFormatVersion);
        // Must be set before any keys are read. It decides whether an error in a held pair names
        // index 0 or the field "time".
        pairs_ = version < 2 ? KeyPairs::FromObjects : KeyPairs::Written;
        if (const Json* fps = optionalField(doc_, "fps")) {
            const double v = finiteNumber(*fps, "/fps");
            // 0 is refused and the upper limit itself is allowed; NaN cannot arrive here, as
            // finiteNumber stops it.
            if (v <= 0.0 || v > scenefile::kMaxFps) fail("/fps", "out of range (0, 10000]");
            scene_.setFps(v);
        }
        if (const Json* frames = optionalField(doc_, "frames")) readFrames(*frames);
        if (const Json* baked = optionalField(doc_, "baked")) readBaked(*baked);
        if (const Json* items = optionalField(doc_, "items")) readItems(*items);
        // Groups at the top of the file have no parent group, which kNone says.
        if (const Json* groups = optionalField(doc_, "groups")) {
            array(*groups, "/groups");
            for (std::size_t i = 0; i < groups->size(); ++i)
                readGroup((*groups)[i], at("/groups", i), kNone);
        }
        if (const Json* selection = optionalField(doc_, "selection")) readSelection(*selection);
        out.scene = std::move(scene_);
        out.instances = std::move(instances_);
    }

private:
    void readFrames(const Json& j) {
        object(j, "/frames", {"first", "last"});
        const auto first =
            integer(requiredField(j, "/frames", "first"), "/frames/first", -scenefile::kMaxFrame, scenefile::kMaxFrame);
        const auto last =
            integer(requiredField(j, "/frames", "last"), "/frames/last", -scenefile::kMaxFrame, scenefile::kMaxFrame);
        // A range whose first and last frame are equal is allowed. The casts below rely on
        // kMaxFrame fitting in 32 bits.
        if (last < first) fail("/frames/last", "comes before the first frame");
        scene_.setFrameRange(static_cast<std::int32_t>(first), static_cast<std::int32_t>(last));
    }

    void readBaked(const Json& j) {
        object(j, "/baked", {"from", "to", "spacing"});
        BakedSpan span;
        span.from = finiteNumber(requiredField(j, "/baked", "from"), "/baked/from");
        span.to = finiteNumber(requiredField(j, "/baked", "to"), "/baked/to");
        span.spacing = finiteNumber(requiredField(j, "/baked", "spacing"), "/baked/spacing");
        // from and to may be equal, but the spacing must be above 0.
        if (span.to < span.from) fail("/baked/to", "comes before /baked/from");
        if (!(span.spacing > 0.0)) fail("/baked/spacing", "must be greater than 0");
        scene_.setBakedSpan(span);
    }

    // An item given by its unique name or by its index in /items.
    std::size_t itemRef(const Json& j, const std::string& path) const {
        if (j.is_number_integer()) {
            // Without this check the upper bound passed to integer() would be -1, which its
            // unsigned comparison cannot handle.
            if (ids_.empty()) fail(path, "there are no items");
            return static_cast<std::size_t>(integer(j, path, 0, static_cast<std::int64_t>(ids_.size()) - 1));
        }
        if (!j.is_string()) wrongType(j, path, "an item name or index");
        const auto& wanted = j.get_ref<const std::string&>();
        // The comparison looks at the names alone, so the 0 in the sought pair has no effect and
        // the range covers every item of that name.
        const auto range = std::equal_range(namesInOrder().begin(), namesInOrder().end(), NamedItem{wanted, 0},
                                            [](const NamedItem& a, const NamedItem& b) { return a.first < b.first; });
        if (range.first == range.second) fail(path, "no item named " + quoted(wanted));
        // Equal names are allowed in a file; they are an error only when something refers to them
        // by name. With two items named "a" the message asks for an index instead.
        if (std::next(range.first) != range.second) {
            fail(path, std::to_string(std::distance(range.first, range.second)) + " items are named " + quoted(wanted) +
                           "; refer to one by its index");
        }
        return range.first->second;
    }

    // The items' names (checked by then) in order, with their indices, made at the first look-up:
    // many files never refer to an item by its name, and with a million items the names kept a
    // second time were much of the reading's memory.
    using NamedItem = std::pair<std::string_view, std::size_t>;
    // Const and yet filling byName_, which is why that member is mutable. The views point into the
    // document, so the names must stay in place there. A file without "items" leaves the list
    // empty, and each look-up by name then fails with "no item named".
    const std::vector<NamedItem>& namesInOrder() const {
        if (byName_.empty() && items_ != nullptr && !items_->empty()) {
            byName_.reserve(items_->size());
            for (std::size_t i = 0; i < items_->size(); ++i)
                byName_.emplace_back(itemName(i), i);
            std::sort(byName_.begin(), byName_.end());
        }
        return byName_;
    }

    // Works in passes over the same list: names and kinds are checked, then the scene's items
    // created, then the parents linked, then the channels read. Each pass relies on the one before
    // having covered all the items.
    void readItems(const Json& items) {
        array(items, "/items");
        if (items.size() > scenefile::kMaxItems) {
            fail("/items", "more than " + std::to_string(scenefile::kMaxItems) + " items");
        }
        // itemName and the look-up by name go through this pointer, so it is set before either can
        // be called.
        items_ = &items;
        kinds_.reserve(items.size());
        ids_.reserve(items.size());
        // First the items themselves, so that later fields can refer to any of them.
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::string p = at("/items", i);
            if (scenefile::isBareItem(items[i])) {
                // A bare item (scene_file_document.h): a kind that is known, a name.
                checkText(document_.bareItems.name(i), at(p, "name"), scenefile::kMaxNameBytes);
                kinds_.push_back(static_cast<std::uint8_t>(document_.bareItems.kind(i)));
                // A placeholder that createItem fills in later. It gives ids_ its full size now,
                // so that itemRef accepts the index of an item still to be created.
                ids_.push_back(kNone);
                continue;
            }
            object(items[i], p,
                   {"kind", "name", "parent", "owner", "restLength", "motion", "drivers", "envelopes", "groups",
                    "handlers"});
            checkedText(requiredField(items[i], p, "name"), at(p, "name"), scenefile::kMaxNameBytes);
            kinds_.push_back(static_cast<std::uint8_t>(readKind(requiredField(items[i], p, "kind"), at(p, "kind"))));
            ids_.push_back(kNone);
        }
        scene_.reserveItems(items.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            createItem(items[i], i);
        // Bare items have no parents.
        if (!std::all_of(items.begin(), items.end(), scenefile::isBareItem)) readParents(items);
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Reports every 64th item, starting with 0, and skips the call when no function was
            // given. The fraction stays below 1: for 128 items the calls give 0 and 0.5.
            if (progress_ && i % 64 == 0) progress_(static_cast<double>(i) / static_cast<double>(items.size()));
            if (!scenefile::isBareItem(items[i])) readItemChannels(items[i], i);
        }
    }

    // The name of item i, as the file gives it.
    std::string_view itemName(std::size_t i) const {
        // Relies on the first pass of readItems having checked that "name" is there and is a text.
        // The view is into the document.
        const Json& j = (*items_)[i];
        return scenefile::isBareItem(j) ? document_.bareItems.name(i)
                                        : std::string_view(j["name"].get_ref<const std::string&>());
    }

    static ItemKind readKind(const Json& j, const std::string& path) {
        const std::string k = text(j, path, 64);
        // Compares with kindName, so the words accepted here are the ones it gives for these four
        // kinds.
        for (const ItemKind kind : {ItemKind::Object, ItemKind::Light, ItemKind::Camera, ItemKind::Bone}) {
            if (k == kindName(kind)) return kind;
        }
        fail(path, "unknown kind " + quoted(k) + " (object, light, camera, bone)");
    }

    // Runs in file order and fills ids_[i]. A parent is neither read nor linked here, because it
    // may stand later in the file than its child.
    void createItem(const Json& j, std::size_t i) {
        const std::string p = at("/items", i);
        const std::string name(itemName(i));
        if (scenefile::isBareItem(j)) {
            ids_[i] = scene_.createItem(kindOf(i), name);
        } else if (kindOf(i) != ItemKind::Bone) {
            if (j.contains("owner")) fail(at(p, "owner"), "only bones have an owner");
            if (j.contains("restLength")) fail(at(p, "restLength"), "only bones have a rest length");
            ids_[i] = scene_.createItem(kindOf(i), name);
        } else {
            const std::size_t owner = itemRef(requiredField(j, p, "owner"), at(p, "owner"));
            // The first pass has filled kinds_ for the whole file, so this works even for an owner
            // further down, which the next check refuses.
            if (kindOf(owner) != ItemKind::Object) fail(at(p, "owner"), "the owner of a bone must be an object");
            // createBone below needs the owner's scene id, and ids_ holds it only for items
            // already created.
            if (owner >= i) fail(at(p, "owner"), "the owner must come before its bones in /items");
            const double length = finiteNumber(requiredField(j, p, "restLength"), at(p, "restLength"));
            if (length < 0.0) fail(at(p, "restLength"), "negative rest length");
            ids_[i] = scene_.createBone(ids_[owner], name, kNone, length);
        }
        if (ids_[i] == kNone) fail(p, "the scene cannot hold another item");
    }

    // Valid for every index once the first pass of readItems is over.
    ItemKind kindOf(std::size_t i) const { return static_cast<ItemKind>(kinds_[i]); }

    void readParents(const Json& items) {
        // 32-bit indices: a file holds at most kMaxItems items, and with a million of them these
        // tables are a good part of the reading's memory.
        static_assert(scenefile::kMaxItems < std::numeric_limits<std::uint32_t>::max() - 1);
        const std::size_t n = items.size();
        // One value with two meanings: "no parent" in the parent table and "not reached yet" in
        // the depth table. The static_assert keeps it, and kWalking just below it, clear of real
        // indices.
        constexpr std::uint32_t kTop = std::numeric_limits<std::uint32_t>::max();
        std::vector<std::uint32_t> parent(n, kTop);
        bool anyParent = false;
        for (std::size_t i = 0; i < n; ++i) {
            // A bare item is no bone and has no parent.
            if (scenefile::isBareItem(items[i])) continue;
            const std::string p = at("/items", i);
            const Json* pj = optionalField(items[i], "parent");
            // A null parent means the same as no "parent" field.
            if (pj != nullptr && !pj->is_null()) parent[i] = static_cast<std::uint32_t>(itemRef(*pj, at(p, "parent")));
            if (kindOf(i) == ItemKind::Bone) {
                const auto owner = static_cast<std::uint32_t>(itemRef(items[i]["owner"], at(p, "owner")));
                // A bone without a parent of its own goes directly under its owner.
                if (parent[i] == kTop) {
                    parent[i] = owner;
                } else if (parent[i] != owner &&
                           (kindOf(parent[i]) != ItemKind::Bone || itemRef(items[parent[i]]["owner"], "") != owner)) {
                    fail(at(p, "parent"), "a bone's parent must be its owner or another bone of its owner");
                }
            }
            anyParent = anyParent || parent[i] != kTop;
        }
        // Nothing to link, so the tables below are spared.
        if (!anyParent) return;
        // Depths without recursion; a walk that meets itself is a loop of parents.
        std::vector<std::uint32_t> depth(n, kTop);
        constexpr std::uint32_t kWalking = kTop - 1;
        std::vector<std::uint32_t> walk;
        // Climbs from item i to the top or to an item of known depth, then numbers the items
        // walked on the way back. If 0 is under 1 and 1 under 2, the first walk is 0, 1, 2 and the
        // depths become 2, 1, 0. Each item is walked once over the whole loop, however long the
        // chains are.
        for (std::size_t i = 0; i < n; ++i) {
            walk.clear();
            std::uint32_t cur = static_cast<std::uint32_t>(i);
            while (cur != kTop && depth[cur] == kTop) {
                depth[cur] = kWalking;
                walk.push_back(cur);
                cur = parent[cur];
            }
            // Marks of earlier walks have been replaced by depths, so kWalking can only come from
            // this walk. With 0 under 1 and 1 under 0, the walk 0, 1 returns to 0, and the error
            // is placed at /items/1/parent, the link that closes the loop.
            if (cur != kTop && depth[cur] == kWalking) {
                fail(at(at("/items", walk.back()), "parent"),
                     "parent links loop back to " + quoted(std::string(itemName(cur))));
            }
            // The last item walked is either at the top, with depth 0, or one deeper than the
            // known item where the climb stopped. Going backwards adds one for each step down.
            std::uint32_t d = cur == kTop ? 0 : depth[cur] + 1;
            for (auto it = walk.rbegin(); it != walk.rend(); ++it)
                depth[*it] = d++;
        }
        // Deepest first, so that each new parent's own chain is still short when it is checked.
        std::vector<std::uint32_t> order(n);
        for (std::size_t i = 0; i < n; ++i)
            order[i] = static_cast<std::uint32_t>(i);
        // Stable, so items of equal depth are linked in file order and the same file gives the
        // same sequence of calls.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return depth[a] > depth[b]; });
        for (const std::uint32_t i : order) {
            if (parent[i] == kTop) continue;
            if (!scene_.setParent(ids_[i], ids_[parent[i]])) fail(at(at("/items", i), "parent"), "refused");
        }
    }

    // Reads what hangs on one item once all items and their parents are in place: motion, drivers,
    // the item's own envelopes and groups, and handlers.
    void readItemChannels(const Json& j, std::size_t i) {
        const std::string p = at("/items", i);
        const ItemId id = ids_[i];
        if (const Json* motion = optionalField(j, "motion")) {
            if (!motion->is_object()) wrongType(*motion, at(p, "motion"), "an object");
            for (auto it = motion->begin(); it != motion->end(); ++it) {
                const std::string cp = at(at(p, "motion"), it.key());
                Param param;
                int component;
                // param and component have no starting value; they may be used only after
                // parseChannelName has returned true.
                if (!parseChannelName(it.key(), param, component)) fail(cp, "no such parameter channel");
                scene_.setKeys(scene_.paramEnvelope(id, param, component), readKeys(document_, it.value(), cp, pairs_));
            }
        }
        if (const Json* drivers = optionalField(j, "drivers")) {
            if (!drivers->is_object()) wrongType(*drivers, at(p, "drivers"), "an object");
            for (auto it = drivers->begin(); it != drivers->end(); ++it) {
                const std::string dp = at(at(p, "drivers"), it.key());
                Param param;
                int component;
                if (!parseChannelName(it.key(), param, component)) fail(dp, "no such parameter channel");
                if (!scene_.setDriver(id, param, component, readDriver(it.value(), dp))) fail(dp, "refused");
            }
        }
        // An item's envelopes and groups go into the group the scene already has for it, so the
        // code for ordinary groups serves here too.
        readGroupContents(j, p, scene_.itemGroup(id));
        if (const Json* handlers = optionalField(j, "handlers")) {
            array(*handlers, at(p, "handlers"));
            for (std::size_t h = 0; h < handlers->size(); ++h) {
                const std::string hp = at(at(p, "handlers"), h);
                const Json& hj = object((*handlers)[h], hp, {"class", "server", "data"});
                StoredInstance inst;
                inst.item = id;
                inst.className = text(requiredField(hj, hp, "class"), at(hp, "class"), 256);
                // Only this one handler class is accepted; any other ends the reading.
                if (inst.className != HOST_MOTION_HANDLER_CLASS) {
                    fail(at(hp, "class"), std::string("expected \"") + HOST_MOTION_HANDLER_CLASS + "\"");
                }
                inst.serverName = name(requiredField(hj, hp, "server"), at(hp, "server"));
                if (inst.serverName.empty()) fail(at(hp, "server"), "empty server name");
                if (const Json* data = optionalField(hj, "data"))
                    inst.data = readStream(document_, *data, at(hp, "data"), pairs_);
                // Instances are kept next to the scene rather than in it, in the order of the
                // items and, within an item, of its handlers. Each carries its item's id.
                instances_.push_back(std::move(inst));
            }
        }
    }

    // The source is stored as names and not looked up here, so a driver that names an item the
    // file does not have is not refused at this point.
    static Driver readDriver(const Json& j, const std::string& path) {
        object(j, path, {"item", "groups", "channel", "offset", "factor"});
        Driver d;
        if (const Json* item = optionalField(j, "item")) d.source.item = name(*item, at(path, "item"));
        if (const Json* groups = optionalField(j, "groups")) {
            array(*groups, at(path, "groups"));
            for (std::size_t g = 0; g < groups->size(); ++g) {
                d.source.groups.push_back(name((*groups)[g], at(at(path, "groups"), g)));
            }
        }
        d.source.channel = name(requiredField(j, path, "channel"), at(path, "channel"));
        if (d.source.channel.empty()) fail(at(path, "channel"), "empty channel name");
        // An empty item name counts the same as a missing one. Either the item or the groups alone
        // will do.
        if (d.source.item.empty() && d.source.groups.empty()) {
            fail(path, "a driver needs an \"item\" or at least one of \"groups\"");
        }
        // Missing offset and factor keep the values that Driver starts with.
        if (const Json* o = optionalField(j, "offset")) d.offset = finiteNumber(*o, at(path, "offset"));
        if (const Json* f = optionalField(j, "factor")) d.factor = finiteNumber(*f, at(path, "factor"));
        return d;
    }

    // The "envelopes" and "groups" of an item or a group.
    void readGroupContents(const Json& j, const std::string& path, GroupId group) {
        if (const Json* envelopes = optionalField(j, "envelopes")) {
            array(*envelopes, at(path, "envelopes"));
            for (std::size_t e = 0; e < envelopes->size(); ++e) {
                const std::string ep = at(at(path, "envelopes"), e);
                const Json& ej = object((*envelopes)[e], ep, {"name", "keys"});
                // The envelope comes first because setKeys needs its id. Without "keys" it stays
                // as it was created.
                const EnvelopeId env =
                    scene_.createEnvelope(group, name(requiredField(ej, ep, "name"), at(ep, "name")));
                if (env == kNone) fail(ep, "the scene cannot hold another envelope");
                if (const Json* keys = optionalField(ej, "keys"))
                    scene_.setKeys(env, readKeys(document_, *keys, at(ep, "keys"), pairs_));
            }
        }
        // Calls readGroup, which calls back here for the group's own contents; together they walk
        // the tree of groups.
        if (const Json* groups = optionalField(j, "groups")) {
            array(*groups, at(path, "groups"));
            for (std::size_t g = 0; g < groups->size(); ++g)
                readGroup((*groups)[g], at(at(path, "groups"), g), group);
        }
    }

    // Nesting is bounded by the parser's depth limit, so this recursion stays shallow.
    void readGroup(const Json& j, const std::string& path, GroupId parent) {
        object(j, path, {"name", "envelopes", "groups"});
        const GroupId g = scene_.createGroup(parent, name(requiredField(j, path, "name"), at(path, "name")));
        if (g == kNone) {
            // Both causes come back as kNone, so the parent's depth is looked at afterwards to
            // tell which message fits.
            fail(path, scene_.groupDepth(parent) >= kMaxGroupDepth
                           ? "groups nest at most " + std::to_string(kMaxGroupDepth) + " levels deep"
                           : "the scene cannot hold another group");
        }
        readGroupContents(j, path, g);
    }

    void readSelection(const Json& j) {
        array(j, "/selection");
        std::vector<ItemId> chosen;
        // Holds indices, not the references as written, so an item chosen once by name and once by
        // index is found too. chosen keeps the order of the file.
        std::set<std::size_t> seen;
        for (std::size_t i = 0; i < j.size(); ++i) {
            const std::size_t item = itemRef(j[i], at("/selection", i));
            if (!seen.insert(item).second) fail(at("/selection", i), "selected twice");
            chosen.push_back(ids_[item]);
        }
        scene_.setSelection(chosen);
    }

    scenefile::Document& document_;
    const Json& doc_;
    const SceneFileProgress& progress_;  // over the items' channels, most of the making of a scene
    KeyPairs pairs_ = KeyPairs::Written;
    Scene scene_;
    std::vector<StoredInstance> instances_;
    const Json* items_ = nullptr;
    mutable std::vector<NamedItem> byName_;
    std::vector<std::uint8_t> kinds_;  // by index in /items, a byte each
    std::vector<ItemId> ids_;
};

std::string largerThanLimit(std::uint64_t limit) { return sceneFileTooLargeText(limit); }

// The general parser: a first pass that finds the first syntax error, duplicate field or deep
// nesting and places it, then the document built.
bool parseGeneral(std::string_view text, scenefile::Document& doc, std::string& error) {
    // The builder alone could not report a duplicate field: its second key would find the existing
    // member and overwrite the value. That is why the text is parsed twice.
    ParseWatcher watcher;
    Json::sax_parse(text.begin(), text.end(), &watcher);
    if (const auto& e = watcher.error()) {
        error = (e->path.empty() ? std::string("(document)") : e->path) + ": " + e->message;
        return false;
    }
    CompactDocumentBuilder builder(doc.root);
    // The result is not needed here: the builder's callbacks return true or throw.
    Json::sax_parse(text.begin(), text.end(), &builder);
    return true;
}

// The text, of which `readable` bytes may be read from its start, goes once parsed when release
// is given.
bool parseDocumentText(std::string_view text, std::size_t readable, const std::function<void()>& release,
                       SceneDocument& out, std::string& error, SceneParser parser, const SceneFileProgress& progress) {
    // A text of more than a piece was parsed on several threads.
    struct FreedMemory {
        // Taken from the size of the text at the start, because the text may have been released by
        // the time the destructor runs.
        bool large;
        // Runs on every way out. This object is declared before the try block, so the document and
        // the Reader are destroyed by then and their memory can be given back.
        ~FreedMemory() {
            if (large) returnFreedMemory();
        }
    } freed{text.size() > (std::size_t{1} << 20)};
    const std::uint64_t limit = sceneFileByteLimit();
    // Checked before any parsing, so a text that is too large costs no memory for a document.
    if (text.size() > limit) {
        error = "(document): " + largerThanLimit(limit);
        return false;
    }
    try {
        scenefile::Document doc;
        // The fast reader gives no message of its own. When it returns false, the general parser
        // goes over the same text and either builds the document or finds the error and its path.
        // Any other choice of parser skips the fast one.
        if ((parser != SceneParser::Fastest || !scenefile::readDocumentFast(text, readable, doc)) &&
            !parseGeneral(text, doc, error)) {
            return false;
        }
        // From here on the view must not be used, as its memory may be gone; what follows works
        // from doc alone.
        if (release) release();
        // Parsing takes about as long as the making of the scene.
        if (progress) progress(0.5);
        // Maps the Reader's 0..1 onto the second half: 0.5 is reported as 0.75. It calls progress
        // without a test, so it is passed on only when progress is set.
        const SceneFileProgress making = [&](double done) { progress(0.5 + 0.5 * done); };
        // Filled apart from out, so a failed reading leaves the caller's document as it was.
        SceneDocument result;
        // The Reader keeps a reference to the function chosen here. A temporary lasts until the
        // end of this statement, which includes the read().
        Reader(doc, progress ? making : SceneFileProgress{}).read(result);
        out = std::move(result);
        return true;
    } catch (const FileError& e) {
        error = (e.path.empty() ? std::string("(document)") : e.path) + ": " + e.message;
    } catch (const nlohmann::json::exception& e) {
        // Takes a library exception that the checks did not turn into a FileError; no path is
        // known for it.
        error = "(document): " + ParseWatcher::parserMessage(e.what());
    } catch (const std::bad_alloc&) {
        error = "(document): out of memory";
    }
    return false;
}

}  // namespace

// Leaves the text with the caller: the release is empty, so nothing is freed early, and text and
// document are in memory together while the scene is made.
bool parseScene(const std::string& text, SceneDocument& out, std::string& error, SceneParser parser) {
    return parseDocumentText(text, text.capacity(), {}, out, error, parser, {});
}

// The text's buffer goes as soon as the document is built. If parsing fails, the release is not
// reached and the text stays.
bool parseScene(std::string&& text, SceneDocument& out, std::string& error, const SceneFileProgress& progress) {
    // Swapped out, not assigned: assigning an empty string keeps the buffer.
    return parseDocumentText(
        text, text.capacity(), [&] { std::string().swap(text); }, out, error, SceneParser::Fastest, progress);
}

// As above, but the text knows for itself how many bytes are readable and how to let go of them.
bool parseScene(SceneText&& text, SceneDocument& out, std::string& error, const SceneFileProgress& progress) {
    return parseDocumentText(
        text.view(), text.readable(), [&] { text.release(); }, out, error, SceneParser::Fastest, progress);
}

// Leaves text unchanged on every failure and sets error to a line that starts with the file's
// path.
bool readTextFile(const std::string& path, std::string& text, std::string& error) {
    // Binary, so that no line ends are translated and the number of bytes read matches the size
    // found by seeking.
    std::ifstream in(nativePath(path), std::ios::binary);
    if (!in) {
        error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg gives -1 when the stream has failed, as for something that cannot be seeked.
    if (size < 0) {
        error = path + ": cannot read";
        return false;
    }
    const std::uint64_t limit = sceneFileByteLimit();
    // Tested before the memory is reserved, so an oversized file is refused without being read.
    if (static_cast<std::uint64_t>(size) > limit) {
        error = path + ": " + largerThanLimit(limit);
        return false;
    }
    in.seekg(0, std::ios::beg);
    std::string content;
    // Spare room after the text, which the SIMD parser reads past a value's end.
    content.reserve(static_cast<std::size_t>(size) + kSceneTextPadding);
    // The reserve has to come first: resize alone might leave a capacity without the spare bytes.
    // The capacity survives the move below, and parseScene passes it on as the readable size.
    content.resize(static_cast<std::size_t>(size));
    in.read(content.data(), size);
    // A read that ends early sets the stream's fail state, so a file that shrank after its size
    // was taken is caught here.
    if (!in) {
        error = path + ": cannot read";
        return false;
    }
    text = std::move(content);
    return true;
}

}  // namespace standin
