#include "system_chooser_block.h"

#include "child_windows.h"

namespace ui {
namespace {

// Often enough that the chooser takes the focus back before a user types.
constexpr int focusLookMs = 100;

}  // namespace

SystemChooserBlock::SystemChooserBlock() {
  // Shown before it turns modal: the framework ends a modal component that
  // becomes visible without showing on the screen, as this one never does.
  setVisible(true);
  enterModalState(false);
  startTimer(focusLookMs);
}

SystemChooserBlock::~SystemChooserBlock() {
  stopTimer();
  exitModalState(0);
}

bool SystemChooserBlock::inFront() {
  return dynamic_cast<SystemChooserBlock*>(juce::Component::getCurrentlyModalComponent()) != nullptr;
}

void SystemChooserBlock::inputAttemptWhenModal() { bringChildWindowsToFront(); }

bool SystemChooserBlock::keyPressed(const juce::KeyPress&) {
  bringChildWindowsToFront();
  return true;
}

void SystemChooserBlock::timerCallback() {
  // A window manager activates the window a click landed in (the framework
  // asks it to as well), which may come after the chooser took the focus;
  // or the user turns to the window through the window manager.
  if (!inFront() || !juce::Process::isForegroundProcess()) return;
  for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i) {
    auto* peer = juce::ComponentPeer::getPeer(i);
    if (peer->getComponent().isCurrentlyBlockedByAnotherModalComponent() && peer->isFocused()) {
      bringChildWindowsToFront();
      return;
    }
  }
}

}  // namespace ui
