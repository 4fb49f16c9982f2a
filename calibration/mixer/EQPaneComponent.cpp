/*
 * Builds the mixer column and keeps it in step with the controller. The constructor creates six
 * panels as children, gives them heights in a stretchable layout, registers as a listener and only
 * then takes its size, since sizing lays the panels out. Later changes arrive through
 * delegateChanged, which either rebuilds the channel strips and lays out again or refreshes the
 * panels from the working record. Only the gain and delay panel has a height range, so it absorbs
 * changes in the pane's height.
 */
#include "EQPaneComponent.h"

#include <algorithm>

#include "BMGTCrossoversPanel.h"
#include "EQPanel.h"
#include "GainDelayPanel.h"
#include "KestrovaPanel.h"
#include "SubsonicSubOverheadPanel.h"
#include "ToneControlPanel.h"

namespace {

// Fixed heights of the other panels, in layout order (the gain and delay
// panel's follows its strips).
constexpr int itemHeights[EQPaneComponent::itemCount] = {40, 0, 112, 164, 86, 108};
constexpr int sideMargin = 6;
constexpr int bottomMargin = 5;

// The pane shows the panel as a child but doesn't own it: the returned pointer is the sole owner
// and must be kept in a member.
template <typename Panel>
std::unique_ptr<Panel> makePanel(juce::Component& pane, CALDelegate& delegate, const char* name) {
  auto panel = std::make_unique<Panel>(delegate);
  panel->setName(name);
  pane.addAndMakeVisible(*panel);
  return panel;
}

}  // namespace

EQPaneComponent::EQPaneComponent(CALDelegate& controller) : delegate(controller) {
  subsonic = makePanel<SubsonicSubOverheadPanel>(*this, delegate, "Subonic Filter & Sub Overhead");
  gainDelay = makePanel<GainDelayPanel>(*this, delegate, "Gain Delay");
  equaliser = makePanel<EQPanel>(*this, delegate, "EQ");
  bassManagement = makePanel<BMGTCrossoversPanel>(*this, delegate, "BMGT & Crossovers");
  tone = makePanel<ToneControlPanel>(*this, delegate, "Tone Control");
  upmix = makePanel<KestrovaPanel>(*this, delegate, "Kestrova");

  // Equal minimum, maximum and preferred sizes make an item rigid. The gain and delay entry is 0
  // here and is replaced by setGainDelayItem just below.
  for (int item = 0; item < itemCount; ++item)
    layout.setItemLayout(item, itemHeights[item], itemHeights[item], itemHeights[item]);
  setGainDelayItem();
  // Hiding alone would leave a gap of 164 pixels, so the item's height goes to 0 as well.
  if (delegate.working().format.software_type == MixerPanel::twoOutputSoftwareType) {
    layout.setItemLayout(bassManagementItem, 0, 0, 0);
    bassManagement->setVisible(false);
  }

  delegate.addListener(this);
  refreshFromDelegate();
  setSize(600, 400);
  delegate.registerComponent(this);
}

EQPaneComponent::~EQPaneComponent() {
  delegate.removeListener(this);
  // The controller's pointer is cleared only while it names this pane, so a pointer to another
  // pane survives.
  if (delegate.eqPaneComponent == this) delegate.eqPaneComponent = nullptr;
}

juce::Component& EQPaneComponent::getPanel(Item item) const {
  // The array must follow the order of Item, as the enum value is the index.
  juce::Component* panels[] = {subsonic.get(),       gainDelay.get(), equaliser.get(),
                               bassManagement.get(), tone.get(),      upmix.get()};
  return *panels[item];
}

void EQPaneComponent::delegateChanged(int changeType) {
  switch (changeType) {
    case CALDelegate::positionsChanged:
    case CALDelegate::channelLayoutChanged:
      // The number of strips sets the height limits of the panel's layout item, so the column has
      // to be laid out again after a rebuild.
      gainDelay->rebuildChannelStrips();
      resized();
      break;
    case CALDelegate::mixerChanged:
    case CALDelegate::eqCellChanged:
      refreshFromDelegate();
      break;
    default:
      break;
  }
}

void EQPaneComponent::refreshFromDelegate() {
  // Each panel's refresh enables its own controls: the overhead by the
  // subwoofers, bass management by a small loudspeaker, the cell's
  // controls by its type.
  subsonic->refreshFromDelegate();
  gainDelay->updateGUI();
  bassManagement->refreshFromDelegate();
  equaliser->refreshFromDelegate();
  tone->refreshFromDelegate();
  upmix->refreshFromDelegate();
  // Disabling the pane disables its child controls too, whatever state the panels' own refreshes
  // gave them.
  setEnabled(!delegate.comparing());
}

EQPaneComponent::GainDelayWidths EQPaneComponent::getGainDelayWidths() const {
  GainDelayWidths widths;
  widths.panel = gainDelay->getWidth();
  widths.stripViewport = gainDelay->getViewport().getWidth();
  widths.scrollBarThickness = gainDelay->getViewport().getScrollBarThickness();
  widths.firstStrip = gainDelay->getNumStrips() > 0 ? gainDelay->getStripListWidth() : 0;
  return widths;
}

void EQPaneComponent::setGainDelayItem() {
  // The panel's height less its viewport's is the fixed part around the strips. With 4 strips the
  // item may shrink to that part plus one strip and grow to that part plus four; no strips count
  // as one.
  const int header = gainDelay->getHeight() - gainDelay->getViewport().getHeight();
  const int stripHeight = gainDelay->getStripHeight();
  const int strips = std::max(gainDelay->getNumStrips(), 1);
  layout.setItemLayout(gainDelayItem, header + stripHeight, header + strips * stripHeight,
                       header + strips * stripHeight);
}

void EQPaneComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(0xff222222)); }

void EQPaneComponent::resized() {
  setGainDelayItem();
  juce::Component* panels[] = {subsonic.get(),       gainDelay.get(), equaliser.get(),
                               bassManagement.get(), tone.get(),      upmix.get()};
  // The inner width and height are held at 0 or more: a pane 600 by 400 gives 588 by 395, one 8
  // wide gives 0.
  layout.layOutComponents(panels, itemCount, sideMargin, 0,
                          std::max(getWidth(), 2 * sideMargin) - 2 * sideMargin,
                          std::max(getHeight(), bottomMargin) - bottomMargin, true, true);
}
