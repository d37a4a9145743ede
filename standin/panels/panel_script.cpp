/*
 * Converts panel actions between their text form and PanelAction, and reads numbers typed into
 * float fields. A script is cut into lines, each line is parsed as one action, the verb before the
 * first colon decides what must follow, and the control part is read as an index or a label. The
 * toText methods go the other way, so a change to the syntax has to be made on both sides. The
 * parsers fill a local value and hand it over only on success, which leaves the caller's output
 * untouched after an error.
 */
#include "standin/panels/panel_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace standin {

namespace {

constexpr std::size_t kMaxIndexDigits = 9;  // keeps every index far from overflow
constexpr std::size_t kQuotedLength = 40;

}  // namespace

// The limit counts input bytes, not output: 40 bytes that all need escaping become 160 characters,
// plus the dots and quotes. Bytes from 0x80 up pass through unchanged, so the cut can fall inside
// a UTF-8 character.
std::string quotedText(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size() && i < kQuotedLength; ++i) {
        // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed,
        // and would be escaped as control bytes.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (text.size() > kQuotedLength) out += "...";
    return out + "\"";
}

// For example, " +2.5 " is trimmed to "+2.5", loses its plus and gives 2.5. "1,5" fails because
// reading stops at the comma, and text of blanks alone fails at once. The output is written only
// on success.
bool readTypedNumber(std::string_view text, double& out) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    // std::from_chars takes a leading minus but no plus, so the plus is removed by hand.
    if (text.front() == '+') {
        text.remove_prefix(1);
        // Only one sign, and none after blanks.
        if (text.empty() || text.front() == '-' || text.front() == ' ' || text.front() == '\t') {
            return false;
        }
    }
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end pointer must reach the end of the text, or "12abc" would pass as 12.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
    // std::from_chars also reads "inf" and "nan", which are refused here.
    if (!std::isfinite(value)) return false;
    out = value;
    return true;
}

namespace {

// Takes one to nine decimal digits and nothing else, so the largest index is 999999999, which fits
// even a 32-bit size. Leading zeros are allowed: "007" is 7.
bool readIndex(std::string_view digits, std::size_t& out) {
    if (digits.empty() || digits.size() > kMaxIndexDigits) return false;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
    }
    std::size_t value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) return false;
    out = value;
    return true;
}

// Tries the forms in a fixed order: index, label with occurrence, plain label. "3" is index 3,
// "Size#1" is the second control labelled Size, and "Size#x" is a label as a whole.
bool readAddress(std::string_view text, ControlAddress& out, std::string& error) {
    if (text.empty()) {
        error = "the control is missing: give its index on the panel or its label";
        return false;
    }
    std::size_t index = 0;
    if (readIndex(text, index)) {
        out = ControlAddress::at(index);
        return true;
    }
    // readIndex has already failed, so text of digits alone must have more than nine of them. It
    // is reported instead of being taken for a label.
    const bool allDigits = text.find_first_not_of("0123456789") == std::string_view::npos;
    if (allDigits) {
        error = "control index " + quotedText(text) + " is too large";
        return false;
    }
    // A trailing #<k> counts among the controls with the same label.
    const std::size_t hash = text.rfind('#');
    std::size_t occurrence = 0;
    // Only the last '#' counts, so "A#2#0" means the first control labelled "A#2". A '#' at the
    // very start has no label before it and belongs to the label itself.
    if (hash != std::string_view::npos && hash > 0 && readIndex(text.substr(hash + 1), occurrence)) {
        out = ControlAddress::labelled(std::string(text.substr(0, hash)), occurrence);
        return true;
    }
    out = ControlAddress::labelled(std::string(text));
    return true;
}

// Splits "verb:control:rest" into the control and the rest; the rest may hold ':'.
bool splitControlAndRest(std::string_view verb, std::string_view args, ControlAddress& control, std::string_view& rest,
                         std::string& error) {
    // The first colon ends the control, which is why a label cannot hold one while the value after
    // it can.
    const std::size_t colon = args.find(':');
    if (colon == std::string_view::npos) {
        error = std::string(verb) + " needs a control and a value: " + std::string(verb) + ":<control>:<value>";
        return false;
    }
    if (!readAddress(args.substr(0, colon), control, error)) return false;
    rest = args.substr(colon + 1);
    return true;
}

}  // namespace

ControlAddress ControlAddress::at(std::size_t index) {
    ControlAddress address;
    address.index = index;
    return address;
}

ControlAddress ControlAddress::labelled(std::string label, std::size_t occurrence) {
    ControlAddress address;
    address.label = std::move(label);
    address.occurrence = occurrence;
    return address;
}

// Writes the shortest form that readAddress takes for the same address. The label "Size" stays as
// it is, but the label "12" becomes "12#0", since "12" alone would read as an index, and "A#2"
// becomes "A#2#0".
std::string ControlAddress::toText() const {
    if (index) return std::to_string(*index);
    // A label of digits (an index, or too long to be one) or one that ends like an occurrence
    // needs its occurrence spelled out to read back as a label.
    const auto allDigits = [](std::string_view text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    const std::size_t hash = label.rfind('#');
    const bool ambiguous = allDigits(label) || (hash != std::string::npos && hash > 0 &&
                                                allDigits(std::string_view(label).substr(hash + 1)));
    if (occurrence != 0 || ambiguous) return label + "#" + std::to_string(occurrence);
    return label;
}

PanelAction PanelAction::pick(ControlAddress control, std::string itemName) {
    PanelAction action;
    action.kind = PanelActionKind::Pick;
    action.control = std::move(control);
    action.text = std::move(itemName);
    return action;
}

PanelAction PanelAction::pickNone(ControlAddress control) {
    PanelAction action;
    action.kind = PanelActionKind::PickNone;
    action.control = std::move(control);
    return action;
}

PanelAction PanelAction::choose(ControlAddress control, std::size_t index) {
    PanelAction action;
    action.kind = PanelActionKind::Choose;
    action.control = std::move(control);
    action.choice = index;
    return action;
}

PanelAction PanelAction::type(ControlAddress control, std::string text) {
    PanelAction action;
    action.kind = PanelActionKind::Type;
    action.control = std::move(control);
    action.text = std::move(text);
    return action;
}

PanelAction PanelAction::ok() {
    PanelAction action;
    action.kind = PanelActionKind::Ok;
    return action;
}

PanelAction PanelAction::cancel() {
    PanelAction action;
    action.kind = PanelActionKind::Cancel;
    return action;
}

PanelAction PanelAction::snapshot(std::string tag) {
    PanelAction action;
    action.kind = PanelActionKind::Snapshot;
    action.text = std::move(tag);
    return action;
}

// Each form here must stay readable by parsePanelAction. The control is written by its own toText,
// which keeps labels that look like indices apart from real ones.
std::string PanelAction::toText() const {
    switch (kind) {
        case PanelActionKind::Pick:
            return "pick:" + control.toText() + ":" + text;
        case PanelActionKind::PickNone:
            return "pick-none:" + control.toText();
        case PanelActionKind::Choose:
            return "choose:" + control.toText() + ":" + std::to_string(choice);
        case PanelActionKind::Type:
            return "type:" + control.toText() + ":" + text;
        case PanelActionKind::Ok:
            return "ok";
        case PanelActionKind::Cancel:
            return "cancel";
        case PanelActionKind::Snapshot:
            // An empty tag drops the colon as well; "snapshot" and "snapshot:" both read back as
            // an empty tag.
            return text.empty() ? "snapshot" : "snapshot:" + text;
    }
    return "ok";
}

// Verbs must match exactly: blanks around them are not trimmed and upper case is not accepted.
bool parsePanelAction(std::string_view text, PanelAction& out, std::string& error) {
    if (text.size() > kMaxActionTextLength) {
        error = "the action is longer than " + std::to_string(kMaxActionTextLength) + " bytes";
        return false;
    }
    if (text.find('\0') != std::string_view::npos) {
        error = "the action " + quotedText(text) + " holds a NUL byte";
        return false;
    }
    const std::size_t colon = text.find(':');
    // Without a colon, the position is npos and substr takes the whole text as the verb.
    const std::string_view verb = text.substr(0, colon);
    const std::string_view args = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
    const bool hasArgs = colon != std::string_view::npos;

    PanelAction action;
    if (verb == "ok" || verb == "cancel") {
        if (hasArgs) {
            error = std::string(verb) + " takes nothing after it";
            return false;
        }
        action = verb == "ok" ? PanelAction::ok() : PanelAction::cancel();
    } else if (verb == "snapshot") {
        // The tag is all that follows the first colon, further colons included.
        action = PanelAction::snapshot(std::string(args));
    } else if (verb == "pick-none") {
        if (!hasArgs) {
            error = "pick-none needs a control: pick-none:<control>";
            return false;
        }
        ControlAddress control;
        if (!readAddress(args, control, error)) return false;
        action = PanelAction::pickNone(std::move(control));
    } else if (verb == "pick" || verb == "choose" || verb == "type") {
        ControlAddress control;
        std::string_view rest;
        if (!splitControlAndRest(verb, args, control, rest, error)) return false;
        if (verb == "pick") {
            // An item without a name cannot be picked through a script; the empty entry has its
            // own verb.
            if (rest.empty()) {
                error = "pick needs an item name (use pick-none:<control> for \"(none)\")";
                return false;
            }
            action = PanelAction::pick(std::move(control), std::string(rest));
        } else if (verb == "choose") {
            std::size_t index = 0;
            if (!readIndex(rest, index)) {
                error = "choose needs a button index of up to " + std::to_string(kMaxIndexDigits) + " digits, not " +
                        quotedText(rest);
                return false;
            }
            action = PanelAction::choose(std::move(control), index);
        } else {
            // The text is not checked here, so "type:Size:" parses, and the player refuses it when
            // it tries to read a number.
            action = PanelAction::type(std::move(control), std::string(rest));
        }
    } else {
        error =
            "unknown action " + quotedText(verb) + ": expected pick, pick-none, choose, type, ok, cancel or snapshot";
        return false;
    }
    out = std::move(action);
    return true;
}

// Stops at the first bad line and discards the actions read before it. Skipped lines still count,
// so the line number in the error matches the text.
bool parsePanelScript(std::string_view text, std::vector<PanelAction>& out, std::string& error) {
    std::vector<PanelAction> actions;
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    // The comparison includes the end of the text, so the piece after a final newline is visited
    // as one more empty line. Start then moves past the size and the loop ends.
    while (start <= text.size()) {
        // On the last line no newline is found, and the minimum turns npos into the size of the
        // text.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // The CR goes first, so a line holding only CR LF counts as empty.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        // Tested only when another action line turns up, so a full script may still end in
        // comments and empty lines.
        if (actions.size() == kMaxScriptActions) {
            error = "line " + std::to_string(lineNumber) + ": the script holds more than " +
                    std::to_string(kMaxScriptActions) + " actions";
            return false;
        }
        PanelAction action;
        std::string problem;
        if (!parsePanelAction(line, action, problem)) {
            error = "line " + std::to_string(lineNumber) + ": " + problem;
            return false;
        }
        actions.push_back(std::move(action));
    }
    out = std::move(actions);
    return true;
}

}  // namespace standin
