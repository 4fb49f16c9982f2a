#pragma once
// The program's own windows for every alert, question, chooser and progress
// window while this lives (the UI services a program installs by default, as
// RealDialogs installs them), each answered by a user who asks the window
// manager to close it: Alt+F4 on the X server's keyboard once the box holds
// the keyboard focus, which a window manager (openbox) turns into its close
// request; without one the close request itself (WM_DELETE_WINDOW through the
// X server), sent while another program's window is in front, as from a
// task bar. Before it, the user strikes every letter, a to z, on the
// keyboard through the X server: no letter answers a box. Boxes named by a
// step are answered by a click on the step's button instead, as a user finds
// the way to the box under test. Each close request is asked once: a box that
// stays up must come to the front with the keyboard focus, and waits for a
// step or its own end; a box that ends gives the keyboard focus back to the
// program's window in front, for the X server too (the ui tests check it
// goes back to the very field).

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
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
  enum class Outcome { ended, stayedInFront, stayedBehind, answeredByALetter };
  struct Closed {
    juce::String box;
    Outcome outcome;
    bool operator==(const Closed& other) const { return box == other.box && outcome == other.outcome; }
  };

  // Runs `open` (the start, or the user's way to the boxes) from the message
  // loop while such a user answers the boxes, until `requests` close
  // requests were asked, every step was taken and no box is up; hands back
  // the close requests, in order, with what each led to.
  static std::vector<Closed> answerBoxes(const std::function<void()>& open, std::vector<Step> steps,
                                         size_t requests, juce::StringArray leftAlone = {});

 private:
  // Boxes titled as one of `leftAlone` (progress windows on the way) get no
  // close request.
  CloseRequests(std::vector<Step> steps, juce::StringArray leftAlone);
  ~CloseRequests() override;
  CloseRequests(const CloseRequests&) = delete;
  CloseRequests& operator=(const CloseRequests&) = delete;

  // Every step was taken, and no box is up.
  bool finished() const;
  void timerCallback() override;
  void askToClose(juce::Component& box);
  // Once the box a close request ended has gone, the keyboard focus must
  // come back to the program's window in front.
  void checkFocusBack();

  std::vector<Step> steps_;
  juce::StringArray leftAlone_;
  size_t next_ = 0;
  std::unique_ptr<ui::Services> scripted_;
  std::vector<Closed> closed_;
  juce::Component::SafePointer<juce::Component> seen_;
  juce::uint32 seenAt_ = 0;
  bool answered_ = false;
  juce::String focusBackAfter_;
  juce::Component::SafePointer<juce::Component> gone_;
  juce::uint32 endedAt_ = 0;
};

void PrintTo(const CloseRequests::Closed& closed, std::ostream* os);

// A row of a program's table of boxes under close requests.
template <typename Test>
struct CloseRequestRow {
  const char* label;
  // The box, the files and the answers of the start as the start meets them.
  std::function<void(Test&)> arrange;
  // The user's way to the box once the program has started; without it the
  // start-up's boxes are the ones under test.
  std::function<void(Test&)> open;
  // The user's other answers on the way, and after a box stayed up.
  std::vector<CloseRequests::Step> steps;
  // Each close request, in order, and what it led to.
  std::vector<CloseRequests::Closed> closed;
  // What the program did after: nothing the user did not ask for.
  std::function<void(Test&)> check;
};

template <typename Test>
void PrintTo(const CloseRequestRow<Test>& row, std::ostream* os) {
  *os << row.label;
}

}  // namespace testsupport
