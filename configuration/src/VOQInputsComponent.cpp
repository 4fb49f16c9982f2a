/*
 * Edits the input settings in a table with one row per input and an editor component in each cell
 * but the row number. A cell works directly on its owner's entry for the row: fill() loads the
 * entry into the editor, and a user's change is stored in the entry before send() hands it to the
 * delegate and refreshes the table. That refresh fills the cells again, so a change in one cell
 * shows in the others of its row. update() takes in new records and refreshes only if the inputs
 * or the presets' count, names or hide flags differ.
 */
#include "VOQInputsComponent.h"

#include <cstring>

#include "VOQColours.h"
#include "VOQDelegate.h"
#include "VOQInputFilters.h"
#include "VOQModelInfo.h"
#include "VOQNameList.h"
#include "VOQSliderStyle.h"
#include "VOQTypedEdits.h"
#include "ui/text.h"

namespace {

constexpr int cellInset = 4;
constexpr int firstHdmiPhysical = 8;
constexpr int firstHdmiInput = 8;
constexpr int hdmiOutputs = 4;

// Bytes after a terminator are ignored, and a name that fills the whole length needs no terminator
// here.
bool sameNames(const char* a, const char* b) { return std::strncmp(a, b, VOQ_NAME_MAX_LENGTH) == 0; }

}  // namespace

// ==== Cells ====

// A cell of the table: the row it edits and its owner. Its one child, the
// editor, fills it less a margin.
class VOQInputsComponent::Cell : public juce::Component {
 public:
  explicit Cell(VOQInputsComponent& tab) : owner(&tab) {}
  // Shows the owner's entry of the row without notifications.
  virtual void fill() = 0;
  void resized() override {
    // The editor must be the first child. A cell without one is left alone.
    if (auto* editor = getChildComponent(0)) editor->setBounds(getLocalBounds().reduced(cellInset));
  }

  // Set by refreshComponentForCell() before each fill(), since entry() and send() go by it.
  unsigned row = 0;

 protected:
  voq_input& entry() { return owner->entry(row); }
  // A hidden row keeps its values but its editors are disabled, except the hide toggle.
  bool editable() { return entry().hide == 0; }
  void send() { owner->send(row); }

  VOQInputsComponent* owner;
};

class VOQInputsComponent::HideComponent final : public Cell, private juce::Button::Listener {
 public:
  explicit HideComponent(VOQInputsComponent& tab) : Cell(tab) {
    addAndMakeVisible(toggle);
    toggle.addListener(this);
  }
  // The toggle is not disabled with the rest of the row; otherwise a hidden input could not be
  // shown again.
  void fill() override { toggle.setToggleState(entry().hide != 0, juce::dontSendNotification); }
  void resized() override {
    // Centres the 20 pixel toggle: in the 36 pixel column it starts at 8.
    const int left = (getWidth() - 20) / 2;
    toggle.setBounds(left, cellInset, 20, getHeight() - 2 * cellInset);
  }

 private:
  void buttonClicked(juce::Button*) override {
    entry().hide = toggle.getToggleState() ? 1 : 0;
    send();
  }
  juce::ToggleButton toggle;
};

class VOQInputsComponent::LabelComponent final : public Cell, private juce::Label::Listener {
 public:
  explicit LabelComponent(VOQInputsComponent& tab) : Cell(tab) {
    addAndMakeVisible(label);
    // One click starts editing, a double click has no extra effect, and losing the focus keeps the
    // typed text.
    label.setEditable(true, false, false);
    // The cell has no parent yet, so these colours come from the default look and feel and are
    // read only once.
    auto& lf = getLookAndFeel();
    label.setColour(juce::Label::textColourId, lf.findColour(juce::TextEditor::textColourId));
    label.setColour(juce::Label::textWhenEditingColourId,
                    lf.findColour(juce::TextEditor::highlightedTextColourId));
    label.addListener(this);
  }
  // A name being typed stays: the table has a row component for each of
  // its sixteen rows (they all fit in the smallest window), so the cell
  // still shows the row it is typed for.
  void fill() override {
    voq_typed::show(label, ui::textFromField(entry().name));
    label.setEnabled(editable());
  }

 private:
  void labelTextChanged(juce::Label*) override {
    copySanitizedName(label.getText(), entry().name);
    // Shows what the record really holds, as the name may have been cut or altered: "bar" becomes
    // "BAR". A notification here would call this method again.
    label.setText(ui::textFromField(entry().name), juce::dontSendNotification);
    send();
  }
  juce::Label label;
};

// A cell whose editor is a combo box that takes no keyboard focus.
class VOQInputsComponent::ComboCell : public Cell, private juce::ComboBox::Listener {
 public:
  explicit ComboCell(VOQInputsComponent& tab) : Cell(tab) {
    box.setWantsKeyboardFocus(false);
    box.addListener(this);
    addAndMakeVisible(box);
  }

 protected:
  // The user chose the item with this ID.
  virtual void chosen(int id) = 0;
  juce::ComboBox box;

 private:
  void comboBoxChanged(juce::ComboBox*) override {
    // The entry has to be written first, because send() passes on what it holds.
    chosen(box.getSelectedId());
    send();
  }
};

class VOQInputsComponent::PhysicalInputComponent final : public ComboCell {
 public:
  explicit PhysicalInputComponent(VOQInputsComponent& tab) : ComboCell(tab) {
    for (unsigned physical = 0; physical < VOQ_PHYSICAL_INPUTS; ++physical)
      box.addItem(voq_model_info::physicalInputName(physical), static_cast<int>(physical) + 1);
  }
  void fill() override {
    // Ids are the value plus one, since a combo box uses id 0 for no selection. With a
    // notification, each refresh would run chosen() and send() again.
    box.setSelectedId(entry().physical + 1, juce::dontSendNotification);
    box.setEnabled(editable());
  }

 private:
  void chosen(int id) override { entry().physical = id - 1; }
};

class VOQInputsComponent::HDMIOutputComponent final : public ComboCell {
 public:
  explicit HDMIOutputComponent(VOQInputsComponent& tab) : ComboCell(tab) {
    // Ids 1 to 5 stand for hdmi_show 0 to 4, with 0 as OFF and 1 to 4 as the HDMI inputs from
    // firstHdmiInput on.
    box.addItem("OFF", 1);
    for (int i = 0; i < hdmiOutputs; ++i)
      box.addItem(voq_model_info::inputDefaultName(static_cast<unsigned>(firstHdmiInput + i)), i + 2);
  }
  void fill() override {
    const int physical = entry().physical;
    if (physical >= firstHdmiPhysical && physical < VOQ_PHYSICAL_INPUTS) {
      // An HDMI source plays on its own connector.
      const int input = voq_model_info::inputOfPhysical(static_cast<unsigned>(physical));
      // Input 9, for example, gives id 3, the second connector. Only the box is set: hdmi_show
      // keeps its value, which is shown again once the row has a source that is not HDMI.
      box.setSelectedId(input - firstHdmiInput + 2, juce::dontSendNotification);
      box.setEnabled(false);
    } else {
      box.setSelectedId(entry().hdmi_show + 1, juce::dontSendNotification);
      box.setEnabled(editable());
    }
  }

 private:
  void chosen(int id) override { entry().hdmi_show = id - 1; }
};

class VOQInputsComponent::PresetComponent final : public ComboCell {
 public:
  explicit PresetComponent(VOQInputsComponent& tab) : ComboCell(tab) {}
  void fill() override {
    // The row's own preset stays listed (in red) when it is hidden.
    const auto& presets = owner->presets;
    // The list is rebuilt at each fill, so renamed or hidden presets show up after a table
    // refresh.
    fillNameList(box, presets.presets, presets.num_presets, entry().preset);
    box.setEnabled(editable());
  }

 private:
  // Relies on the list's ids being the preset index plus one.
  void chosen(int id) override { entry().preset = id - 1; }
};

class VOQInputsComponent::SliderComponent final : public Cell, private juce::Slider::Listener {
 public:
  // One class serves both the delay and the gain column. The column fixes the range and the field
  // for the cell's lifetime, so a cell cannot move from one column to the other.
  SliderComponent(VOQInputsComponent& tab, int column) : Cell(tab), columnId(column) {
    if (columnId == delayColumn)
      voq_slider_style::setUp(slider, 0, 250, 1, " ms");
    else
      voq_slider_style::setUp(slider, -10, 20, 0.5, " dB");
    voq_slider_style::useVelocityMode(slider);
    slider.setWantsKeyboardFocus(false);
    slider.addListener(this);
    addAndMakeVisible(slider);
  }
  void fill() override {
    const double value = columnId == delayColumn ? entry().delay_ms : entry().gain_dB;
    slider.setValue(value, juce::dontSendNotification);
    slider.setDoubleClickReturnValue(true, value);
    slider.setEnabled(editable());
  }
  const int columnId;

 private:
  // Steps of 1 ms and 0.5 dB survive the conversion to float and back, so the fill() that follows
  // send() does not shift the slider.
  void sliderValueChanged(juce::Slider*) override {
    (columnId == delayColumn ? entry().delay_ms : entry().gain_dB) = static_cast<float>(slider.getValue());
    send();
  }
  juce::Slider slider;
};

// ==== The tab ====

VOQInputsComponent::VOQInputsComponent(VOQDelegate& owner) : delegate(owner), table({}, nullptr) {
  // Both records are read before the table gets its model, because the cells fill themselves from
  // them.
  delegate.getInputs(inputs);
  presets = delegate.records().currentPresets;
  addAndMakeVisible(table);
  table.setModel(this);
  table.setAutoSizeMenuOptionShown(false);
  table.setRowHeight(28);
  table.setHeaderHeight(21);
  struct Column {
    ColumnIds id;
    const char* title;
    int width;
  };
  const Column columns[] = {{numberColumn, "", 30},
                            {hideColumn, "Hide", 36},
                            {nameColumn, "Name", 160},
                            {inputColumn, "Input", 230},
                            {hdmiOutputColumn, "HDMI Output", 88},
                            {presetColumn, "Preset", 170},
                            {delayColumn, "Delay", 200},
                            {gainColumn, "Gain", 200}};
  // Minimum and maximum equal the width and the only flag is visible, so the user can't resize,
  // move or sort columns. The widths add up to 1114 pixels.
  for (const auto& column : columns)
    table.getHeader().addColumn(TRANS(column.title), column.id, column.width, column.width, column.width,
                                juce::TableHeaderComponent::visible);
}

// The table is a member and outlives this body, so it must stop calling a model that is being
// destroyed.
VOQInputsComponent::~VOQInputsComponent() { table.setModel(nullptr); }

void VOQInputsComponent::update(const voq_inputs& newInputs, const voq_presets& newPresets) {
  // The inputs are compared byte by byte, of the presets only what the preset menus depend on.
  bool changed =
      newPresets.num_presets != presets.num_presets || std::memcmp(&newInputs, &inputs, sizeof inputs) != 0;
  // The loop runs only if both counts are equal, so the old count serves for both. The cap keeps a
  // larger count from reading past the array.
  const unsigned count = std::min<unsigned>(presets.num_presets, VOQ_MAX_PRESETS);
  for (unsigned i = 0; i < count && !changed; ++i)
    changed = newPresets.presets[i].hide != presets.presets[i].hide ||
              !sameNames(newPresets.presets[i].name, presets.presets[i].name);
  // Without a difference no cell is refilled and the stored records stay as they are.
  if (!changed) return;
  inputs = newInputs;
  presets = newPresets;
  table.updateContent();
}

void VOQInputsComponent::send(unsigned row) {
  delegate.setInput(entry(row), row);
  // Refreshes the whole table, not just the edited cell: hiding a row disables its other editors,
  // and choosing an HDMI source locks its HDMI output.
  table.updateContent();
}

void VOQInputsComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(voqBackgroundColour)); }

void VOQInputsComponent::resized() {
  // Leaves a margin at the left, right and top; the table reaches down to the bottom edge.
  table.setBounds(cellInset, cellInset, getWidth() - 2 * cellInset, getHeight() - cellInset);
}

void VOQInputsComponent::paintRowBackground(juce::Graphics& g, int, int, int, bool) {
  g.fillAll(juce::Colour(voqBackgroundColour));
}

void VOQInputsComponent::paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool) {
  // The other columns are covered by their cell components, so only the row number is drawn,
  // counted from 1.
  if (columnId != numberColumn) return;
  g.setColour(juce::Colours::white);
  g.drawText(juce::String(row + 1), 2, 0, width - 4, height, juce::Justification::centredLeft, true);
}

namespace {

// The existing cell when it has the wanted class, else a new one.
template <typename CellClass>
CellClass* reuseOrMake(juce::Component* existing, VOQInputsComponent& tab) {
  // Reuse matters beyond speed: send() refreshes the table from inside a cell's own callback, and
  // the cell must still exist when that returns.
  if (auto* cell = dynamic_cast<CellClass*>(existing)) return cell;
  // The table hands over ownership of the old component, so whoever returns a different one has to
  // delete it. Deleting null does nothing.
  delete existing;
  return new CellClass(tab);
}

}  // namespace

juce::Component* VOQInputsComponent::refreshComponentForCell(int row, int columnId, bool,
                                                             juce::Component* existing) {
  // The table may ask for rows beyond the data, which have no entry to fill from.
  if (row < 0 || row >= rowCount) {
    delete existing;
    return nullptr;
  }
  Cell* cell = nullptr;
  switch (columnId) {
    case hideColumn:
      cell = reuseOrMake<HideComponent>(existing, *this);
      break;
    case nameColumn:
      cell = reuseOrMake<LabelComponent>(existing, *this);
      break;
    case inputColumn:
      cell = reuseOrMake<PhysicalInputComponent>(existing, *this);
      break;
    case hdmiOutputColumn:
      cell = reuseOrMake<HDMIOutputComponent>(existing, *this);
      break;
    case presetColumn:
      cell = reuseOrMake<PresetComponent>(existing, *this);
      break;
    case delayColumn:
    case gainColumn: {
      auto* slider = dynamic_cast<SliderComponent*>(existing);
      // The class alone is not enough here: a delay slider reused for gain would keep the 0 to 250
      // ms range and write the wrong field.
      if (!slider || slider->columnId != columnId) {
        delete existing;
        slider = new SliderComponent(*this, columnId);
      }
      cell = slider;
      break;
    }
    // The number column has no component; paintCell() draws it.
    default:
      delete existing;
      return nullptr;
  }
  // The row must be set before fill(), which would otherwise load the entry of the row the cell
  // showed before.
  cell->row = static_cast<unsigned>(row);
  cell->fill();
  return cell;
}
