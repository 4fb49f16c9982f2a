/*
 * Builds the menus of the equaliser handles without showing them and compares them as lists of
 * strings. In these lists an item is its id, a colon and its text; a trailing minus marks it
 * disabled and an asterisk ticked, while >, # and --- stand for a submenu, a header and a
 * separator. The states passed in are plain values, so no project or delegate is needed. The last
 * test decodes the ids used by the handle menu into actions, so a change to an id range has to be
 * made on both sides.
 */
#include <gtest/gtest.h>

#include "EqHandleEditing.h"
#include "menu_entries.h"

namespace {

using menutest::entries;
using menutest::subMenu;
using Strings = std::vector<std::string>;

// Gain and Q are rounded to one decimal, so -3.04 reads -3.0 and 0.71 reads 0.7. The type decides
// what is shown: both for a Bell, Q alone for type 6, gain alone for the shelves listed before
// type 35, and nothing but the name for the last three.
TEST(EqHandleMenus, HoverTextShowsTheTypeAndByTypeGainAndQ) {
  struct Case {
    EqCell cell;
    const char* text;
  } cases[] = {
      {{5, 1000, -3.04f, 2.0f}, "Bell -3.0dB Q2.0"},
      {{6, 1000, 4.0f, 0.71f}, "All Pass 2 (invert band) Q0.7"},
      {{3, 100, 6.0f, 2.0f}, "Low Shelving (12dB/oct) 6.0dB"},
      {{4, 8000, -1.0f, 2.0f}, "High Shelving (12dB/oct) -1.0dB"},
      {{8, 100, 2.0f, 2.0f}, "Low Shelving (6dB/oct) 2.0dB"},
      {{17, 100, 2.0f, 2.0f}, "High Shelving (24dB/oct) B 2.0dB"},
      {{35, 100, 2.0f, 2.0f}, "Low Shelving with Q (12dB/oct)"},
      {{1, 100, 2.0f, 2.0f}, "Low Pass (12dB/oct)"},
      {{18, 100, 2.0f, 2.0f}, "Low Pass (6dB/oct)"},
  };
  for (const auto& c : cases) EXPECT_EQ(eqhandle::handleText(c.cell), c.text);
}

// The number before the colon is the type and also the item's id in the add menu. The order is
// that of the menu, not numeric, and the second sections of two-section types, such as 10 or 23,
// are not offered.
const Strings expertTypes = {"5:Bell",
                             "8:Low Shelving (6dB/oct)",
                             "3:Low Shelving (12dB/oct)",
                             "9:Low Shelving (18dB/oct)",
                             "11:Low Shelving (24dB/oct)",
                             "13:High Shelving (6dB/oct)",
                             "4:High Shelving (12dB/oct)",
                             "14:High Shelving (18dB/oct)",
                             "16:High Shelving (24dB/oct)",
                             "7:All Pass 1 (invert high)",
                             "6:All Pass 2 (invert band)",
                             "18:Low Pass (6dB/oct)",
                             "1:Low Pass (12dB/oct)",
                             "19:Low Pass Lw-R (12dB/oct)",
                             "20:Low Pass (18dB/oct)",
                             "22:Low Pass (24dB/oct)",
                             "24:Low Pass Lw-R (24dB/oct)",
                             "26:High Pass (6dB/oct)",
                             "2:High Pass (12dB/oct)",
                             "27:High Pass Lw-R (12dB/oct)",
                             "28:High Pass (18dB/oct)",
                             "30:High Pass (24dB/oct)",
                             "32:High Pass Lw-R (24dB/oct)",
                             "34:High Pass with Q (12dB/oct)",
                             "35:Low Shelving with Q (12dB/oct)",
                             "36:High Shelving with Q (12dB/oct)"};

// The 26 types in menu order with ids type + idOffset, the two-section ones
// disabled unless splitEnabled.
Strings typeItems(bool splitEnabled, int idOffset = 0) {
  Strings items;
  for (const auto& item : expertTypes) {
    const int type = std::stoi(item);
    const bool split = type == 9 || type == 11 || type == 14 || type == 16 || type == 20 || type == 22 ||
                       type == 24 || type == 28 || type == 30 || type == 32;
    const bool enabled = splitEnabled || !split;
    // With an offset of 7000 and the two-section types disabled, type 9 becomes 7009:Low Shelving
    // (18dB/oct)-.
    items.push_back(std::to_string(type + idOffset) + item.substr(item.find(':')) + (enabled ? "" : "-"));
  }
  return items;
}

TEST(EqHandleMenus, AddMenuOffersTypesWhileTheOutputHasRoom) {
  struct Case {
    const char* label;
    // The state holds whether there is a current output, its free cells and the number of cells on
    // the clipboard. Pasting needs an output and at least one copied cell, but no more than are
    // free.
    eqhandle::AddMenuState state;
    bool typesOffered, splitTypesEnabled;
    const char* paste;
  } cases[] = {
      {"no free cell", {true, 0, 1}, false, false, "40:Paste EQ-"},
      {"one free cell, one copied", {true, 1, 1}, true, false, "40:Paste EQ"},
      {"one free cell, a two-section cell copied", {true, 1, 2}, true, false, "40:Paste EQ-"},
      {"two free cells", {true, 2, 2}, true, true, "40:Paste EQ"},
      {"empty clipboard", {true, 5, 0}, true, true, "40:Paste EQ-"},
      {"no current output", {false, 5, 1}, true, true, "40:Paste EQ-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto menu = eqhandle::buildAddMenu(c.state);
    if (!c.typesOffered) {
      EXPECT_EQ(entries(menu), (Strings{"10000:New EQ-", "10001:New EQ (Expert)-", c.paste, "10000:Cancel"}));
      continue;
    }
    EXPECT_EQ(entries(menu), (Strings{">New EQ", ">New EQ (Expert)", c.paste, "10000:Cancel"}));
    EXPECT_EQ(entries(*subMenu(menu, "New EQ")),
              (Strings{"5:Bell", "3:Low Shelving (12dB/oct)", "4:High Shelving (12dB/oct)",
                       "1:Low Pass (12dB/oct)", "2:High Pass (12dB/oct)"}));
    EXPECT_EQ(entries(*subMenu(menu, "New EQ (Expert)")), typeItems(c.splitTypesEnabled));
  }
}

// Base state for the tests below: a Bell on FL, linked with FR but not with SUB, and room to
// spare. Each variation starts from a fresh one and changes only what it needs.
eqhandle::HandleMenuState linkedBell() {
  eqhandle::HandleMenuState state;
  state.title = "Bell FL FR";
  state.outputs = {{"FL", eqhandle::OutputLink::current},
                   {"FR", eqhandle::OutputLink::linked},
                   {"SUB", eqhandle::OutputLink::other}};
  state.unlinked = false;
  state.canCopy = true;
  state.cell = {5, 1000, 2, 2};
  state.freeCells = 3;
  return state;
}

TEST(EqHandleMenus, HandleMenuOfALinkedBell) {
  const auto menu = eqhandle::buildHandleMenu(linkedBell());
  EXPECT_EQ(entries(menu), (Strings{"#Bell FL FR", ">Link", ">Q (2.00)", ">Change EQ Type", "---", "401:Copy",
                                    "400:Delete", "---", "402:Cancel"}));
  // The id tells what a choice does: 300 plus the index of the output removes its link, 200 plus
  // the index copies the cell there. FR is linked and gets 301, SUB is not and gets 202.
  EXPECT_EQ(entries(*subMenu(menu, "Link")),
            (Strings{"300:FL*", "301:FR*", "202:SUB", "---", "350:Unlink All", "351:Link All Channels"}));
  EXPECT_EQ(entries(*subMenu(menu, "Q (2.00)")),
            (Strings{"101:0.5", "102:0.6", "103:0.8",  "104:1.0",  "105:1.2",  "106:1.4", "107:1.6",
                     "108:1.8", "109:2.0", "110:2.5",  "111:3.0",  "112:4.0",  "113:5.0", "114:6.0",
                     "115:7.0", "116:8.0", "117:10.0", "118:12.0", "119:14.0", "120:16.0"}));
  EXPECT_EQ(entries(*subMenu(menu, "Change EQ Type")), typeItems(true, 7000));
}

TEST(EqHandleMenus, HandleMenuDisablesWhatCannotBeDone) {
  // An unlinked cell on a full output: its own link item ticked but disabled,
  // nothing to unlink, no room to copy or for a second section.
  auto state = linkedBell();
  state.title = "Bell FL";
  state.outputs[1].link = eqhandle::OutputLink::other;
  state.unlinked = true;
  state.canCopy = false;
  state.freeCells = 0;
  auto menu = eqhandle::buildHandleMenu(state);
  EXPECT_EQ(entries(*subMenu(menu, "Link")),
            (Strings{"300:FL-*", "201:FR-", "202:SUB-", "---", "350:Unlink All-", "351:Link All Channels-"}));
  // With no free cell the two-section types are disabled, while the single-section ones stay
  // available because they fit in the cell already there.
  EXPECT_EQ(entries(*subMenu(menu, "Change EQ Type")), typeItems(false, 7000));

  // Linked to every output: "Link All Channels" is off even with room.
  state = linkedBell();
  state.outputs[2].link = eqhandle::OutputLink::linked;
  state.linkedToAll = true;
  menu = eqhandle::buildHandleMenu(state);
  EXPECT_EQ(entries(*subMenu(menu, "Link")).back(), "351:Link All Channels-");

  // No Q menu for a shelf, nor for a Bell whose Q is 0; no header without a title.
  for (EqCell cell : {EqCell{3, 100, 2, 2}, EqCell{5, 100, 2, 0}}) {
    state = linkedBell();
    state.title = {};
    state.cell = cell;
    EXPECT_EQ(entries(eqhandle::buildHandleMenu(state)),
              (Strings{">Link", "9999:Q-", ">Change EQ Type", "---", "401:Copy", "400:Delete", "---",
                       "402:Cancel"}));
  }
}

TEST(EqHandleMenus, HandleChoicesDecodeToTheirActions) {
  using A = eqhandle::HandleAction;
  struct Case {
    int id;
    A::Kind kind;
    int output, type;
    float q;
  } cases[] = {
      {101, A::setQ, -1, 0, 0.5f},      {109, A::setQ, -1, 0, 2.0f}, {120, A::setQ, -1, 0, 16.0f},
      {121, A::none, -1, 0, 0},         {200, A::copyTo, 0, 0, 0},   {207, A::copyTo, 7, 0, 0},
      {208, A::none, -1, 0, 0},         {300, A::unlink, 0, 0, 0},   {305, A::unlink, 5, 0, 0},
      {350, A::unlinkAll, -1, 0, 0},    {351, A::linkAll, -1, 0, 0}, {7005, A::changeType, -1, 5, 0},
      {7036, A::changeType, -1, 36, 0}, {7000, A::none, -1, 0, 0},   {7037, A::none, -1, 0, 0},
      {401, A::copy, -1, 0, 0},         {400, A::remove, -1, 0, 0},  {402, A::none, -1, 0, 0},
      {9999, A::none, -1, 0, 0},        {0, A::none, -1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // With eight outputs the copy ids end at 207, so 208 decodes to nothing; 121, 7000 and 7037
    // likewise lie just outside their ranges. An output of -1 means that the action concerns no
    // particular output.
    const auto action = eqhandle::decodeHandleChoice(c.id, 8);
    EXPECT_EQ(action.kind, c.kind);
    EXPECT_EQ(action.output, c.output);
    EXPECT_EQ(action.type, c.type);
    EXPECT_EQ(action.q, c.q);
  }
}

}  // namespace
