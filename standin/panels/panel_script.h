// Scripts of user actions that a modal open of the stand-in panel system plays, and their text
// form for the command line and the fuzzer.
//
// Text form, one action per string (or per line of a script):
//   pick:<control>:<item name>   pick the item of that name in a shown item list
//   pick-none:<control>          pick the list's "(none)" entry
//   choose:<control>:<index>     press the button with that index (0 the first) of a choice
//   type:<control>:<text>        type the text into a float field; it must read as a number
//   ok | cancel                  close the panel with OK or Cancel
//   snapshot[:<tag>]             keep a snapshot of the panel as it is now
// <control> is either the control's index on the panel (decimal digits; 0 is the first control
// added) or its label, exactly as given to the panel (blanks count), optionally followed by
// #<k> for the k-th control with that label (0 the first). The item name and the typed text run
// to the end of the action and may hold any character but NUL; a label cannot hold ':'.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

struct ControlAddress {
    std::optional<std::size_t> index;  // set: the control at this index on the panel
    std::string label;  // otherwise: the occurrence-th control with this label
    std::size_t occurrence = 0;

    static ControlAddress at(std::size_t index);
    static ControlAddress labelled(std::string label, std::size_t occurrence = 0);
    std::string toText() const;
    bool operator==(const ControlAddress&) const = default;
};

enum class PanelActionKind { Pick, PickNone, Choose, Type, Ok, Cancel, Snapshot };

struct PanelAction {
    PanelActionKind kind = PanelActionKind::Ok;
    ControlAddress control;  // for pick, pick-none, choose and type
    std::string text;  // the item name, the typed text or the snapshot's tag
    std::size_t choice = 0;  // for choose

    static PanelAction pick(ControlAddress control, std::string itemName);
    static PanelAction pickNone(ControlAddress control);
    static PanelAction choose(ControlAddress control, std::size_t index);
    static PanelAction type(ControlAddress control, std::string text);
    static PanelAction ok();
    static PanelAction cancel();
    static PanelAction snapshot(std::string tag = {});

    // The text form; parsePanelAction reads it back as the same action.
    std::string toText() const;
    bool operator==(const PanelAction&) const = default;
};

// What the player does after refusing an action that a user could not do.
enum class OnRefusal { GoOn, Stop };

struct PanelScript {
    std::vector<PanelAction> actions;
    OnRefusal onRefusal = OnRefusal::GoOn;
};

inline constexpr std::size_t kMaxActionTextLength = 4096;
inline constexpr std::size_t kMaxScriptActions = 10000;

// Reads one action. On failure returns false and sets error to one line naming the problem.
bool parsePanelAction(std::string_view text, PanelAction& out, std::string& error);
// Reads a script of one action per line; empty lines and lines starting with '#' are skipped
// and a trailing CR is dropped. Errors name the line ("line 3: ...").
bool parsePanelScript(std::string_view text, std::vector<PanelAction>& out, std::string& error);

// The text in double quotes for a one-line message: cut after 40 bytes, with control bytes,
// quotes and backslashes written as \xNN.
std::string quotedText(std::string_view text);
// The number a user typed into a float field: blanks around it and a leading '+' allowed, the
// rest must read as a finite number in C notation. False for anything else.
bool readTypedNumber(std::string_view text, double& out);

}  // namespace standin
