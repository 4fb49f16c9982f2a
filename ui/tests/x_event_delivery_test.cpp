// A key the server sent to a window reaches it from the message loop alone,
// whichever call of the program read it from the connection first.

#include "ui/x_event_delivery.h"

#include <gtest/gtest.h>

#include <functional>

#include "testsupport/gui.h"
#include "testsupport/user_input.h"
#include "x_reads.h"

namespace {

// A window that takes the keyboard focus and keeps the characters typed.
class TypedInto final : public juce::Component {
 public:
  // On the desktop the component gets a native window of its own; the calls in readingCalls use
  // its peer without a null check.
  TypedInto() {
    setWantsKeyboardFocus(true);
    setBounds(100, 100, 200, 100);
    addToDesktop(0);
    setVisible(true);
  }
  bool keyPressed(const juce::KeyPress& key) override {
    // Appended rather than assigned, so a key delivered twice before the check leaves "kk" and not
    // "k".
    typed += key.getTextCharacter();
    return true;
  }
  juce::String typed;
};

// The label becomes part of the test's name, so it must be unique and hold no spaces or
// punctuation.
struct ReadingCall {
  const char* label;
  std::function<void(juce::Component& window)> read;
};

class KeyReadOutsideJucesHandler : public ::testing::TestWithParam<ReadingCall> {};

TEST_P(KeyReadOutsideJucesHandler, ReachesTheWindowFromTheMessageLoopAlone) {
  ui::XEventDelivery delivery;
  TypedInto window;
  testsupport::UserInput input;
  ASSERT_TRUE(input.clickToFocus(window));
  // Bytes still unread from the click would end the poll in waitUntilSent before the key had come.
  testsupport::UserInput::settle();

  ASSERT_TRUE(testsupport::UserInput::strikeKey(juce::KeyPress('k', {}, 'k')));
  // poll only looks at the socket, so the key stays unread for the call under test to take.
  ASSERT_TRUE(xreads::waitUntilSent(1000));
  // From here the key may sit in Xlib's queue with the socket empty, where waiting on the
  // descriptor alone would not notice it.
  GetParam().read(window);
  EXPECT_TRUE(testsupport::pumpMessagesUntil([&] { return window.typed == "k"; }, 1000))
      << "typed: " << window.typed;
}

const ReadingCall readingCalls[] = {
    {"PointerQuery", [](juce::Component&) { juce::Desktop::getMousePosition(); }},
    {"FocusQuery", [](juce::Component& window) { window.getPeer()->isFocused(); }},
    {"WindowProperty", [](juce::Component& window) { window.getPeer()->isMinimised(); }},
    {"RoundTrip", [](juce::Component&) { xreads::sync(); }},
    {"Flush", [](juce::Component&) { xreads::flush(); }},
    {"QueueCount", [](juce::Component&) { xreads::pending(); }},
    {"LookForOneKind",
     [](juce::Component& window) {
       // The handle carries the X window id as a pointer. The call asks for ColormapNotify, so a
       // key event it reads stays queued.
       xreads::lookForOneKind(reinterpret_cast<unsigned long>(window.getPeer()->getNativeHandle()));
     }},
};

INSTANTIATE_TEST_SUITE_P(Calls, KeyReadOutsideJucesHandler, ::testing::ValuesIn(readingCalls),
                         [](const ::testing::TestParamInfo<ReadingCall>& info) { return info.param.label; });

}  // namespace
