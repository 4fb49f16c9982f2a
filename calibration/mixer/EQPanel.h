#pragma once
// The mixer's equaliser row: the equaliser's switch and on-gain, the
// current loudspeaker, and the current cell's frequency, gain and Q behind a
// button with the cell's title that opens the cell menu (select, link, new,
// change type, copy, paste, delete). A "Disable" switch takes the current
// cell off the box for a comparison. Edits go through the controller's cell
// operations; slider steps apply unannounced and the release announces.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "MixerPanel.h"

class EQPanel final : public MixerPanel,
                      public juce::Slider::Listener,
                      public juce::Button::Listener,
                      public juce::ComboBox::Listener {
 public:
  // Menu ids beside the type codes of "New" (1..36) and the link and cell
  // ids the graph's handle menu uses too.
  enum MenuId {
    pasteId = 40,
    selectFirstId = 1000,  // + cell
    selectDisabledId = 10000,
    newDisabledId = 10000,
    newExpertDisabledId = 10001,
    changeTypeFirstId = 7000  // + type
  };

  explicit EQPanel(CALDelegate& controller);
  ~EQPanel() override;

  // Sets every control from the working copy without notification and
  // enables the cell's controls by its type.
  void refreshFromDelegate();
  // The title, the sliders, the loudspeaker list and the switches; without
  // a current cell "No equalizer selected" and the working eq_select -1.
  void updateTitle();

  // The current loudspeaker and cell of the working copy, -1 for none or
  // for an index beyond those in use.
  struct Selection {
    int speaker = -1;
    int cell = -1;
  };
  Selection currentSelection() const;

  // The cell menu for the current state, and what a chosen id does; the
  // title is refreshed after it in every case.
  juce::PopupMenu buildCellMenu();
  void performCellMenuChoice(int id);

  // Which controls a cell type enables.
  static bool typeHasFrequency(int type) { return type >= 1; }
  static bool typeHasGain(int type);
  static bool typeHasQ(int type);
  static bool typeCanBeDisabled(int type);

  juce::ToggleButton& getApplyToggle() const;
  juce::Slider& getOnGainSlider() const;
  juce::ComboBox& getSpeakerCombo() const;
  juce::TextButton& getEqButton() { return eqButton; }
  juce::ToggleButton& getDisableToggle() const;
  juce::Slider& getFrequencySlider() const;
  juce::Slider& getGainSlider() const;
  juce::Slider& getQSlider() const;
  juce::Label& getFrequencyLabel() const;
  juce::Label& getGainLabel() const;
  juce::Label& getQLabel() const;

  // Shows the cell menu and returns the chosen id (0 for none). By default
  // a modal popup menu at the mouse; tests put in their own.
  std::function<int(const juce::PopupMenu&)> showMenu;

  void resized() override;
  void sliderValueChanged(juce::Slider* slider) override;
  void sliderDragEnded(juce::Slider* slider) override;
  void buttonClicked(juce::Button* button) override;
  void comboBoxChanged(juce::ComboBox* box) override;

 private:
  void enableByType();
  void applySlider(juce::Slider* slider, bool notify);
  juce::PopupMenu buildSelectMenu(int speaker, int current);

  panels::PanelControls controls;
  juce::TextButton eqButton{"eq button"};

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EQPanel)
};
