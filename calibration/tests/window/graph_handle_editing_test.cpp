#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "CALDelegateInternals.h"
#include "EqHandleEditing.h"
#include "graph_test_support.h"
#include "menu_entries.h"

namespace {

using menutest::entries;

// A Bell boost's level in dB at f (kHz): the analog prototype at the
// frequency the bilinear transform with the corner prewarped maps f to.
double bellDb(double f, double f0, double gainDb, double q) {
  const double w = std::tan(M_PI * f * 1000 / 48000) / std::tan(M_PI * f0 * 1000 / 48000);
  const double v = std::pow(10.0, gainDb / 20.0);
  const std::complex<double> s(0.0, w);
  return 20.0 * std::log10(std::abs((s * s + s * v / q + 1.0) / (s * s + s / q + 1.0)));
}

// The pixel of a frequency (kHz) and a plot level (dB) on the plots below.
juce::Point<int> pixelOf(double kHz, double level) {
  const double fx = std::log(kHz / 0.02) / std::log(1000.0);
  const double fy = (level + 30) / 60;
  return {static_cast<int>(std::lround(24 + fx * 364)), static_cast<int>(std::lround(276 - fy * 271))};
}
// On the shown equaliser curve at f (kHz): its level less 5 dB.
juce::Point<int> onCurve(double kHz) { return pixelOf(kHz, bellDb(kHz, 1, 6, 2) - 5); }

// The overview plot (kind 0) of 400 x 300 pixels, 20 Hz to 20 kHz on a
// logarithmic axis and -30 to +30 dB, showing the equaliser curve 5 dB
// lower. Loudspeaker FL (0) is current, with a Bell at 1 kHz, +6 dB, Q 2 in
// cell 2; the calibration library holds the same cells.
class HandleEditing : public graphtest::GraphFixture {
 protected:
  explicit HandleEditing(int kind = 0) : GraphFixture(kind) {}

  void SetUp() override {
    resetProgramState();
    savedLibrary = *cal_main_state();
    auto& s = live();
    s.measurement.nchan_spk = 3;
    s.dsp.neq = 10;
    const char* names[] = {"FL", "FR", "SUB"};
    for (int ch = 0; ch < 3; ++ch) std::strcpy(s.measurement.names_spk[ch], names[ch]);
    s.overview.eq_show = 1;
    s.main.spk_select = 0;
    s.main.eq_select = -1;
    s.dsp.eq_cells[0][2] = {5, 1000, 6, 2};
    syncCopies();

    CalState& library = *cal_main_state();
    library.fs = 48000;
    library.nspk = 3;
    library.neq = 10;
    library.subsonic_hz = 0;

    display.xTransform = &log;
    display.xMin = 0.02;
    display.xMax = 20;
    display.yMin = -30;
    display.yMax = 30;
    internals(delegate).viewLevelOffsetDb[0] = -5;
    display.showMenu = [this](const juce::PopupMenu& menu) {
      shownMenus.push_back(entries(menu));
      lastMenu = menu;
      return menuChoice;
    };
  }
  void TearDown() override { *cal_main_state() = savedLibrary; }

  // The working copy and the library take the live cells.
  void syncCopies() {
    internals(delegate).workingState = live();
    std::memcpy(cal_main_state()->eq_cells, live().dsp.eq_cells, sizeof live().dsp.eq_cells);
  }

  juce::MouseEvent event(juce::Point<int> at, juce::Point<int> pressedAt) {
    return widgettest::mouseAt(display, at.toFloat(), pressedAt.toFloat());
  }
  void moveTo(juce::Point<int> at) { display.mouseMove(event(at, at)); }
  void press(juce::Point<int> at) {
    moveTo(at);
    display.mouseDown(event(at, at));
  }
  void dragTo(juce::Point<int> at, juce::Point<int> from) { display.mouseDrag(event(at, from)); }
  void release(juce::Point<int> at, juce::Point<int> from) { display.mouseUp(event(at, from)); }
  void click(juce::Point<int> at) {
    press(at);
    release(at, at);
  }

  const DspParams& working() { return internals(delegate).workingState.dsp; }

  LogTransformation log;
  std::vector<std::vector<std::string>> shownMenus;
  juce::PopupMenu lastMenu;
  int menuChoice = 0;
  CalState savedLibrary;
};

const juce::Point<int> handle = pixelOf(1.0, 1.0);

TEST_F(HandleEditing, ThePointerReadsSnappedValuesAndTheLevelLessTheViewsOffset) {
  struct Case {
    juce::Point<int> pixel;
    double x, y;
  } cases[] = {
      // (230 - 24) / 364 of three decades from 20 Hz is 997.4 Hz: 10 Hz steps.
      {{230, 136}, 1.0, 1.0},
      // 2 Hz steps above 200 Hz: 218.5 Hz gives 218 Hz; (276 - 200) / 271 of 60 dB from -30.
      {{150, 200}, 0.218, -13.2},
      {{24, 5}, 0.02, 30.0},  // the top left corner
  };
  for (const auto& c : cases) {
    moveTo(c.pixel);
    EXPECT_NEAR(display.mouseX, c.x, 1e-12) << c.pixel.toString();
    EXPECT_NEAR(display.mouseY, c.y, 1e-12) << c.pixel.toString();
    EXPECT_NEAR(display.mouseLevel, c.y + 5, 1e-12) << c.pixel.toString();
    EXPECT_EQ(display.mousePixelX, c.pixel.x);
  }
  for (juce::Point<int> outside : {juce::Point<int>{23, 100}, {388, 100}, {100, 276}, {100, 4}}) {
    moveTo(outside);
    EXPECT_TRUE(std::isinf(display.mouseX) && std::isinf(display.mouseY) && std::isinf(display.mouseLevel))
        << outside.toString();
  }
}

TEST_F(HandleEditing, HoverShowsTheHandleOverTheHint) {
  moveTo(handle);
  EXPECT_EQ(display.handleText, "Bell 6.0dB Q2.0");
  EXPECT_EQ(display.hintText, "Click to add a new EQ");
  const juce::Colour grey(0xff808080u);
  auto image = widgettest::paintToImage(display);
  // Only the handle's box (180 wide) reaches more than 50 pixels left of the pointer.
  EXPECT_TRUE(graphtest::hasColour(image, {handle.x - 70, handle.y + 20, 20, 16}, grey, 2));

  const auto onTheCurve = onCurve(0.2);
  moveTo(onTheCurve);
  EXPECT_EQ(display.handleText, "");
  EXPECT_EQ(display.hintText, "Click to add a new EQ");
  image = widgettest::paintToImage(display);
  EXPECT_TRUE(graphtest::hasColour(image, {onTheCurve.x - 50, onTheCurve.y + 20, 4, 16}, grey, 2));
  EXPECT_FALSE(graphtest::hasColour(image, {onTheCurve.x - 70, onTheCurve.y + 20, 20, 16}, grey, 2));

  moveTo(pixelOf(0.2, 20));  // far from the curve
  EXPECT_EQ(display.hintText, "");
}

TEST_F(HandleEditing, AClickOnTheCurveOffersNewCellsAndAddsTheChosenOne) {
  menuChoice = 3;  // "Low Shelving (12dB/oct)"
  click(onCurve(0.2));
  ASSERT_EQ(shownMenus.size(), 1u);
  EXPECT_EQ(shownMenus[0],
            (std::vector<std::string>{">New EQ", ">New EQ (Expert)", "40:Paste EQ-", "10000:Cancel"}));
  EXPECT_EQ(working().eq_cells[0][0].type, 3);
  EXPECT_FLOAT_EQ(working().eq_cells[0][0].freq, 1000.0f * static_cast<float>(display.mouseX));
  EXPECT_EQ(display.pressX, -1);
  EXPECT_EQ(display.selectedHandle, -1);

  // Away from the curve nothing opens.
  click(pixelOf(0.2, 20));
  EXPECT_EQ(shownMenus.size(), 1u);
}

TEST_F(HandleEditing, PasteIsOfferedWhenTheClipboardFits) {
  internals(delegate).eqClipboard = {30, 80, 0, 1};
  internals(delegate).eqClipboardCount = 2;
  for (int k = 0; k < 10; ++k)
    if (k != 2 && k != 7) live().dsp.eq_cells[0][k] = {5, 5000.0f + 100 * k, 0, 1};
  syncCopies();
  menuChoice = eqhandle::pasteId;
  click(onCurve(0.2));
  ASSERT_EQ(shownMenus.size(), 1u);
  EXPECT_EQ(shownMenus[0][2], "40:Paste EQ-");  // one free cell for two
  EXPECT_EQ(working().eq_cells[0][7].type, 0);
}

TEST_F(HandleEditing, PressAndReleaseInPlaceOpensTheHandleMenu) {
  menuChoice = eqhandle::copyId;
  click(handle);
  ASSERT_EQ(shownMenus.size(), 1u);
  EXPECT_EQ(shownMenus[0].front(), "#Bell FL");
  EXPECT_EQ(live().main.eq_select, 2);  // selected before the menu
  EXPECT_EQ(delegate.copiedEqSections(), 1);
  EXPECT_EQ(internals(delegate).eqClipboard.freq, 1000);
  EXPECT_EQ(display.selectedHandle, -1);
  EXPECT_FALSE(display.dragging);

  // A two-section cell is copied as two.
  live().dsp.eq_cells[0][2].type = 9;
  display.selectedHandle = 2;
  display.performHandleMenuChoice(eqhandle::copyId);
  EXPECT_EQ(delegate.copiedEqSections(), 2);
}

TEST_F(HandleEditing, ADragMovesTheCellOnceOnRelease) {
  press(handle);
  EXPECT_TRUE(display.dragging);
  EXPECT_EQ(display.selectedHandle, 2);
  const auto to = pixelOf(2.0, -3.0);
  dragTo(pixelOf(1.5, 0.0), handle);
  dragTo(to, handle);
  EXPECT_TRUE(display.dragging);
  EXPECT_EQ(working().eq_cells[0][2].freq, 1000);  // nothing moves while dragging
  EXPECT_FALSE(delegate.analysisViewDirty(AnalysisTabs::overview));

  // While dragging: a faint circle at the handle's start, a brighter one at the pointer.
  const auto image = widgettest::paintToImage(display);
  EXPECT_TRUE(widgettest::pixelNear(image, handle.x, handle.y, juce::Colour(0xff4c4c4cu), 4));
  EXPECT_TRUE(widgettest::pixelNear(image, to.x, to.y, juce::Colour(0xff808080u), 4));

  release(to, handle);
  EXPECT_TRUE(shownMenus.empty());
  // The cell sits where the pointer is: its gain puts the curve at its
  // frequency on the pointer's level (the curve there is its own gain).
  EXPECT_FLOAT_EQ(working().eq_cells[0][2].freq, static_cast<float>(1000 * display.mouseX));
  EXPECT_NEAR(working().eq_cells[0][2].gain, display.mouseLevel, 1e-5);
  EXPECT_TRUE(delegate.analysisViewDirty(AnalysisTabs::overview));  // applied with notification
  EXPECT_EQ(display.selectedHandle, -1);
  EXPECT_FALSE(display.dragging);
}

TEST_F(HandleEditing, TheSmallestMoveIsAMoveNotAClick) {
  press(handle);
  const auto oneUp = handle.translated(0, -1);  // 0.22 dB higher
  dragTo(oneUp, handle);
  release(oneUp, handle);
  EXPECT_TRUE(shownMenus.empty());
  EXPECT_NEAR(working().eq_cells[0][2].gain, display.mouseLevel, 1e-5);
  EXPECT_GT(working().eq_cells[0][2].gain, 6.0f);
}

TEST_F(HandleEditing, DuringAComparisonDragsChangeNothingAndNoAddMenuOpens) {
  internals(delegate).comparisonActive = true;
  press(handle);
  dragTo(pixelOf(2.0, -3.0), handle);
  release(pixelOf(2.0, -3.0), handle);
  click(onCurve(0.2));
  EXPECT_TRUE(shownMenus.empty());
  EXPECT_EQ(working().eq_cells[0][2].freq, 1000);
  EXPECT_FALSE(delegate.analysisViewDirty(AnalysisTabs::overview));
}

// FL's Bell is linked with FR (cell 4) and the same output has room.
class HandleMenuChoices : public HandleEditing {
 protected:
  void SetUp() override {
    HandleEditing::SetUp();
    live().dsp.eq_grps[0][2] = 1;
    live().dsp.eq_cells[1][4] = {5, 1000, 6, 2};
    live().dsp.eq_grps[1][4] = 1;
    syncCopies();
  }
};

TEST_F(HandleMenuChoices, EachChoiceReachesItsOperation) {
  struct Case {
    int id;
    const char* what;
    std::function<bool(const DspParams&, CALDelegate&)> done;
  } cases[] = {
      {105, "Q 1.2 for the group",
       [](const DspParams& w, CALDelegate&) {
         return w.eq_cells[0][2].qfct == 1.2f && w.eq_cells[1][4].qfct == 1.2f;
       }},
      {202, "a linked copy in SUB",
       [](const DspParams& w, CALDelegate&) { return w.eq_cells[2][0].type == 5 && w.eq_grps[2][0] == 1; }},
      {301, "FR's member, in another cell, leaves the group and the group dissolves",
       [](const DspParams& w, CALDelegate&) { return w.eq_grps[1][4] == 0 && w.eq_grps[0][2] == 0; }},
      {300, "the cell leaves its group",
       [](const DspParams& w, CALDelegate&) { return w.eq_grps[0][2] == 0 && w.eq_grps[1][4] == 0; }},
      {350, "the whole group is unlinked",
       [](const DspParams& w, CALDelegate&) { return w.eq_grps[0][2] == 0 && w.eq_grps[1][4] == 0; }},
      {351, "SUB is linked too", [](const DspParams& w, CALDelegate&) { return w.eq_grps[2][0] == 1; }},
      {7004, "the group becomes a High Shelving (12dB/oct)",
       [](const DspParams& w, CALDelegate&) {
         return w.eq_cells[0][2].type == 4 && w.eq_cells[1][4].type == 4;
       }},
      {400, "the group is deleted",
       [](const DspParams& w, CALDelegate&) {
         return w.eq_cells[0][2].type == 0 && w.eq_cells[1][4].type == 0;
       }},
      {401, "the cell is on the clipboard",
       [](const DspParams&, CALDelegate& d) {
         return d.copiedEqSections() == 1 && internals(d).eqClipboard.type == 5;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    menuChoice = c.id;
    click(handle);
    EXPECT_TRUE(c.done(working(), delegate));
  }
}

// A name beyond ASCII ("Canap\xC3\xA9" in UTF-8) shows as typed.
TEST_F(HandleMenuChoices, TheMenuShowsTheLinks) {
  std::strcpy(live().measurement.names_spk[2], "Canap\xC3\xA9");
  syncCopies();
  click(handle);
  ASSERT_EQ(shownMenus.size(), 1u);
  EXPECT_EQ(shownMenus[0].front(), "#Bell FL FR");
  const auto* link = menutest::subMenu(lastMenu, "Link");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(entries(*link), (std::vector<std::string>{"300:FL*", "301:FR*", "202:Canap\xC3\xA9", "---",
                                                      "350:Unlink All", "351:Link All Channels"}));
}

// A clarity or time plot (kind 3): the mouse only moves the read-out.
class ReadOutOnly : public HandleEditing {
 protected:
  ReadOutOnly() : HandleEditing(3) {}
};

TEST_F(ReadOutOnly, OnlyTheReadOutFollowsTheMouse) {
  moveTo(handle);
  EXPECT_EQ(display.mouseLevel, display.mouseY);  // no offset
  EXPECT_EQ(display.handleText, "");
  EXPECT_EQ(display.hintText, "");
  press(handle);
  dragTo(pixelOf(2.0, -3.0), handle);
  release(pixelOf(2.0, -3.0), handle);
  click(onCurve(0.2));
  EXPECT_TRUE(shownMenus.empty());
  EXPECT_FALSE(display.dragging);
  EXPECT_FALSE(delegate.analysisViewDirty(AnalysisTabs::overview));
  EXPECT_EQ(working().eq_cells[0][2].freq, 1000);
}

}  // namespace
