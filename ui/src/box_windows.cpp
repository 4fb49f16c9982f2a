#include "ui/box_windows.h"

#include "child_windows.h"
#include "system_chooser_block.h"

namespace ui {
namespace {

// The box shown in this window, or null.
juce::Component* boxIn(juce::Component& window) {
  auto* modal = juce::ModalComponentManager::getInstanceWithoutCreating();
  if (modal == nullptr) return nullptr;
  for (int i = 0; i < modal->getNumModalComponents(); ++i) {
    auto* box = modal->getModalComponent(i);
    if (box->getTopLevelComponent() == &window) return box;
  }
  return nullptr;
}

}  // namespace

void bringBoxesToFront() {
  juce::ModalComponentManager::getInstance()->bringModalComponentsToFront();
  // The framework knows no window of the system's chooser.
  if (SystemChooserBlock::inFront()) bringChildWindowsToFront();
}

void boxWindowDestroyed(juce::Component& window) {
  if (boxIn(window) == nullptr) return;
  // Shown again, the box takes it as the window manager's close request.
  showInNewWindow(window);
  window.userTriedToCloseWindow();
}

void showInNewWindow(juce::Component& window) {
  const auto* peer = window.getPeer();
  const int flags = peer != nullptr ? peer->getStyleFlags() : juce::ComponentPeer::windowAppearsOnTaskbar;
  if (window.isOnDesktop()) window.removeFromDesktop();
  if (auto* topLevel = dynamic_cast<juce::TopLevelWindow*>(&window))
    topLevel->addToDesktop();
  else
    window.addToDesktop(flags);
  window.setVisible(true);
}

}  // namespace ui
