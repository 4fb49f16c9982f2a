/*
 * Feeds a table whose cell texts are worked out from the model and the format at each painting,
 * not stored. show takes over new values and refreshes the table only if something differs; the
 * table then asks this object, its model, for the row count and the cells.
 */
#include "VOQChannelMapTable.h"

#include <cstring>

#include "VOQColours.h"
#include "VOQModelInfo.h"

namespace {
constexpr int headerHeight = 21;
}  // namespace

VOQChannelMapTable::VOQChannelMapTable() : table({}, nullptr) {
  addAndMakeVisible(table);
  table.setModel(this);
  table.setAutoSizeMenuOptionShown(false);
  auto& header = table.getHeader();
  table.setHeaderHeight(headerHeight);
  const int flags = juce::TableHeaderComponent::visible;
  // Equal minimum and maximum widths and the bare visible flag keep the columns from being
  // resized, moved or sorted. Column ids start at 1, as JUCE does not accept 0.
  header.addColumn({}, numberColumn, 30, 30, 30, flags);
  header.addColumn("Connector", connectorColumn, 120, 120, 120, flags);
  header.addColumn("Channel", channelColumn, 80, 80, 80, flags);
}

// Detaches the table, so that it can't call back into this object while both are being destroyed.
VOQChannelMapTable::~VOQChannelMapTable() { table.setModel(nullptr); }

void VOQChannelMapTable::show(int model, const voq_speaker_format& speakerFormat, int rows) {
  // Every refresh of the setup comes here, one for each key typed into
  // Remote ID; rebuilding the rows would ask the X server about the window
  // for each row.
  if (model == modelCode && rows == rowCount && std::memcmp(&speakerFormat, &format, sizeof format) == 0)
    return;
  // Stored before updateContent, which asks getNumRows for the new count.
  modelCode = model;
  format = speakerFormat;
  rowCount = rows;
  table.updateContent();
  repaint();
  // Called directly: this component's own size has not changed, but the table's height depends on
  // the row count.
  resized();
}

void VOQChannelMapTable::resized() {
  // With 8 rows of 22 pixels and no outline this gives 21 + 176 = 197.
  const int height =
      table.getHeaderHeight() + rowCount * table.getRowHeight() + 2 * table.getOutlineThickness();
  table.setBounds(0, 0, getWidth(), height);
}

void VOQChannelMapTable::paintRowBackground(juce::Graphics& g, int, int, int, bool) {
  // One colour for each row, so a selected row looks like the others.
  g.fillAll(juce::Colour(voqBackgroundColour));
}

juce::String VOQChannelMapTable::cellText(int row, int columnId) const {
  if (row < 0 || row >= VOQ_MAX_OUTPUTS) return {};
  const auto output = static_cast<unsigned>(row);
  switch (columnId) {
    case numberColumn:
      return juce::String(row + 1);
    case connectorColumn:
      return voq_model_info::connectorName(format, modelCode, output);
    case channelColumn:
      return voq_model_info::channelName(format, modelCode, output);
    default:
      return {};
  }
}

void VOQChannelMapTable::paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool) {
  g.setColour(juce::Colours::white);
  g.drawText(cellText(row, columnId), 2, 0, width - 4, height, juce::Justification::centredLeft, true);
  // A line at 60 percent opacity closes the first two columns on the right; the last one has none.
  if (columnId == numberColumn || columnId == connectorColumn) {
    g.setColour(juce::Colours::white.withAlpha(static_cast<juce::uint8>(0x99)));
    g.fillRect(width - 1, 0, 1, height);
  }
}
