/*
 * Brings the window up in two stages: the constructor hooks up the look-and-feel and the
 * listeners, then startUp sizes the window, runs the start-up sequence, builds the content and
 * shows it. The destructor takes the hooks off again and removes the content while the delegate
 * still exists.
 */
#include "MainWindow.h"

#include "VOQMainComponent.h"
#include "VOQStartUpSequence.h"

namespace {

// The primary display's usable area; the minimum size when there is none.
juce::Rectangle<int> primaryUserArea() {
  const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
  return display ? display->userArea
                 : juce::Rectangle<int>(VOQControllerApplication::MainWindow::minimumWidth,
                                        VOQControllerApplication::MainWindow::minimumHeight);
}

}  // namespace

VOQControllerApplication::MainWindow::MainWindow(const juce::String& title,
                                                 juce::ApplicationCommandManager& commands)
    : ProgramWindow(title, juce::Colour(0xffd3d3d3)), commandManager(commands), delegate(*this) {
  juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
  addKeyListener(commandManager.getKeyMappings());
  juce::Desktop::getInstance().addFocusChangeListener(this);
}

VOQControllerApplication::MainWindow::~MainWindow() {
  juce::Desktop::getInstance().removeFocusChangeListener(this);
  removeKeyListener(commandManager.getKeyMappings());
  // The delegate is told first, so that it is not left with a pointer to the component deleted
  // next.
  delegate.setMainComponent(nullptr);
  // The base class would delete the content only after this class's members, among them the
  // delegate the content was built with.
  clearContentComponent();
  // The default look-and-feel is a member of this window and must not stay registered once it is
  // destroyed.
  juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

void VOQControllerApplication::MainWindow::globalFocusChanged(juce::Component* focused) {
  // A field's key listeners hear a key before the field does; adding the
  // mappings again is a no-op.
  if (auto* field = dynamic_cast<juce::TextEditor*>(focused); field && isParentOf(field))
    field->addKeyListener(commandManager.getKeyMappings());
}

void VOQControllerApplication::MainWindow::startUp() {
  const auto area = primaryUserArea();
  // The display limits the size, but the minimum wins: an area 1920 wide gives 1600, one 400 wide
  // gives 481.
  const int width = juce::jmax(minimumWidth, juce::jmin(area.getWidth(), largestWidth));
  const int height = juce::jmax(minimumHeight, juce::jmin(area.getHeight(), largestHeight));
  centreWithSize(width, height);
  setResizable(true, true);
  setResizeLimits(minimumWidth, minimumHeight, juce::jmax(minimumWidth, area.getWidth()),
                  juce::jmax(minimumHeight, area.getHeight()));

  VOQStartUpSequence(delegate).run();
  buildContent(width, height);
  delegate.updateWindowTitle(delegate.records().connected());
  setVisible(true);
}

void VOQControllerApplication::MainWindow::buildContent(int width, int height) {
  auto* main = new VOQMainComponent(delegate, width, height);
  // Passing true makes the window take the size of its content.
  setContentOwned(main, true);
  delegate.setMainComponent(main);
  delegate.refreshOutputs();
}
