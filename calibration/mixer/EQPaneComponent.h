#pragma once
// The full mixer pane of the Tuning page: one column of six panels over the
// mixer record, top to bottom the subsonic filter and sub overhead, the
// gain and delay panel with its channel strips, the equaliser cell editor,
// bass management and crossovers (not for the two-output program), tone
// control and upmix. It refreshes them on the mixer record and equaliser
// cells, rebuilds the strips on positions and channel layout, and is
// disabled while the Before / After comparison is on.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "CALDelegate.h"
#include "MixerPane.h"

class SubsonicSubOverheadPanel;
class GainDelayPanel;
class EQPanel;
class BMGTCrossoversPanel;
class ToneControlPanel;
class KestrovaPanel;

class EQPaneComponent final : public juce::Component, public MixerPane, public CALDelegate::Listener {
 public:
  // The panels in layout order.
  enum Item { subsonicItem, gainDelayItem, equaliserItem, bassManagementItem, toneItem, upmixItem };
  static constexpr int itemCount = 6;

  // What sizing the window and the Tuning page reads of the gain-and-delay
  // panel, in pixels.
  struct GainDelayWidths {
    int panel = 0;
    int stripViewport = 0;
    int scrollBarThickness = 10;
    int firstStrip = 0;  // 0 when there are no strips
  };

  explicit EQPaneComponent(CALDelegate& delegate);
  ~EQPaneComponent() override;

  void delegateChanged(int changeType) override;
  // Updates every panel from the controller's working mixer record, then
  // enables by the loudspeaker layout, the current cell and the comparison.
  void refreshFromDelegate() override;
  GainDelayWidths getGainDelayWidths() const;

  juce::Component& getPanel(Item item) const;
  SubsonicSubOverheadPanel& getSubsonicPanel() const { return *subsonic; }
  GainDelayPanel& getGainDelayPanel() const { return *gainDelay; }
  EQPanel& getEqPanel() const { return *equaliser; }
  BMGTCrossoversPanel& getBassManagementPanel() const { return *bassManagement; }
  ToneControlPanel& getTonePanel() const { return *tone; }
  KestrovaPanel& getUpmixPanel() const { return *upmix; }

  void paint(juce::Graphics& g) override;
  void resized() override;

 private:
  void setGainDelayItem();

  CALDelegate& delegate;
  juce::StretchableLayoutManager layout;
  std::unique_ptr<SubsonicSubOverheadPanel> subsonic;
  std::unique_ptr<GainDelayPanel> gainDelay;
  std::unique_ptr<EQPanel> equaliser;
  std::unique_ptr<BMGTCrossoversPanel> bassManagement;
  std::unique_ptr<ToneControlPanel> tone;
  std::unique_ptr<KestrovaPanel> upmix;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EQPaneComponent)
};
