#pragma once
// What the user typed into the field with the keyboard focus counts before a
// command or the quit question looks at the project. A keyboard shortcut
// leaves the focus, and the typed text, in the field, which otherwise reads
// it only once the focus leaves it.

#include <juce_gui_basics/juce_gui_basics.h>

// Commits the field with the keyboard focus as Return or leaving it does: a
// label's editor (every number field) closes with what it holds; a text
// field's owner reads it. Nothing when no text field has the focus.
void commitFocusedEdit();

// Commits the focused field before every command the manager invokes (a
// shortcut, a menu item, a button).
class TypedEditsBeforeCommands final : private juce::ApplicationCommandManagerListener {
 public:
  explicit TypedEditsBeforeCommands(juce::ApplicationCommandManager& commands);
  ~TypedEditsBeforeCommands() override;
  TypedEditsBeforeCommands(const TypedEditsBeforeCommands&) = delete;
  TypedEditsBeforeCommands& operator=(const TypedEditsBeforeCommands&) = delete;

 private:
  void applicationCommandInvoked(const juce::ApplicationCommandTarget::InvocationInfo&) override {
    commitFocusedEdit();
  }
  void applicationCommandListChanged() override {}

  juce::ApplicationCommandManager& commands;
};
