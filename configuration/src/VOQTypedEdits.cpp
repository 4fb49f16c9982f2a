/*
 * Keeps text being typed apart from text the records supply, so that a refresh can't overwrite an
 * edit. A text field counts as edited while its text differs from shownText, and a label while its
 * editor is open. commitEdits gathers such components under a root, then commits each in turn.
 */
#include "VOQTypedEdits.h"

#include <vector>

VOQTextField::VOQTextField() { addListener(this); }

VOQTextField::~VOQTextField() { removeListener(this); }

void VOQTextField::show(const juce::String& text) {
  if (isEdited()) return;
  shownText = text;
  setText(text, false);
}

void VOQTextField::commit() {
  if (!onCommit) return;
  // Taken before the records change: their refresh leaves the edit alone.
  const auto typed = getText();
  // The field shows what onCommit returns, not what was typed, so a value the records altered
  // appears as stored and no longer counts as edited.
  shownText = onCommit(typed);
  setText(shownText, false);
}

void VOQTextField::textEditorEscapeKeyPressed(juce::TextEditor&) { setText(shownText, false); }

namespace voq_typed {

void show(juce::Label& label, const juce::String& text) {
  if (!label.isBeingEdited()) label.setText(text, juce::dontSendNotification);
}

namespace {

void collectEdits(juce::Component& component,
                  std::vector<juce::Component::SafePointer<juce::Component>>& edits) {
  if (auto* label = dynamic_cast<juce::Label*>(&component); label && label->isBeingEdited()) {
    edits.emplace_back(label);
    return;
  }
  if (auto* field = dynamic_cast<VOQTextField*>(&component); field && field->isEdited()) {
    edits.emplace_back(field);
    return;
  }
  for (auto* child : component.getChildren()) collectEdits(*child, edits);
}

}  // namespace

void commitEdits(juce::Component& root) {
  // Found first: a commit refreshes the tabs.
  std::vector<juce::Component::SafePointer<juce::Component>> edits;
  collectEdits(root, edits);
  for (auto& edit : edits) {
    // An earlier commit may have deleted this component: its pointer is then null and both casts
    // fail. hideEditor(false) keeps the typed text.
    if (auto* label = dynamic_cast<juce::Label*>(edit.getComponent()))
      label->hideEditor(false);
    else if (auto* field = dynamic_cast<VOQTextField*>(edit.getComponent()); field && field->isEdited())
      field->commit();
  }
}

}  // namespace voq_typed
