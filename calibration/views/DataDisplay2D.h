#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <limits>
#include <memory>

#include "AxisTransformation.h"
#include "KV_StringFormater.h"
#include "PlotGeometry.h"

class CALDelegate;

// The two-dimensional plot surface of the analysis views: axis titles, tick
// labels, optional grid lines, the frame of the plot area and a read-out of
// the value under the pointer. On the frequency plots (kinds 0 to 2) the
// mouse edits the current output's equaliser cells: dragging a handle moves
// its cell, clicking it opens the handle menu, clicking the equaliser curve
// elsewhere opens the menu that adds a cell.
//
// The owning view configures the display through its public members and
// repaints it; grids, label flags and transformations belong to the view,
// which keeps them alive while they are set.
class DataDisplay2D : public juce::Component {
 public:
  DataDisplay2D(CALDelegate& delegate, int kind);

  CALDelegate& delegate;
  int kind;  // the CALDelegate::EqView whose equaliser the plot edits; 3 none
  bool stripXZero = false;
  bool stripYZero = false;
  float fontHeight = 12;
  double xMin = 0.1, xMax = 1.0;
  double yMin = 0.0, yMax = 1.0;
  int marginTop = 5, marginLeft = 24, marginRight = 12, marginBottom = 24;
  const double* xGrid = nullptr;
  int xGridCount = 0;
  bool xGridInAxisUnits = false;
  const bool* xGridLabels = nullptr;  // per xGrid value; none labels all
  const double* yGrid = nullptr;
  int yGridCount = 0;
  bool yGridInAxisUnits = false;
  const bool* yGridLabels = nullptr;
  const AxisTransformation* xTransform = nullptr;  // none: linear
  const AxisTransformation* yTransform = nullptr;
  juce::String xLabel = "X", yLabel = "Y";
  juce::Colour textColour{0xff808080u};
  juce::Colour gridColour{0x00000000u};  // grid lines only when not transparent
  bool exportStyle = false;              // white background for image export

  // The pointer: x (kHz on frequency plots) snapped, y rounded to 0.1, and
  // the level less the view's equaliser offset; +infinity outside the plot.
  double mouseX = std::numeric_limits<double>::infinity();
  double mouseLevel = std::numeric_limits<double>::infinity();
  double mouseY = std::numeric_limits<double>::infinity();
  double pressX = -1, pressLevel = -1;
  float handleFreq = 0, handleLevel = 0;  // the handle hit at the last press (kHz, dB)
  juce::String handleText, hintText;      // hover texts; empty for none
  int mousePixelX = 0, mousePixelY = 0;
  bool dragging = false;
  std::unique_ptr<KV_StringFormater> xFormatter, yFormatter;  // read-out
  int selectedHandle = -1;                                    // cell pressed, -1 none

  // Shows a menu at the pointer and returns the chosen id (0 for none). By
  // default a modal popup menu; tests put in their own.
  std::function<int(const juce::PopupMenu&)> showMenu;

  juce::Rectangle<int> plotArea() const;
  plot::AxisScale xScale() const { return {xMin, xMax, xTransform}; }
  plot::AxisScale yScale() const { return {yMin, yMax, yTransform}; }

  // The menus of the equaliser editing and what their choices do.
  juce::PopupMenu createAddMenu() const;
  void performAddMenuChoice(int id);
  juce::PopupMenu createHandleMenu() const;
  void performHandleMenuChoice(int id);

  void mouseMove(const juce::MouseEvent& event) override;
  void mouseDown(const juce::MouseEvent& event) override;
  void mouseDrag(const juce::MouseEvent& event) override;
  void mouseUp(const juce::MouseEvent& event) override;
  void mouseDoubleClick(const juce::MouseEvent&) override {}
  void paint(juce::Graphics& g) override;
  void paintOverChildren(juce::Graphics& g) override;
  void resized() override {}

 protected:
  // The level by which the plot's view shifts the equaliser curve (none on
  // kind 3).
  float levelOffsetDb() const;

 private:
  bool editsEqualiser() const { return kind >= 0 && kind <= 2; }
  bool editingOn() const;
  float pointerX() const { return static_cast<float>(mouseX); }
  float pointerLevel() const { return static_cast<float>(mouseLevel); }
  void trackPointer(juce::Point<int> pixel);
  void paintTicks(juce::Graphics& g, bool vertical) const;
  void paintHoverAndDrag(juce::Graphics& g) const;
  int runMenu(const juce::PopupMenu& menu);
};
