#include "TypedEdits.h"

void commitFocusedEdit() {
  auto* field = dynamic_cast<juce::TextEditor*>(juce::Component::getCurrentlyFocusedComponent());
  if (field == nullptr) return;
  auto* owner = field->getParentComponent();
  if (auto* label = dynamic_cast<juce::Label*>(owner);
      label != nullptr && label->getCurrentTextEditor() == field) {
    label->hideEditor(false);
    return;
  }
  // The field tells its owner of a lost focus only later, from the message
  // loop: too late for the command about to run.
  if (auto* listener = dynamic_cast<juce::TextEditor::Listener*>(owner))
    listener->textEditorFocusLost(*field);
}

TypedEditsBeforeCommands::TypedEditsBeforeCommands(juce::ApplicationCommandManager& manager)
    : commands(manager) {
  commands.addListener(this);
}

TypedEditsBeforeCommands::~TypedEditsBeforeCommands() { commands.removeListener(this); }
