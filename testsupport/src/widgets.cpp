#include "testsupport/widgets.h"

#include "testsupport/gui.h"
#include "testsupport/user_input.h"

namespace widgettest {
namespace {

// Free space around the component in a test window: a click there reaches
// the window alone.
constexpr int windowMargin = 20;

// Shows a component that is on no window, with all its parents, in a window
// of its own while it lives; puts everything back as it was afterwards.
class TestWindow {
 public:
  explicit TestWindow(juce::Component& component) : top_(*component.getTopLevelComponent()) {
    if (top_.isOnDesktop()) return;
    hosted_ = true;
    wasVisible_ = top_.isVisible();
    position_ = top_.getPosition();
    window_.setSize(juce::jmax(1, top_.getWidth()) + 2 * windowMargin,
                    juce::jmax(1, top_.getHeight()) + 2 * windowMargin);
    window_.addAndMakeVisible(top_);
    top_.setTopLeftPosition(windowMargin, windowMargin);
    window_.addToDesktop(0);
    window_.setVisible(true);
  }
  ~TestWindow() {
    if (!hosted_) return;
    window_.removeFromDesktop();
    window_.removeChildComponent(&top_);
    top_.setTopLeftPosition(position_);
    top_.setVisible(wasVisible_);
  }

  // The window itself when the test made it, else null.
  juce::Component* madeWindow() { return hosted_ ? &window_ : nullptr; }

 private:
  juce::Component& top_;
  juce::Component window_;
  bool hosted_ = false;
  bool wasVisible_ = false;
  juce::Point<int> position_;
};

}  // namespace

void typeInto(juce::Label& label, const juce::String& text, EditEnd end) {
  TestWindow window(label);
  ASSERT_TRUE(label.isShowing()) << "typing into a hidden label: " << label.getName();
  ASSERT_TRUE(label.isEnabled()) << "typing into a disabled label: " << label.getName();
  auto& peer = *label.getPeer();
  peer.grabFocus();
  ASSERT_TRUE(testsupport::pumpMessagesUntil([&] { return peer.isFocused(); }))
      << "the window takes no keyboard focus";

  // The program is idle when the user starts typing.
  testsupport::UserInput::settle();
  label.showEditor();
  juce::Component::SafePointer<juce::TextEditor> editor(label.getCurrentTextEditor());
  ASSERT_NE(editor, nullptr) << "the label opens no editor: " << label.getName();
  ASSERT_TRUE(testsupport::pumpMessagesUntil([&] {
    return editor != nullptr && editor->hasKeyboardFocus(false);
  })) << "the editor takes no keyboard focus";

  // No message runs from here to the end of the edit, so the focus stays
  // where the keys go.
  peer.handleKeyPress(juce::KeyPress('a', juce::ModifierKeys::commandModifier, 0));
  peer.handleKeyPress(juce::KeyPress(juce::KeyPress::backspaceKey));
  for (auto character : text) peer.handleKeyPress(juce::KeyPress(0, {}, character));
  ASSERT_NE(editor, nullptr) << "the edit ended while typing";
  ASSERT_EQ(editor->getText(), text) << "the keys did not arrive";

  testsupport::UserInput input;
  switch (end) {
    case EditEnd::returnKey:
      input.press(label, juce::KeyPress(juce::KeyPress::returnKey));
      break;
    case EditEnd::clickElsewhere:
      ASSERT_NE(window.madeWindow(), nullptr) << "no free spot to click beside a label on a window";
      input.click(*window.madeWindow(), {windowMargin / 2, windowMargin / 2});
      break;
    case EditEnd::windowFocusLost:
      input.leaveWindow(label);
      break;
  }
  EXPECT_FALSE(label.isBeingEdited()) << "the edit did not end";
}

}  // namespace widgettest
