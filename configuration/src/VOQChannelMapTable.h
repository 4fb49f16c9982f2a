#pragma once
// The Misc tab's read-only table of the model's outputs: number, connector
// name and the loudspeaker channel the format puts on each.

#include <juce_gui_basics/juce_gui_basics.h>

#include "voq.h"

class VOQChannelMapTable final : public juce::Component, public juce::TableListBoxModel {
 public:
  enum ColumnIds { numberColumn = 1, connectorColumn, channelColumn };

  VOQChannelMapTable();
  ~VOQChannelMapTable() override;

  // Shows the outputs of the model under the format (normalised for the
  // model by the caller); the table then ends below its last row.
  void show(int modelCode, const voq_speaker_format& format, int rowCount);

  void paint(juce::Graphics&) override {}
  void resized() override;

  int getNumRows() override { return rowCount; }
  void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
  void paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;

  // The text of a cell as painted.
  juce::String cellText(int row, int columnId) const;
  juce::TableListBox& getTable() { return table; }

 private:
  juce::TableListBox table;
  int modelCode = VOQ_MODEL_VOQ02A;
  voq_speaker_format format{};
  int rowCount = 0;
};
