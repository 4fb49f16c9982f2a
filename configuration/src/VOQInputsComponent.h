#pragma once
// The "Inputs" tab: a table with one row for each of the box's 16 input
// entries (hide, name, physical input, HDMI output, preset, delay, gain).
// The cells edit the tab's own copy of the inputs record in place and hand
// the edited entry to the delegate at once.

#include <juce_gui_basics/juce_gui_basics.h>

#include "voq.h"

class VOQDelegate;

class VOQInputsComponent final : public juce::Component, public juce::TableListBoxModel {
 public:
  enum ColumnIds {
    numberColumn = 1,
    hideColumn,
    nameColumn,
    inputColumn,
    hdmiOutputColumn,
    presetColumn,
    delayColumn,
    gainColumn
  };
  static constexpr int rowCount = 16;

  explicit VOQInputsComponent(VOQDelegate& delegate);
  ~VOQInputsComponent() override;

  // Takes new records and refreshes the table when something shown changed.
  void update(const voq_inputs& newInputs, const voq_presets& newPresets);

  void paint(juce::Graphics& g) override;
  void resized() override;

  int getNumRows() override { return rowCount; }
  void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
  void paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;
  juce::Component* refreshComponentForCell(int row, int columnId, bool selected,
                                           juce::Component* existing) override;

  juce::TableListBox& getTable() { return table; }

 private:
  class Cell;
  class ComboCell;
  class HideComponent;
  class LabelComponent;
  class PhysicalInputComponent;
  class HDMIOutputComponent;
  class PresetComponent;
  class SliderComponent;

  // Hands the entry of a row to the delegate and refreshes the cells.
  void send(unsigned row);
  voq_input& entry(unsigned row) { return inputs.inputs[row]; }

  VOQDelegate& delegate;
  juce::TableListBox table;
  voq_inputs inputs{};
  voq_presets presets{};
};
