// "Copy Presets:": the dialog the controller builds, and the copy it makes
// between the stored configurations with the active one applied afterwards.

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "APresetChoiceDialog.h"
#include "CALDelegateInternals.h"
#include "PresetChoiceDialog.h"
#include "controller_rig.h"
#include "preset_copy.h"

namespace {

// The pointers are borrowed from the dialog, so they hold only while it is open. They keep the
// order of the dialog's children, and the tests index them by it: box 0 is the source, 1 the
// destination, 2 the mode.
struct Content {
  std::vector<juce::Label*> labels;
  std::vector<juce::ComboBox*> boxes;
};

// Looks at direct children only and sorts them by their runtime type. A label or list moved into a
// nested component would drop out of the result, and the size checks in the tests would fail.
Content contentOf(juce::Component* dialog) {
  Content c;
  for (juce::Component* child : dialog->getChildren()) {
    if (auto* label = dynamic_cast<juce::Label*>(child)) c.labels.push_back(label);
    if (auto* box = dynamic_cast<juce::ComboBox*>(child)) c.boxes.push_back(box);
  }
  return c;
}

struct Item {
  int id;
  juce::String text;
  bool operator==(const Item& o) const { return id == o.id && text == o.text; }
};

// Separators do not count in getNumItems, so they cannot appear in this result. The test for the
// closing separator walks the list's root menu instead.
std::vector<Item> itemsOf(const juce::ComboBox& box) {
  std::vector<Item> items;
  for (int i = 0; i < box.getNumItems(); ++i) items.push_back({box.getItemId(i), box.getItemText(i)});
  return items;
}

// Taking the slot by reference to an array makes the compiler check its size. strncpy fills the
// rest of the slot with zeros after a shorter name and leaves the last byte as it was, so a name
// that fills the slot relies on that byte being zero already.
void setPresetName(char (&slot)[PROJECT_NAME_SIZE], const char* name) {
  std::strncpy(slot, name, PROJECT_NAME_SIZE - 1);
}

class CopyPresets : public ControllerRig {
 protected:
  // Set in the constructor, which GoogleTest runs before SetUp, so it is already in force when the
  // rig is set up.
  CopyPresets() { recordChanges = true; }
  void SetUp() override {
    ControllerRig::SetUp();
    takeProject();
    MainSettings& m = live().main;
    m.preset_on[1] = m.preset_on[4] = 1;
    setPresetName(m.preset_name[1], "Movie");
    setPresetName(m.preset_name[4], "Music");
    // Slot 7 gets a name but is not switched on. It must stay out of the lists and out of a copy
    // to all presets, which shows that the flag decides and not the name.
    setPresetName(m.preset_name[7], "Hidden");
    // Gives each configuration its own gain, so that a value found later tells where it came from:
    // preset 4 holds 4, the main configuration -1.
    for (int p = 0; p < PROJECT_PRESETS; ++p) live().presets[p].bass_gain = static_cast<float>(p);
    state().mainConfiguration.bass_gain = -1.0f;
    // Both states start out equal; a test that changes the active preset has to change it in both.
    internals(*delegate).workingState = live();
  }
  // Answers the dialog with these choices; the mode as its item index.
  void choose(int source, int destination, int modeIndex) {
    // The answer is queued first, because the dialog is shown and answered within
    // showCopyPresetsDialog. The size check guards the indexing below it; when it fails it leaves
    // just this callback, not the test.
    ui->expectAlert("Copy Presets:", "\n\n", "Continue", [=](juce::Component* dialog) {
      const Content c = contentOf(dialog);
      ASSERT_EQ(c.boxes.size(), 3u);
      c.boxes[0]->setSelectedId(source);
      c.boxes[1]->setSelectedId(destination);
      // Picked by position and not by id: index 0 is "Copy all parameters", whose id is 1.
      c.boxes[2]->setSelectedItemIndex(modeIndex);
    });
    delegate->showCopyPresetsDialog();
  }
};

TEST_F(CopyPresets, TheDialogOffersTheConfigurationsThatExist) {
  ui->expectAlert("Copy Presets:", "\n\n", "Cancel", [](juce::Component* dialog) {
    EXPECT_EQ(dialog->getBounds().getWidth(), 560);
    EXPECT_EQ(dialog->getBounds().getHeight(), 80);
    const Content c = contentOf(dialog);
    ASSERT_EQ(c.labels.size(), 2u);
    ASSERT_EQ(c.boxes.size(), 3u);
    EXPECT_EQ(c.labels[0]->getText(), "Source");
    EXPECT_EQ(c.labels[0]->getBounds(), juce::Rectangle<int>(48, 8, 56, 24));
    EXPECT_EQ(c.labels[1]->getText(), "Destination");
    EXPECT_EQ(c.labels[1]->getBounds(), juce::Rectangle<int>(288, 8, 88, 24));
    for (juce::Label* label : c.labels)
      EXPECT_EQ(label->getJustificationType(), juce::Justification(juce::Justification::centredLeft));
    EXPECT_EQ(c.boxes[0]->getBounds(), juce::Rectangle<int>(104, 8, 176, 24));
    EXPECT_EQ(c.boxes[1]->getBounds(), juce::Rectangle<int>(376, 8, 176, 24));
    EXPECT_EQ(c.boxes[2]->getBounds(), juce::Rectangle<int>(104, 40, 448, 24));

    // A preset's id is its slot plus 2, as id 1 is the main configuration: slot 1 gives 3 and slot
    // 4 gives 6. Slot 7 would be 9 but is switched off.
    const std::vector<Item> configurations{{1, "Default DSP Config"}, {3, "Movie"}, {6, "Music"}};
    EXPECT_EQ(itemsOf(*c.boxes[0]), configurations);
    std::vector<Item> destinations = configurations;
    // The two collective entries are offered as destinations and never as a source. Their ids lie
    // far above those of the single presets.
    destinations.push_back({1002, "All Presets"});
    destinations.push_back({2002, "Default DSP Config & All Presets"});
    EXPECT_EQ(itemsOf(*c.boxes[1]), destinations);
    EXPECT_EQ(itemsOf(*c.boxes[2]),
              (std::vector<Item>{{1, "Copy all parameters"},
                                 {2, "Copy only calibration (gain, delay, polarity, eqs)"},
                                 {3, "Copy only calibration of currently selected channels"}}));
    for (juce::ComboBox* box : c.boxes) {
      EXPECT_EQ(box->getSelectedId(), 1);
      EXPECT_EQ(box->getTextWhenNoChoicesAvailable(), "(no choices)");
    }
  });
  const ProjectState before = live();
  delegate->showCopyPresetsDialog();
  // The checks on the dialog run inside the callback. Without this line they would be skipped
  // unnoticed if the dialog never appeared.
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_EQ(std::memcmp(&before, &live(), sizeof before), 0) << "Cancel changes nothing";
  EXPECT_TRUE(changes.types.empty());
}

TEST_F(CopyPresets, ContinueCopiesAndAppliesTheActiveConfiguration) {
  choose(1, 1002, 0);  // the main configuration into all existing presets
  // The copies are 0, not the -1 that SetUp stored for the main configuration: for the active
  // configuration the live values count, not the stored ones.
  EXPECT_EQ(live().presets[1].bass_gain, 0.0f);
  EXPECT_EQ(live().presets[4].bass_gain, 0.0f);
  EXPECT_EQ(live().presets[7].bass_gain, 7.0f) << "a preset that does not exist";
  EXPECT_EQ(live().dsp.bass_gain, 0.0f);
  // Comparing the whole vector fixes the order too, and that each change is announced once.
  EXPECT_EQ(changes.types, (std::vector<int>{CALDelegate::analysisChanged, CALDelegate::mixerChanged}));
}

TEST_F(CopyPresets, TheActiveSlotIsReloadedEvenWhenSourceIsDestination) {
  // Slot 4 becomes the active one, which the dialog knows as id 6.
  live().main.preset = internals(*delegate).workingState.main.preset = 4;
  live().dsp.bass_gain = 44.0f;  // preset 4 as edited
  // Copying id 6 onto itself still stores the edit: slot 4 goes from 4 to 44. If the reload came
  // before that, the live gain would fall back to 4.
  choose(6, 6, 0);
  EXPECT_EQ(live().presets[4].bass_gain, 44.0f);
  EXPECT_EQ(live().dsp.bass_gain, 44.0f);
  EXPECT_EQ(changes.types, (std::vector<int>{CALDelegate::analysisChanged, CALDelegate::mixerChanged}));

  // The main configuration is not active here, so its stored -1 is what gets copied. It has to
  // reach the live state and the working state alike.
  choose(1, 6, 0);  // the main configuration into the active preset
  EXPECT_EQ(live().dsp.bass_gain, -1.0f);
  EXPECT_EQ(internals(*delegate).workingState.dsp.bass_gain, -1.0f);
}

TEST_F(CopyPresets, ListsAreNamedAndTheModesEndWithASeparator) {
  ui->expectAlert("Copy Presets:", "\n\n", "Cancel", [](juce::Component* content) {
    auto* dialog = dynamic_cast<PresetChoiceDialog*>(content);
    ASSERT_NE(dialog, nullptr);
    for (juce::ComboBox* list :
         {&dialog->getSourceList(), &dialog->getDestinationList(), &dialog->getModeList()})
      EXPECT_EQ(list->getName(), "combo box");
    for (juce::Component* child : dialog->getChildren())
      if (dynamic_cast<juce::Label*>(child) != nullptr) {
        EXPECT_EQ(child->getName(), "selection label");
      }
    // Overwritten at each menu entry, so after the loop it speaks for the last one. Starting at
    // false makes an empty menu fail.
    bool lastIsSeparator = false;
    for (juce::PopupMenu::MenuItemIterator it(*dialog->getModeList().getRootMenu()); it.next();)
      lastIsSeparator = it.getItem().isSeparator;
    EXPECT_TRUE(lastIsSeparator);
  });
  delegate->showCopyPresetsDialog();
  EXPECT_EQ(ui->pendingExpectations(), 0u);
}

TEST_F(CopyPresets, AnUnselectedSideCopiesNothing) {
  const ProjectState before = live();
  // Id 0 is a combo box's "nothing selected". Each side is left empty once while the other holds
  // the main configuration.
  for (const auto& [source, destination] : {std::pair{0, 1}, std::pair{1, 0}}) {
    ui->expectAlert("Copy Presets:", "\n\n", "Continue", [=](juce::Component* content) {
      auto* dialog = dynamic_cast<PresetChoiceDialog*>(content);
      ASSERT_NE(dialog, nullptr);
      dialog->getSourceList().setSelectedId(source, juce::dontSendNotification);
      dialog->getDestinationList().setSelectedId(destination, juce::dontSendNotification);
    });
    delegate->showCopyPresetsDialog();
  }
  EXPECT_EQ(std::memcmp(&before, &live(), sizeof before), 0);
  // No change is announced either, so an incomplete choice does not even reload the active
  // configuration.
  EXPECT_TRUE(changes.types.empty());
}

TEST(AuralizationPresetChoice, ListsTheEnabledPresetsFromTheirIds) {
  auto noise = std::make_unique<NoiseSettings>();
  // Zeroing switches all presets off, so just the ones set below can be listed.
  std::memset(noise.get(), 0, sizeof *noise);
  for (int p = 0; p < PROJECT_PRESETS; ++p)
    std::snprintf(noise->auralization_name[p], PROJECT_NAME_SIZE, "Room %d", p + 1);
  // All slots have names but three are on. Ids here are the slot plus 1, there being no main
  // configuration in the list: slots 0, 3 and 9 give 1, 4 and 10.
  noise->auralization_on[0] = noise->auralization_on[3] = noise->auralization_on[9] = 1;
  {
    APresetChoiceDialog dialog(*noise);
    EXPECT_EQ(dialog.getBounds(), juce::Rectangle<int>(0, 0, 500, 60));
    EXPECT_EQ(dialog.getSourceList().getBounds(), juce::Rectangle<int>(56, 8, 176, 24));
    EXPECT_EQ(dialog.getDestinationList().getBounds(), juce::Rectangle<int>(328, 8, 176, 24));
    const std::vector<Item> presets{{1, "Room 1"}, {4, "Room 4"}, {10, "Room 10"}};
    for (juce::ComboBox* list : {&dialog.getSourceList(), &dialog.getDestinationList()}) {
      EXPECT_EQ(itemsOf(*list), presets);
      EXPECT_EQ(list->getSelectedId(), 1);
    }
    const Content c = contentOf(&dialog);
    ASSERT_EQ(c.labels.size(), 2u);
    EXPECT_EQ(c.labels[0]->getText(), "Source");
    EXPECT_EQ(c.labels[0]->getBounds(), juce::Rectangle<int>(0, 8, 56, 24));
    EXPECT_EQ(c.labels[1]->getBounds(), juce::Rectangle<int>(240, 8, 88, 24));
  }
  // Removes id 1, the entry preselected above. The second dialog is built after this change, and
  // the lists do not fall back to the next preset, id 4.
  noise->auralization_on[0] = 0;
  APresetChoiceDialog dialog(*noise);
  for (juce::ComboBox* list : {&dialog.getSourceList(), &dialog.getDestinationList()}) {
    EXPECT_EQ(list->getSelectedId(), 0) << "nothing selected without the first preset";
    EXPECT_TRUE(list->getText().isEmpty());
  }
  // Leaves the source at 0 and the destination at 4, so the copy below is refused because of the
  // source alone.
  dialog.getDestinationList().setSelectedId(4, juce::dontSendNotification);
  const auto before = std::make_unique<NoiseSettings>(*noise);
  EXPECT_FALSE(copyAuralizationPreset(*noise, dialog.getSourceList().getSelectedId(),
                                      dialog.getDestinationList().getSelectedId()));
  EXPECT_EQ(std::memcmp(noise.get(), before.get(), sizeof *noise), 0);
}

}  // namespace
