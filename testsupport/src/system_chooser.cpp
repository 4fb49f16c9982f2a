/*
 * Drives zenity's file chooser, a window of another process, with keys and clicks sent through the
 * X server, and judges the outcome by the window's pixels. SystemChooserScope has to come first:
 * it prepares the environment that zenity inherits and puts the old one back. A ZenityWindow then
 * finds the chooser by its title, and its actions wait in settlesOn until the picture shows the
 * result and stays still. The two expect functions at the end build on this to check that the main
 * window stays blocked while a chooser is up.
 */
#include "testsupport/system_chooser.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>

#include "testsupport/gui.h"
#include "testsupport/scratch.h"
#include "testsupport/user_input.h"
#include "testsupport/user_steps.h"
#include "testsupport/window_manager.h"

namespace testsupport {

bool strikeThroughServer(unsigned long keysym, bool shift, bool control, bool alt);
std::vector<unsigned long> viewableWindowsOfAnotherProcess(const std::string& name);
bool askToCloseThroughServer(unsigned long window);
unsigned long processOfWindow(unsigned long window);
bool stackedAboveThroughServer(unsigned long upper, unsigned long lower);
bool holdsFocusThroughServer(unsigned long window);
bool closeButtonOnScreen(unsigned long window, int& x, int& y);
bool clickThroughServer(int screenX, int screenY);
bool pixelsOnScreen(unsigned long window, std::vector<std::uint32_t>& pixels, int& width, int& height);

namespace {

constexpr unsigned long returnKeysym = 0xff0d;
// A picture has to stay the same this long before settlesOn accepts it.
constexpr int stillMs = 500;
// The colour GTK's theme (Adwaita) gives a selected row.
constexpr std::uint32_t selectionColour = 0x3584e4;
// On Linux the framework's command modifier is Ctrl.
const juce::KeyPress ctrlO('o', juce::ModifierKeys::commandModifier, 0);

juce::uint32 now() { return juce::Time::getMillisecondCounter(); }

void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

}  // namespace

SystemChooserScope::SystemChooserScope() {
  // The system's temporary folder, not the test's.
  std::string pattern = std::string(P_tmpdir) + "/voq-gtk-XXXXXX";
  if (mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
  std::filesystem::create_directories(folder_ + "/config/gtk-3.0");
  // A blinking cursor would keep changing the picture, and settlesOn would hardly find it at rest.
  writeFile(folder_ + "/config/gtk-3.0/settings.ini", "[Settings]\ngtk-cursor-blink=false\n");
  // GTK makes the folder of its bookmarks in the user's settings, as a
  // desktop has it.
  if (const char* config = std::getenv("XDG_CONFIG_HOME")) {
    std::error_code ignored;
    std::filesystem::create_directories(std::string(config) + "/gtk-3.0", ignored);
  }
  const char* path = std::getenv("PATH");
  // The zenity folder goes in front of the old PATH, so its zenity is found before one installed
  // on the system.
  const std::pair<const char*, std::string> variables[] = {
      {"PATH", std::string(VOQ_ZENITY_DIR) + ":" + (path != nullptr ? path : "/usr/bin:/bin")},
      {"XDG_CONFIG_DIRS", folder_ + "/config"},
      {"XDG_CACHE_HOME", folder_ + "/cache"},
      {"XDG_DATA_HOME", folder_ + "/data"}};
  for (const auto& [name, value] : variables) {
    const char* old = std::getenv(name);
    // A variable that was not set is saved as nullopt, so that the destructor removes it instead
    // of leaving it empty.
    saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
    setenv(name, value.c_str(), 1);
  }
  const std::string zenity = std::string(VOQ_ZENITY_DIR) + "/zenity";
  // Both checks come after PATH is set. A failure here does not stop the test, so usable_ tells
  // whether the chooser can be driven.
  if (access(zenity.c_str(), X_OK) != 0)
    ADD_FAILURE() << "No zenity in " << VOQ_ZENITY_DIR << ": scripts/setup unpacks it there";
  else if (!juce::FileChooser::isPlatformDialogAvailable())
    ADD_FAILURE()
        << "The framework runs no system's chooser: it looked for one before zenity was on the PATH";
  else
    usable_ = true;
}

SystemChooserScope::~SystemChooserScope() {
  for (const auto& [name, value] : saved_) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

// Waits for one window more than othersUp with this title: with othersUp 1, a single match is the
// chooser already up, and the loop goes on until there are two.
ZenityWindow::ZenityWindow(const juce::String& title, int othersUp) {
  const juce::uint32 start = now();
  for (;;) {
    const auto windows = viewableWindowsOfAnotherProcess(title.toStdString());
    if (static_cast<int>(windows.size()) > othersUp) {
      window_ = windows.back();
      break;
    }
    if (now() - start >= UserInput::patienceMs) break;
    pause();
  }
  // Compared with an empty picture, any pixels are a change, so this waits until the window has
  // drawn itself and come to rest. If it does not, window_ becomes 0, as if none had been found.
  if (window_ != 0 && !showsChangeFrom({})) window_ = 0;
}

int ZenityWindow::count(const juce::String& title) {
  return static_cast<int>(viewableWindowsOfAnotherProcess(title.toStdString()).size());
}

// Messages are pumped meanwhile, because the main window has to handle its own events before focus
// and stacking can change. The peer is fetched anew each time, as messages that run in between may
// replace it.
bool ZenityWindow::comesToFrontOf(juce::Component& window) const {
  return pumpMessagesUntil(
      [&] {
        auto* peer = window.getPeer();
        return peer != nullptr && holdsFocusThroughServer(window_) &&
               stackedAboveThroughServer(window_, reinterpret_cast<uintptr_t>(peer->getNativeHandle()));
      },
      UserInput::patienceMs);
}

bool ZenityWindow::close() {
  // picture() gives width 0 once the window's pixels can no longer be read.
  const auto gone = [](const Picture& shown) { return shown.width == 0; };
  int x = 0, y = 0;
  // Each step needs the one before: the button's place is looked up only when the window is at
  // rest, and x and y then hold the button's position for the click.
  if (windowAtRestOnScreen(window_, x, y) && closeButtonOnScreen(window_, x, y) && clickThroughServer(x, y) &&
      settlesOn(gone))
    return true;
  // The click did not reach it: it goes all the same, so that the code
  // that waits for it goes on.
  askToCloseThroughServer(window_);
  settlesOn(gone);
  // False even if the request closed the window, as the click on its button did not.
  return false;
}

bool ZenityWindow::kill() {
  const unsigned long pid = processOfWindow(window_);
  // kill() takes process 0 for the caller's whole group, which would end the test itself, and 1 is
  // the system's init process.
  return pid > 1 && ::kill(static_cast<pid_t>(pid), SIGKILL) == 0 &&
         settlesOn([](const Picture& shown) { return shown.width == 0; });
}

bool ZenityWindow::search(const juce::String& start) {
  // Taken before the first key, so that anything the keys change counts as a change.
  const Picture before = picture();
  // The results come a while after the typing; Return before them would
  // only search again.
  return strikeThroughServer('f', false, true, false) && type(start) &&
         settlesOn([&](const Picture& shown) { return shown != before && shown.hasSelectedRow(); });
}

bool ZenityWindow::pressReturn() {
  const Picture before = picture();
  return strikeThroughServer(returnKeysym, false, false, false) && showsChangeFrom(before);
}

bool ZenityWindow::typeName(const juce::String& name) {
  const Picture before = picture();
  // Ctrl+A selects what the field already holds, so that the typed name replaces it.
  if (!strikeThroughServer('n', false, false, true) || !strikeThroughServer('a', false, true, false) ||
      !type(name) || !showsChangeFrom(before))
    return false;
  return pressReturn();
}

void ZenityWindow::saveScreenshot(const std::string& name) const {
  const Picture shown = picture();
  if (shown.width == 0) return;
  // The pixels carry no alpha of their own, so it is added below: 0x3584e4 becomes the opaque
  // 0xff3584e4.
  juce::Image image(juce::Image::RGB, shown.width, shown.height, false);
  for (int y = 0; y < shown.height; ++y)
    for (int x = 0; x < shown.width; ++x)
      image.setPixelAt(x, y,
                       juce::Colour(0xff000000 | shown.pixels[static_cast<size_t>(y * shown.width + x)]));
  const juce::File file(outputDir("screenshots") + "/" + name + ".png");
  // The framework's output stream appends to a file that exists, which would leave the old picture
  // in front.
  file.deleteFile();
  juce::FileOutputStream out(file);
  if (out.openedOk()) juce::PNGImageFormat().writeImageToStream(image, out);
}

ZenityWindow::Picture ZenityWindow::picture() const {
  Picture shown;
  // A window that is gone or cannot be read gives an empty picture, never a half-filled one.
  if (!pixelsOnScreen(window_, shown.pixels, shown.width, shown.height)) return {};
  return shown;
}

bool ZenityWindow::Picture::hasSelectedRow() const {
  for (int y = 0; y < height; ++y) {
    const auto row = pixels.begin() + static_cast<std::ptrdiff_t>(y) * width;
    // More than two fifths of one line must have the exact colour: in a window 800 wide, at least
    // 321 pixels. Smaller spots of the same colour, such as a button's edge, do not pass for a
    // row.
    if (std::count(row, row + width, selectionColour) > width * 2 / 5) return true;
  }
  return false;
}

bool ZenityWindow::showsChangeFrom(const Picture& before) const {
  return settlesOn([&](const Picture& shown) { return shown != before; });
}

// Waits until the outcome holds for a picture that has not changed for stillMs. Each change starts
// the still time again: if the last one is seen at 200 ms, the earliest success is at 700 ms. The
// outcome is asked only of a picture seen twice in a row, and after patienceMs the answer is
// false. The wait sleeps and runs no message loop of its own.
bool ZenityWindow::settlesOn(const std::function<bool(const Picture&)>& outcome) const {
  const juce::uint32 start = now();
  Picture last = picture();
  juce::uint32 lastChange = now();
  while (now() - start < UserInput::patienceMs) {
    pause();
    Picture current = picture();
    if (current != last) {
      last = std::move(current);
      lastChange = now();
    } else if (outcome(last) && now() - lastChange >= stillMs) {
      return true;
    }
  }
  return false;
}

bool ZenityWindow::type(const juce::String& characters) const {
  static const juce::String shifted = "~!@#$%^&*()_+{}|:\"<>?";
  for (const juce::juce_wchar c : characters) {
    // Shift goes with capitals and with the signs that need it on a US keyboard: 'A' and '?' are
    // struck with it, 'a' and '/' without. The character's code serves as its key symbol, which
    // holds for Latin-1.
    const bool shift = juce::CharacterFunctions::isUpperCase(c) || shifted.containsChar(c);
    if (!strikeThroughServer(static_cast<unsigned long>(c), shift, false, false)) return false;
  }
  return true;
}

namespace {

// Tries each way a user might get past the chooser and checks after each that exactly one chooser
// is up, in front and with the focus. The order matters for Ctrl+O, which follows a click on the
// main window.
void expectBlockedByZenity(ZenityWindow& zenity, const juce::String& title, juce::DocumentWindow& window) {
  auto* bar = dynamic_cast<juce::MenuBarComponent*>(window.getMenuBarComponent());
  ASSERT_NE(bar, nullptr);
  const auto expectInFront = [&](const char* after) {
    EXPECT_EQ(ZenityWindow::count(title), 1) << after;
    EXPECT_TRUE(zenity.comesToFrontOf(window)) << after;
  };

  // At the bar's end, where a click starts nothing anyway; Ctrl+O goes to
  // the window that holds the keyboard focus after it.
  EXPECT_TRUE(UserInput::clickOnScreen(*bar, {bar->getWidth() - 4, bar->getHeight() / 2}));
  letReact();
  expectInFront("after a click on the main window");
  EXPECT_TRUE(UserInput::strikeKey(ctrlO));
  letReact();
  expectInFront("after Ctrl+O");
  EXPECT_TRUE(UserInput::clickMenuTitleOnScreen(*bar, "File"));
  letReact();
  EXPECT_EQ(UserInput::openMenu(*bar), nullptr) << "a click on File opened its menu";
  // Should a menu have opened after all, it must not catch the clicks that follow.
  juce::PopupMenu::dismissAllActiveMenus();
  expectInFront("after a click on File");
  EXPECT_TRUE(UserInput::clickCloseButtonOnScreen(window));
  letReact();
  expectInFront("after a click on the main window's close button");
}

}  // namespace

void expectZenityAskedNothing(ZenityWindow& zenity, const juce::String& title) {
  // A question of zenity's own would keep the chooser up and the caller waiting, so after a
  // shorter wait than usual it is reported and the process killed.
  if (pumpMessagesUntil([&] { return ZenityWindow::count(title) == 0; }, UserInput::patienceMs / 6)) return;
  ADD_FAILURE() << "zenity's chooser stays up: it asks a question of its own";
  zenity.kill();
}

void expectZenityBlocksTheMainWindow(sim::ScriptedUi& ui, juce::DocumentWindow& window,
                                     const juce::String& title,
                                     const std::function<void(ZenityWindow&)>& whileUp) {
  bool firstUp = false;
  // An ASSERT in here leaves only this lambda, and the rounds below still run.
  ui.useSystemChooser([&] {
    ZenityWindow zenity(title);
    ASSERT_TRUE(zenity.shown()) << "no window of zenity's named " << title;
    firstUp = true;
    expectBlockedByZenity(zenity, title, window);
    if (whileUp) whileUp(zenity);
    firstUp = false;
    // whileUp may have closed the chooser already.
    if (ZenityWindow::count(title) > 0) {
      EXPECT_TRUE(zenity.close());
    }
  });
  ui.useSystemChooser([&] {
    // If the first chooser is still up, its window has the same title and must not be taken for
    // the second one's.
    ZenityWindow zenity(title, firstUp ? 1 : 0);
    ASSERT_TRUE(zenity.shown()) << "no window of zenity's named " << title;
    EXPECT_FALSE(firstUp) << "a second chooser started while the first was up";
    EXPECT_EQ(ZenityWindow::count(title), 1);
    EXPECT_TRUE(zenity.close());
  });
  UserInput input;
  // Each Ctrl+O opens a chooser of its own, the first one and the one after
  // it, unless one opened while the first was up.
  for (int round = 0; round < 2 && ui.pendingExpectations() > 0; ++round) {
    const size_t pending = ui.pendingExpectations();
    EXPECT_TRUE(input.pressOnKeyboard(window, ctrlO));
    // The round ends only when the answer has been used and the boxes have ended, so that the next
    // Ctrl+O reaches a free main window.
    EXPECT_TRUE(pumpMessagesUntil([&] { return ui.pendingExpectations() < pending && boxesEnded(); },
                                  UserInput::patienceMs))
        << "Ctrl+O opened no chooser";
  }
  EXPECT_EQ(ui.pendingExpectations(), 0u);
}

}  // namespace testsupport
