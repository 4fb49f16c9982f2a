/*
 * Copies the tab and pane selection between the pages the controller points to and a project's gui
 * block, in both directions. Each page pointer may be null, and tab indexes are range-checked
 * before they are stored or shown, so a missing page or an index out of range changes nothing.
 */
#include "CALGuiState.h"

#include "AnalysisPage.h"
#include "InCarPage.h"
#include "MainTabs.h"
#include "MixerPaneLayout.h"
#include "TestingPage.h"

namespace {

constexpr int mainTabs = 3;
constexpr int inCarTabIndex = 4;
constexpr int analysisTabs = 6;
constexpr int testingFirstTabShown = 5;

bool isIndex(int value, int count) { return value >= 0 && value < count; }

}  // namespace

void recordGuiState(CALDelegate& delegate, GuiSettings& gui) {
  if (delegate.mainComponent) {
    const int tab = delegate.mainComponent->getMainTabIndex();
    if (isIndex(tab, mainTabs)) gui.selected_tab_1 = tab;
  }
  if (delegate.calibrateComponent) {
    const int tab = delegate.calibrateComponent->getAnalysisTabIndex();
    if (isIndex(tab, analysisTabs)) gui.selected_tab_2 = tab;
  }
  if (delegate.audioComponent && delegate.audioComponent->isFirstTabShown())
    gui.selected_tab_3 = testingFirstTabShown;
  if (delegate.calibrateLayoutComponent)
    gui.eq_pane_minimized = delegate.calibrateLayoutComponent->isMinimised() ? 1 : 0;
}

void restoreGuiState(CALDelegate& delegate, const GuiSettings& gui) {
  if (gui.selected_tab_1 == inCarTabIndex && delegate.norvComponent) delegate.norvComponent->updateGUI();
  // Value 4 fails this range test, so after the in-car refresh the main tab stays where it is.
  if (isIndex(gui.selected_tab_1, mainTabs) && delegate.mainComponent)
    delegate.mainComponent->showMainTab(gui.selected_tab_1);
  // The page may have fewer tabs than the six a project can name: with four, a stored 5 passes the
  // first test, fails the second and leaves the tab alone.
  if (AnalysisPage* analysis = delegate.calibrateComponent)
    if (isIndex(gui.selected_tab_2, analysisTabs) && gui.selected_tab_2 < analysis->getNumAnalysisTabs())
      analysis->setAnalysisTabIndex(gui.selected_tab_2);
  if (gui.selected_tab_3 == testingFirstTabShown && delegate.audioComponent)
    delegate.audioComponent->showFirstTab();
  if (delegate.calibrateLayoutComponent)
    delegate.calibrateLayoutComponent->setMinimised(gui.eq_pane_minimized != 0);
}
