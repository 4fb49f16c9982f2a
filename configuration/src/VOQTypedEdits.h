#pragma once
// Typed edits in progress in the window's fields. What the user types into a
// field is an edit in progress until it is committed: by Return, by leaving
// the field, or before a command (commitEdits). A refresh from the records
// leaves an edit in progress alone, so no text being typed is thrown away.
// The fields are the Misc tab's text fields (VOQTextField) and the editable
// labels (the preset and input names, the sliders' value boxes).

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A one-line text field. Return and leaving the field commit what it holds;
// Escape drops what was typed since.
class VOQTextField final : public juce::TextEditor, private juce::TextEditor::Listener {
 public:
  VOQTextField();
  ~VOQTextField() override;

  // Stores the typed text in the records (and sends it) and returns the text
  // the records now hold, which the field then shows.
  std::function<juce::String(const juce::String& typed)> onCommit;

  // The records' text, unless the field holds an edit in progress.
  void show(const juce::String& text);
  // True when the field holds text it was not given by show or a commit.
  bool isEdited() const { return getText() != shownText; }
  void commit();

 private:
  void textEditorReturnKeyPressed(juce::TextEditor&) override { commit(); }
  void textEditorFocusLost(juce::TextEditor&) override { commit(); }
  void textEditorEscapeKeyPressed(juce::TextEditor&) override;

  juce::String shownText;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VOQTextField)
};

namespace voq_typed {

// A label's text from the records, unless its editor is open.
void show(juce::Label& label, const juce::String& text);

// Commits every edit in progress under `root` as Return does: open label
// editors, and text fields holding typed text.
void commitEdits(juce::Component& root);

}  // namespace voq_typed
