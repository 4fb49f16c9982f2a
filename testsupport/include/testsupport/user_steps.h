#pragma once
// What a user does while the program shows boxes (questions, choosers,
// progress windows): a box's modal loop holds the code that opened it, the
// test's own among it, until the box ends. Each step runs from the message
// loop, inside whichever modal loop runs by then, once the step before it has
// run and its condition holds; a step's action may open a box that a later
// step answers.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// The box up (a modal window of its own: an alert, question, chooser or
// progress window) with this title, on the screen; or null.
juce::Component* boxUp(const juce::String& title);
// How many boxes are up; menus, and labels being edited, do not count.
int boxesUp();
// No box is up, and the program has gone on from the last one: the code
// that showed it has its answer.
bool boxesEnded();
// Waits until the box is the only one up, in front of the window it blocks
// as the X server stacks them, with the keyboard focus; false when that
// does not come within UserInput::patienceMs.
bool waitAloneInFront(juce::Component::SafePointer<juce::Component> box, juce::Component& blocked);
// The button with this text in the component, or null.
juce::Button* buttonIn(juce::Component& component, const juce::String& text);
// Half a second for the window manager and the program to react to what the
// user did (a click raises a window, asks another to close), then every
// event the server sent the program handled.
void letReact();

class UserSteps final : private juce::Timer {
 public:
  UserSteps() = default;
  ~UserSteps() override;
  UserSteps(const UserSteps&) = delete;
  UserSteps& operator=(const UserSteps&) = delete;

  // Adds a step, named for the failure it reports: `action` once `ready()`
  // holds (null: at once).
  UserSteps& then(std::string name, std::function<bool()> ready, std::function<void()> action);

  // Runs the steps, the message loop running meanwhile, and returns once the
  // last one ran and every action returned. A step whose condition does not
  // hold within UserInput::patienceMs fails the test, and the steps after it
  // do not run: every box still up is cancelled then, so that the actions
  // return; false then.
  bool run();

 private:
  struct Step {
    std::string name;
    std::function<bool()> ready;
    std::function<void()> action;
  };
  void timerCallback() override;

  std::vector<Step> steps_;
  size_t next_ = 0;
  int running_ = 0;
  bool failed_ = false;
  juce::uint32 waitingSince_ = 0;
};

}  // namespace testsupport
