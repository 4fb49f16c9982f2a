/*
 * Builds the texts and popup menus of the equaliser handles from plain values and translates a
 * chosen id back into an action. Most handle-menu ids are a base plus an index: the builders add
 * the base and decodeHandleChoice subtracts it, so both must use the same constants and output
 * order. In the add menu the type code itself is the id, while the handle menu shifts it by
 * typeFirstId.
 */
#include "EqHandleEditing.h"

#include <algorithm>
#include <iterator>

namespace eqhandle {

// The ten codes left out, such as 10, 12 and 15, each follow a type that isFirstSectionType
// accepts, here 9, 11 and 14.
const int typeMenuOrder[26] = {5,  8,  3,  9,  11, 13, 4,  14, 16, 7,  6,  18, 1,
                               19, 20, 22, 24, 26, 2,  27, 28, 30, 32, 34, 35, 36};

const float qMenuValues[20] = {0.5f, 0.6f, 0.8f, 1.0f, 1.2f, 1.4f, 1.6f,  1.8f,  2.0f,  2.5f,
                               3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 10.0f, 12.0f, 14.0f, 16.0f};

const char* const addHint = "Click to add a new EQ";

bool isFirstSectionType(int type) {
  static const int firstSections[] = {9, 11, 14, 16, 20, 22, 24, 28, 30, 32};
  return std::find(std::begin(firstSections), std::end(firstSections), type) != std::end(firstSections);
}

bool hasAdjustableQ(int type) { return type == 5 || type == 6 || (type >= 34 && type <= 36); }

juce::String typeName(int type) {
  return type >= 0 && type < CAL_EQ_TYPE_COUNT ? juce::String(kCalEqTypeNames[type]) : juce::String();
}

// Types outside the three branches show the name alone. A type 5 cell with gain -3 and Q 1.4 reads
// as its name followed by -3.0dB Q1.4.
juce::String handleText(const EqCell& cell) {
  juce::String text = typeName(cell.type);
  if (cell.type == 5)
    text << juce::String::formatted(" %.1fdB Q%.1f", static_cast<double>(cell.gain),
                                    static_cast<double>(cell.qfct));
  else if (cell.type == 6)
    text << juce::String::formatted(" Q%.1f", static_cast<double>(cell.qfct));
  else if (cell.type == 3 || cell.type == 4 || (cell.type >= 8 && cell.type <= 17))
    text << juce::String::formatted(" %.1fdB", static_cast<double>(cell.gain));
  return text;
}

juce::PopupMenu buildBasicTypeMenu() {
  juce::PopupMenu menu;
  for (int type : {5, 3, 4, 1, 2}) menu.addItem(type, typeName(type));
  return menu;
}

juce::PopupMenu buildTypeMenu(int idOffset, bool twoSectionsEnabled) {
  juce::PopupMenu menu;
  for (int type : typeMenuOrder)
    menu.addItem(idOffset + type, typeName(type), !isFirstSectionType(type) || twoSectionsEnabled);
  return menu;
}

juce::PopupMenu buildLinkMenu(const HandleMenuState& state) {
  juce::PopupMenu link;
  for (int n = 0; n < static_cast<int>(state.outputs.size()); ++n) {
    const auto& output = state.outputs[static_cast<size_t>(n)];
    switch (output.link) {
      case OutputLink::current:
        // The current output is ticked like a linked one, but its entry can be chosen only while
        // another output shares the group; it then decodes as unlink with the cell's own output.
        link.addItem(unlinkFirstId + n, output.name, !state.unlinked, true);
        break;
      case OutputLink::linked:
        link.addItem(unlinkFirstId + n, output.name, true, true);
        break;
      case OutputLink::other:
        link.addItem(copyToFirstId + n, output.name, state.canCopy, false);
        break;
    }
  }
  link.addSeparator();
  link.addItem(unlinkAllId, "Unlink All", !state.unlinked);
  link.addItem(linkAllId, "Link All Channels", !state.linkedToAll && state.canCopy);
  return link;
}

juce::PopupMenu buildAddMenu(const AddMenuState& state) {
  juce::PopupMenu menu;
  const bool room = state.freeCells >= 1;
  if (room) {
    menu.addSubMenu("New EQ", buildBasicTypeMenu());
    // A two-section type needs two cells, both of them free here. The handle menu asks for one
    // free cell, since the cell being changed supplies the other.
    menu.addSubMenu("New EQ (Expert)", buildTypeMenu(0, state.freeCells >= 2));
  } else {
    menu.addItem(newEqDisabledId, "New EQ", false);
    menu.addItem(newEqExpertDisabledId, "New EQ (Expert)", false);
  }
  // Pasting needs room for the whole clipboard: three cells on it and two free ones leave the
  // entry disabled.
  menu.addItem(pasteId, "Paste EQ",
               state.outputValid && state.clipboardCount != 0 && state.freeCells >= state.clipboardCount);
  menu.addItem(addCancelId, "Cancel");
  return menu;
}

juce::PopupMenu buildHandleMenu(const HandleMenuState& state) {
  juce::PopupMenu menu;
  if (state.title.isNotEmpty()) menu.addSectionHeader(state.title);

  menu.addSubMenu("Link", buildLinkMenu(state));

  if (hasAdjustableQ(state.cell.type) && state.cell.qfct > 0) {
    juce::PopupMenu q;
    for (int i = 0; i < static_cast<int>(std::size(qMenuValues)); ++i)
      q.addItem(qFirstId + i, juce::String(qMenuValues[i], 1));
    menu.addSubMenu(juce::String::formatted("Q (%.2f)", static_cast<double>(state.cell.qfct)), q);
  } else {
    menu.addItem(qDisabledId, "Q", false);
  }

  menu.addSubMenu("Change EQ Type", buildTypeMenu(typeFirstId, state.freeCells >= 1));

  menu.addSeparator();
  menu.addItem(copyId, "Copy");
  menu.addItem(deleteId, "Delete");
  menu.addSeparator();
  menu.addItem(handleCancelId, "Cancel");
  return menu;
}

// An id outside the ranges, such as 0 or handleCancelId, leaves kind at none. With 8 outputs, 105
// gives index 4 and Q 1.2, 203 a copy to output 3, and 7005 a change to type 5. The link ids 350
// and 351 are tested before the unlink range, which would reach them with more than 50 outputs.
HandleAction decodeHandleChoice(int id, int outputCount) {
  HandleAction action;
  const int qCount = static_cast<int>(std::size(qMenuValues));
  if (id >= qFirstId && id < qFirstId + qCount) {
    action.kind = HandleAction::setQ;
    action.q = qMenuValues[id - qFirstId];
  } else if (id >= copyToFirstId && id < copyToFirstId + outputCount) {
    action.kind = HandleAction::copyTo;
    action.output = id - copyToFirstId;
  } else if (id == unlinkAllId) {
    action.kind = HandleAction::unlinkAll;
  } else if (id == linkAllId) {
    action.kind = HandleAction::linkAll;
  } else if (id >= unlinkFirstId && id < unlinkFirstId + outputCount) {
    action.kind = HandleAction::unlink;
    action.output = id - unlinkFirstId;
  } else if (id > typeFirstId && id < typeFirstId + CAL_EQ_TYPE_COUNT) {
    action.kind = HandleAction::changeType;
    action.type = id - typeFirstId;
  } else if (id == copyId) {
    action.kind = HandleAction::copy;
  } else if (id == deleteId) {
    action.kind = HandleAction::remove;
  }
  return action;
}

}  // namespace eqhandle
