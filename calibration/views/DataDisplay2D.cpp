/*
 * Paints a plot's titles, ticks, frame and pointer read-out, and turns mouse gestures into edits
 * of equaliser cells. trackPointer converts the pointer's pixel into snapped axis values, which
 * painting, hit tests and edits all share. A press stores the handle it hit in selectedHandle, a
 * drag follows the pointer, and the release decides between moving the cell and opening its menu.
 * Cells are read from the delegate's live state when needed and changed through the delegate, so
 * no copy of them is kept here.
 */
#include "DataDisplay2D.h"

#include <cmath>

#include "CALDelegate.h"
#include "EqCellActions.h"
#include "eq_cells.h"

namespace {

// Marks a pointer outside the plot area; mouseUp tests for it with std::isfinite before it edits
// anything.
constexpr double infinity = std::numeric_limits<double>::infinity();

// Titles, tick labels and frame at 4.5:1 or more: on the views' dark page,
// and on the white of an exported image.
constexpr juce::uint32 screenTextColour = 0xffb0b0b0;
constexpr juce::uint32 exportTextColour = 0xff606060;

// The equaliser view of a plot kind that edits the equaliser (0 to 2).
CALDelegate::EqView eqViewOf(int kind) { return static_cast<CALDelegate::EqView>(kind); }

}  // namespace

DataDisplay2D::DataDisplay2D(CALDelegate& delegate_, int kind_) : delegate(delegate_), kind(kind_) {
  textColour = juce::Colour(screenTextColour);
  showMenu = [this](const juce::PopupMenu& menu) {
    // The target is a single pixel in screen coordinates at the last tracked pointer position, so
    // the menu opens there and not beside the whole component.
    const auto pointer = localPointToGlobal(juce::Point<int>(mousePixelX, mousePixelY));
    juce::PopupMenu shown(menu);
    return shown.showMenu(juce::PopupMenu::Options().withTargetComponent(this).withTargetScreenArea(
        juce::Rectangle<int>(pointer.x, pointer.y, 1, 1)));
  };
}

juce::Rectangle<int> DataDisplay2D::plotArea() const {
  return plot::plotArea(getWidth(), getHeight(), {marginTop, marginLeft, marginRight, marginBottom});
}

// The offset is added when a cell's level is drawn and subtracted when the pointer is read, so
// mouseLevel and handleLevel are on the same scale. Kind 3 has no equaliser view and must not
// reach the cast.
float DataDisplay2D::levelOffsetDb() const {
  return editsEqualiser() ? delegate.viewLevelOffset(static_cast<CALDelegate::EqView>(kind)) : 0.0f;
}

// The kind is tested first because eqViewOf is meaningful only for kinds 0 to 2.
bool DataDisplay2D::editingOn() const {
  return editsEqualiser() && eqViewShowsCurve(delegate.liveState(), eqViewOf(kind));
}

// ==== Painting ====

void DataDisplay2D::paint(juce::Graphics& g) {
  const auto area = plotArea();
  if (exportStyle) g.fillAll(juce::Colour(0xffffffffu));
  g.setFont(fontHeight);
  g.setColour(exportStyle ? juce::Colour(exportTextColour) : textColour);

  // The title and the read-out share the lower half of the bottom margin, and the tick labels take
  // the upper half. With a margin of 24 this box starts 12 pixels above the lower edge and is 10
  // high.
  const juce::Rectangle<int> titleBox(area.getX(), getHeight() - marginBottom / 2,
                                      getWidth() - area.getX() - marginRight, marginBottom / 2 - 2);
  g.drawText(xLabel, titleBox, juce::Justification::centredBottom, true);
  g.drawText(plot::readoutText(xFormatter.get(), yFormatter.get(), mouseX, mouseY), titleBox,
             juce::Justification::bottomRight, true);
  paintTicks(g, true);

  {
    // Rotated a quarter turn back, the title reads upwards along the plot's
    // height, at the outer side of the strip left of the plot.
    juce::Graphics::ScopedSaveState state(g);
    g.addTransform(juce::AffineTransform::rotation(-juce::MathConstants<float>::halfPi));
    // The rotation takes a point (x, y) to (y, -x). An x range starting at -bottom therefore runs
    // from the plot's lower edge to its top, and y from 2 to area.getX() becomes the column left
    // of the plot.
    g.drawText(yLabel, juce::Rectangle<int>(-area.getBottom(), 2, area.getHeight(), area.getX() - 2),
               juce::Justification::centredTop, true);
  }
  paintTicks(g, false);
}

// Serves both axes: vertical stands for the x axis, whose grid lines are vertical. The text colour
// must already be set by the caller, as the labels use the context's current colour.
void DataDisplay2D::paintTicks(juce::Graphics& g, bool vertical) const {
  const auto area = plotArea();
  const auto scale = vertical ? xScale() : yScale();
  const double* grid = vertical ? xGrid : yGrid;
  const int count = vertical ? xGridCount : yGridCount;
  const bool* labels = vertical ? xGridLabels : yGridLabels;
  const bool inAxisUnits = vertical ? xGridInAxisUnits : yGridInAxisUnits;
  const bool stripZero = vertical ? stripXZero : stripYZero;
  const bool gridLines = gridColour.getAlpha() != 0;
  if (grid == nullptr) return;

  for (int i = 0; i < count; ++i) {
    double fraction;
    if (!plot::tickVisible(scale, grid[i], inAxisUnits, fraction)) continue;
    const double position = vertical ? plot::xPixel(area, fraction) : plot::yPixel(area, fraction);
    // The position goes through limitPixel before the cast, because converting a double that an
    // int cannot hold is undefined behaviour.
    const int pixel = static_cast<int>(plot::limitPixel(position));
    if (labels == nullptr || labels[i]) {
      const auto text = plot::tickLabel(grid[i], stripZero);
      if (vertical)
        g.drawText(text,
                   juce::Rectangle<int>(pixel - 40, getHeight() - marginBottom, 80, marginBottom / 2 - 2),
                   juce::Justification::centredBottom, false);
      else
        g.drawText(text, juce::Rectangle<int>(0, pixel - 40, marginLeft - 3, 80),
                   juce::Justification::centredRight, false);
    }
    if (gridLines) {
      g.setColour(gridColour);
      if (vertical)
        g.drawVerticalLine(pixel, static_cast<float>(area.getY()), static_cast<float>(area.getBottom()));
      else
        g.drawHorizontalLine(pixel, static_cast<float>(area.getX()), static_cast<float>(area.getRight()));
      // The next label is drawn with the current colour, so without this step all labels after the
      // first grid line would take the grid's colour.
      g.setColour(exportStyle ? juce::Colour(exportTextColour) : textColour);
    }
  }
}

// JUCE calls this after the child components have painted, which keeps the frame, hover box and
// drag dots on top of them.
void DataDisplay2D::paintOverChildren(juce::Graphics& g) {
  g.setColour(exportStyle ? juce::Colour(exportTextColour) : textColour);
  g.drawRect(plotArea(), 1);
  paintHoverAndDrag(g);
}

void DataDisplay2D::paintHoverAndDrag(juce::Graphics& g) const {
  const juce::Point<int> pointer(mousePixelX, mousePixelY);
  // When both texts are set, as on a handle that also lies on the curve, the handle's text wins.
  const bool showHandle = handleText.isNotEmpty();
  if (showHandle || hintText.isNotEmpty()) {
    const auto box = plot::hoverBox(showHandle, pointer);
    g.setColour(juce::Colour(0xff808080u));
    g.fillRect(box);
    g.setColour(juce::Colours::white);
    g.setFont(1.2f * fontHeight);
    g.drawText(showHandle ? handleText : hintText, box, juce::Justification::centred, false);
  }
  if (!dragging) return;

  const auto area = plotArea();
  auto fillDot = [&g](const plot::Dot& dot, double x, double y) {
    g.setColour(dot.colour);
    g.fillEllipse(static_cast<float>(x - dot.diameter / 2), static_cast<float>(y - dot.diameter / 2),
                  dot.diameter, dot.diameter);
  };
  // A handle below the axis range is drawn at its left end: with xMin 0.1, a cell at 0.05 kHz gets
  // its dot at 0.1.
  const double originX =
      plot::xPixel(area, xScale().fractionOf(std::max(xMin, static_cast<double>(handleFreq))));
  const double originY = plot::yPixel(area, yScale().fractionOf(handleLevel + levelOffsetDb()));
  fillDot(plot::dragOrigin(exportStyle), plot::limitPixel(originX), plot::limitPixel(originY));
  // The second dot appears once the snapped pointer values differ from those of the press, the
  // same test by which mouseUp tells a move from a click.
  if (mouseX != pressX || mouseLevel != pressLevel)
    fillDot(plot::dragPointer(exportStyle), mousePixelX, mousePixelY);
}

// ==== The pointer ====

void DataDisplay2D::trackPointer(juce::Point<int> pixel) {
  mousePixelX = pixel.x;
  mousePixelY = pixel.y;
  const auto area = plotArea();
  // An empty rectangle contains no point, so this exit also keeps the divisions below from
  // dividing by a zero width or height.
  if (!area.contains(pixel)) {
    mouseX = mouseLevel = mouseY = infinity;
    repaint();
    return;
  }
  const double fx = static_cast<double>(pixel.x - area.getX()) / area.getWidth();
  const double fy = static_cast<double>(pixel.y - area.getY()) / area.getHeight();
  mouseX = plot::snapFrequencyKHz(xScale().valueAt(fx));
  // Pixels count downwards and levels upwards, hence 1 - fy. On a linear axis from -40 to 0, a
  // pointer a quarter of the way down has fy 0.25 and reads -10.
  mouseY = plot::roundToTenth(yScale().valueAt(1.0 - fy));
  mouseLevel = mouseY - levelOffsetDb();
  repaint();
}

void DataDisplay2D::mouseMove(const juce::MouseEvent& event) {
  trackPointer(event.getPosition());
  handleText.clear();
  hintText.clear();
  if (!editsEqualiser()) return;
  // The result counts handles from 1, and values above 0 are hits: hit 3 means cell index 2. The
  // null pointers leave out the handle's position, which hovering doesn't need.
  const int hit = CALDelegate::findEqHandle(eqViewOf(kind), nullptr, nullptr, pointerX(), pointerLevel());
  if (hit > 0) {
    const int output = delegate.liveState().main.spk_select;
    handleText = eqhandle::handleText(delegate.liveState().dsp.eq_cells[output][hit - 1]);
  }
  if (delegate.isOnEqCurve(eqViewOf(kind), pointerX(), pointerLevel())) hintText = eqhandle::addHint;
  repaint();
}

// Uses the pointer values from the last tracking call and doesn't track the press itself.
void DataDisplay2D::mouseDown(const juce::MouseEvent&) {
  if (!editingOn()) return;
  handleText.clear();
  pressX = mouseX;
  pressLevel = mouseLevel;
  float frequency = 0, level = 0;
  const int hit = CALDelegate::findEqHandle(eqViewOf(kind), &frequency, &level, pointerX(), pointerLevel());
  handleFreq = frequency;
  handleLevel = level;
  // A miss of 0 becomes -1, the value for no handle.
  selectedHandle = hit - 1;
  dragging = false;
  if (hit > 0) {
    dragging = true;
    repaint();
    return;
  }
  if (delegate.isOnEqCurve(eqViewOf(kind), pointerX(), pointerLevel()))
    performAddMenuChoice(runMenu(createAddMenu()));
  // Nothing stays selected after a press off the handles, so the release that follows neither
  // moves a cell nor opens the handle menu.
  pressX = pressLevel = -1;
  selectedHandle = -1;
}

void DataDisplay2D::mouseDrag(const juce::MouseEvent& event) {
  trackPointer(event.getPosition());
  dragging = false;
  handleText.clear();
  hintText.clear();
  // Setting this after trackPointer has asked for a repaint is early enough, because repaint only
  // queues the painting.
  dragging = editsEqualiser() && selectedHandle != -1;
}

void DataDisplay2D::mouseUp(const juce::MouseEvent&) {
  dragging = false;
  handleText.clear();
  hintText.clear();
  repaint();
  // Releasing outside the plot leaves the cell where it was, as the tracked values are infinite
  // there.
  if (!editingOn() || !std::isfinite(mouseX) || !std::isfinite(mouseLevel)) return;
  if (selectedHandle == -1) return;

  const int output = delegate.liveState().main.spk_select;
  // The comparison uses snapped values, so a slight shake of the hand that stays within one step
  // still counts as a click.
  if (mouseX != pressX || mouseLevel != pressLevel) {
    const float gain =
        CALDelegate::getEqHandleLevel(delegate.comparing(), output, selectedHandle, pointerLevel());
    // The axis is in kHz, hence the factor: a release at 1.25 passes 1250.
    delegate.setEqFreqGain(output, selectedHandle, true, static_cast<float>(1000.0 * mouseX), gain);
    selectedHandle = -1;
    return;
  }
  delegate.selectEq(selectedHandle);
  // Building the menu and carrying out its choice both read selectedHandle, so it is cleared only
  // afterwards.
  performHandleMenuChoice(runMenu(createHandleMenu()));
  dragging = false;
  repaint();
  selectedHandle = -1;
}

int DataDisplay2D::runMenu(const juce::PopupMenu& menu) { return showMenu ? showMenu(menu) : 0; }

// ==== Menus ====

juce::PopupMenu DataDisplay2D::createAddMenu() const {
  const auto& state = delegate.liveState();
  const int output = state.main.spk_select;
  eqhandle::AddMenuState menu;
  menu.outputValid = output >= 0 && output < state.measurement.nchan_spk;
  menu.freeCells = freeEqCellCount(state.dsp, output);
  menu.clipboardCount = delegate.copiedEqSections();
  return eqhandle::buildAddMenu(menu);
}

void DataDisplay2D::performAddMenuChoice(int id) {
  const int output = delegate.liveState().main.spk_select;
  // The ids from 1 up to CAL_EQ_TYPE_COUNT - 1 are themselves the cell types passed to addEq; 0, a
  // dismissed menu, lies below that range.
  if (id >= 1 && id < CAL_EQ_TYPE_COUNT)
    delegate.addEq(output, id, pointerX());
  else if (id == eqhandle::pasteId)
    delegate.pasteEq(output);
}

juce::PopupMenu DataDisplay2D::createHandleMenu() const {
  const auto& state = delegate.liveState();
  const int output = state.main.spk_select;
  const int cell = selectedHandle;
  eqhandle::HandleMenuState menu = eqhandle::linkStateOf(delegate, output, cell);
  // Without a title for this cell the one already in the menu state stays.
  if (const char* title = CALDelegate::getEqTitle(output, cell)) menu.title = title;
  menu.cell = state.dsp.eq_cells[output][cell];
  menu.freeCells = freeEqCellCount(state.dsp, output);
  return eqhandle::buildHandleMenu(menu);
}

void DataDisplay2D::performHandleMenuChoice(int id) {
  const int output = delegate.liveState().main.spk_select;
  const int cell = selectedHandle;
  eqhandle::performCellAction(
      delegate, eqhandle::decodeHandleChoice(id, eqChannelsInUse(delegate.liveState())), output, cell);
}
