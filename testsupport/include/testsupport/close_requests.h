#pragma once
// The program's own windows for every alert, question, chooser and progress
// window while this lives (the UI services a program installs by default, as
// RealDialogs installs them), each answered by a user who asks the window
// manager to close it: Alt+F4 on the X server's keyboard once the box holds
// the keyboard focus, which a window manager (openbox) turns into its close
// request; without one the close request itself (WM_DELETE_WINDOW through the
// X server), sent while another program's window is in front, as from a
// task bar. Boxes named by a step are answered by a click on the step's
// button instead, as a user finds the way to the box under test. Each close
// request is asked once: a box that stays up must come to the front with the
// keyboard focus, and waits for a step or its own end.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "ui/services.h"

namespace testsupport {

class CloseRequests final : private juce::Timer {
 public:
  // A box's answer by this user: what `user` does in it (types a name into
  // a chooser), else a click on `button`, else the close request. Steps are
  // taken in order, each when its box is up.
  struct Step {
    juce::String box;
    juce::String button;
    std::function<void(juce::Component& box)> user;
  };
  enum class Outcome { ended, stayedInFront, stayedBehind };
  struct Closed {
    juce::String box;
    Outcome outcome;
    bool operator==(const Closed& other) const { return box == other.box && outcome == other.outcome; }
  };

  // Boxes titled as one of `leftAlone` (progress windows on the way) get no
  // close request.
  explicit CloseRequests(std::vector<Step> steps, juce::StringArray leftAlone = {});
  ~CloseRequests() override;
  CloseRequests(const CloseRequests&) = delete;
  CloseRequests& operator=(const CloseRequests&) = delete;

  // Every close request so far, in order, with what it led to.
  std::vector<Closed> closed() const { return closed_; }
  // What the first close request to the box of this title led to; nothing
  // when it got none.
  std::optional<Outcome> outcomeOf(const juce::String& box) const;
  // Every step was taken, and no box is up.
  bool finished() const;

 private:
  void timerCallback() override;
  void askToClose(juce::Component& box);

  std::vector<Step> steps_;
  juce::StringArray leftAlone_;
  size_t next_ = 0;
  std::unique_ptr<ui::Services> scripted_;
  std::vector<Closed> closed_;
  juce::Component::SafePointer<juce::Component> seen_;
  juce::uint32 seenAt_ = 0;
  bool answered_ = false;
};

void PrintTo(const CloseRequests::Closed& closed, std::ostream* os);

}  // namespace testsupport
