#pragma once
// Texts and menus of the equaliser handles on the graph, built from a plain
// description of the cell and its output so that tests inspect them item by
// item: the hover text of a handle, the menu that adds a cell on the curve
// and the menu of a handle, with the ids their choices carry.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#include "cal.h"

namespace eqhandle {

// The 26 types the menus offer, in menu order (no second sections).
extern const int typeMenuOrder[26];
// The Q values of the Q menu, ids 101 upwards.
extern const float qMenuValues[20];

bool isFirstSectionType(int type);
bool hasAdjustableQ(int type);
// The type's name; empty for a code outside 0..36.
juce::String typeName(int type);

// What a handle shows under the pointer: its type and, by type, its gain
// and Q.
juce::String handleText(const EqCell& cell);
extern const char* const addHint;

// The "New" types (Bell, the 12 dB shelves and passes), each at its code.
juce::PopupMenu buildBasicTypeMenu();
// The 26 types at idOffset + code; the two-section ones enabled only when
// twoSectionsEnabled.
juce::PopupMenu buildTypeMenu(int idOffset, bool twoSectionsEnabled);

// ---- The add menu (a click on the curve away from the handles) ----

enum AddMenuId { pasteId = 40, newEqDisabledId = 10000, newEqExpertDisabledId = 10001, addCancelId = 10000 };

struct AddMenuState {
  bool outputValid = false;  // a current output is selected
  int freeCells = 0;         // Off cells among its first neq
  int clipboardCount = 0;    // cells the clipboard stands for
};

// Choices: a type code 1..36 adds a cell of that type, pasteId pastes.
juce::PopupMenu buildAddMenu(const AddMenuState& state);

// ---- The handle menu (a click on a handle) ----

enum HandleMenuId {
  qFirstId = 101,
  qDisabledId = 9999,
  copyToFirstId = 200,  // + output
  unlinkFirstId = 300,  // + output
  unlinkAllId = 350,
  linkAllId = 351,
  deleteId = 400,
  copyId = 401,
  handleCancelId = 402,
  typeFirstId = 7000  // + type
};

enum class OutputLink { current, linked, other };

struct HandleMenuState {
  juce::String title;  // empty: no header
  struct Output {
    juce::String name;
    OutputLink link;
  };
  std::vector<Output> outputs;  // every loudspeaker output in order
  bool unlinked = true;         // no other output shares the cell's group
  bool canCopy = false;         // the current output has room for another such cell
  bool linkedToAll = false;     // every other output shares the group
  EqCell cell{};
  int freeCells = 0;  // Off cells of the current output among its first neq
};

juce::PopupMenu buildHandleMenu(const HandleMenuState& state);
// The "Link" submenu of a handle: an entry per output, "Unlink All" and
// "Link All Channels".
juce::PopupMenu buildLinkMenu(const HandleMenuState& state);

// A handle-menu choice decoded.
struct HandleAction {
  enum Kind { none, setQ, copyTo, unlink, unlinkAll, linkAll, changeType, copy, remove } kind = none;
  int output = -1;  // copyTo, unlink
  int type = 0;     // changeType
  float q = 0;      // setQ
};

HandleAction decodeHandleChoice(int id, int outputCount);

}  // namespace eqhandle
