#pragma once
// A box that looks like a combo box but lets the user tick any number of its
// items: each choice in its popup menu ticks or unticks one item, and the
// closed box shows the ticked items' texts on one line. Callers add items
// with non-zero ids, tick them and read their ticks by id, and hear of
// changes through MultiselectComboBox::Listener, asynchronously: several
// changes before the message loop runs arrive as one call. It draws with the
// juce::ComboBox colour ids, so the look-and-feel's combo colours apply.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class MultiselectComboBox : public juce::Component,
                            public juce::SettableTooltipClient,
                            private juce::AsyncUpdater {
 public:
  // The two programs show the box differently.
  enum class Variant {
    calibration,    // texts cut to 16 characters joined by ", "; a chevron
    configuration,  // texts cut to 10 characters, each followed by a space; the classic button
  };

  struct Item {
    juce::String text;
    int itemId = 0;  // 0 for headings
    bool isEnabled = true;
    bool isHeading = false;
    bool isTicked = false;
  };

  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void selectionChanged(MultiselectComboBox* box) = 0;
  };

  explicit MultiselectComboBox(const juce::String& componentName = {},
                               Variant variant = Variant::calibration);
  ~MultiselectComboBox() override;

  // Appends an enabled, unticked item; ignored for id 0 or an empty text.
  void addItem(const juce::String& text, int itemId);
  // Appends a heading: shown in the popup as a section title, never ticked.
  void addSectionHeading(const juce::String& text);
  // Removes every item and empties the shown text.
  void clear();
  void addListener(Listener* listener);
  void removeListener(Listener* listener);

  // By-id operations act on the last item with the id and ignore ids that no
  // item has. setItemTicked refreshes the text; with announce it also
  // notifies the listeners as a popup choice does.
  void setItemTicked(int itemId, bool ticked, bool announce = false);
  bool isItemTicked(int itemId) const;
  // Read by the popup when it is next built; no repaint.
  void setItemEnabled(int itemId, bool enabled);
  // Position of the first item with the id, -1 when there is none.
  int indexOfItemId(int itemId) const;
  int getNumItems() const { return static_cast<int>(items_.size()); }
  const Item& getItem(int index) const { return items_.at(static_cast<size_t>(index)); }

  // Rebuilds the shown text from the ticks; no notification.
  void updateText();
  juce::String getText() const { return label_.getText(); }

  // Opens the popup unless it is open.
  virtual void showPopup();
  bool isPopupActive() const { return menuActive_; }
  // The popup's content and what its closing does, apart from the menu loop.
  juce::PopupMenu createPopupMenu() const;
  void popupMenuFinished(int result);

  void setTooltip(const juce::String& newTooltip) override;
  juce::String getTooltip() override;

  // false: the popup cannot untick the last ticked item.
  bool allowEmptySelection = true;
  // Drawn faintly while nothing is ticked.
  juce::String textWhenNothingSelected;
  // The popup's one disabled entry, and the faint text, while there are no items.
  juce::String noChoicesMessage = "(no choices)";

  void paint(juce::Graphics& g) override;
  void resized() override;
  void mouseDown(const juce::MouseEvent& e) override;
  void mouseDrag(const juce::MouseEvent& e) override;
  void mouseUp(const juce::MouseEvent& e) override;
  bool keyPressed(const juce::KeyPress& key) override;
  void lookAndFeelChanged() override;
  void colourChanged() override;
  void enablementChanged() override;
  void focusGained(FocusChangeType cause) override;
  void focusLost(FocusChangeType cause) override;

 private:
  Item* lastItemWithId(int itemId);
  const Item* lastItemWithId(int itemId) const;
  void handleAsyncUpdate() override;
  void applyLabelColours();
  void paintCalibrationButton(juce::Graphics& g) const;
  void paintConfigurationButton(juce::Graphics& g) const;
  void paintTextWhenEmpty(juce::Graphics& g) const;

  const Variant variant_;
  std::vector<Item> items_;
  bool isButtonDown_ = false;
  bool menuActive_ = false;
  juce::ListenerList<Listener> listeners_;
  juce::Label label_;
  juce::Path chevron_;
  juce::Path arrows_;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MultiselectComboBox)
};
