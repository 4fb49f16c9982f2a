#pragma once
// The one window of VOQ Configuration. It holds the controller and the
// look-and-feel; its start-up operation sizes the window, connects to the box
// (or lets the user continue offline), reads every setting and builds the
// four tabs.

#include "VOQControllerApplication.h"
#include "VOQDelegate.h"
#include "widgets/configuration_look_and_feel.h"

class VOQControllerApplication::MainWindow final : public ui::ProgramWindow,
                                                   private juce::FocusChangeListener {
 public:
  static constexpr int minimumWidth = 481;
  static constexpr int minimumHeight = 644;
  static constexpr int largestWidth = 1600;
  static constexpr int largestHeight = 892;

  MainWindow(const juce::String& title, juce::ApplicationCommandManager& commands);
  ~MainWindow() override;

  // The start-up sequence; called once, after the commands are registered.
  void startUp();

  VOQDelegate& getDelegate() { return delegate; }

 private:
  void buildContent(int width, int height);
  // A text field hears a key before the window does and types any key that
  // has a character, Ctrl+1 too: the command keys go to the field first, so
  // that they run their command from any field.
  void globalFocusChanged(juce::Component* focused) override;

  juce::ApplicationCommandManager& commandManager;
  VOQDelegate delegate;
  ConfigurationLookAndFeel lookAndFeel;
  juce::TooltipWindow tooltipWindow{nullptr, 700};
};
