#include "testsupport/program_smoke.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

#include "testsupport/gui.h"
#include "testsupport/scratch.h"

namespace testsupport {

bool destroyThroughServer(unsigned long window);
unsigned long viewableWindowOfAnotherProcess(const std::string& name);

namespace {

// Starts the program with the arguments; its standard error can be read.
bool startProgram(juce::ChildProcess& program, const std::string& programPath, const std::string& arguments) {
  juce::StringArray command{juce::String(programPath)};
  command.addTokens(juce::String(arguments), true);
  command.removeEmptyStrings();
  return program.start(command, juce::ChildProcess::wantStdErr);
}

// A start with VOQ_SNAPSHOT, in the environment as it is.
void expectSnapshotOfWindow(const std::string& programPath, const std::string& name,
                            const std::string& arguments) {
  const juce::File png(outputDir("screenshots") + "/" + name + ".png");
  png.deleteFile();
  setenv("VOQ_SNAPSHOT", png.getFullPathName().toRawUTF8(), 1);

  juce::ChildProcess program;
  ASSERT_TRUE(startProgram(program, programPath, arguments)) << programPath;
  const bool finished = program.waitForProcessToFinish(60000);
  unsetenv("VOQ_SNAPSHOT");
  if (!finished) program.kill();
  ASSERT_TRUE(finished) << "the program did not quit after its snapshot";
  const juce::String errorOutput = program.readAllProcessOutput();
  EXPECT_EQ(program.getExitCode(), 0u) << errorOutput;

  // A program that quit early (another instance runs, say) tells why there.
  const juce::Image image = juce::ImageFileFormat::loadFrom(png);
  ASSERT_TRUE(image.isValid()) << "no picture of the window in " << png.getFullPathName()
                               << "; the program said:\n"
                               << errorOutput;
  EXPECT_GE(image.getWidth(), 400);
  EXPECT_GE(image.getHeight(), 300);
}

}  // namespace

void expectProgramShowsWindow(const std::string& programPath, const std::string& name,
                              const std::string& arguments) {
  ScratchEnvironment env;
  expectSnapshotOfWindow(programPath, name, arguments);
}

void expectProgramEndsWhenItsWindowIsDestroyed(const std::string& programPath, const std::string& windowTitle,
                                               const std::string& name, const std::string& arguments) {
  ScratchEnvironment env;
  juce::ChildProcess program;
  ASSERT_TRUE(startProgram(program, programPath, arguments)) << programPath;
  // The program may show a window of that title that its start-up then
  // replaces (VOQ Calibration's first one stays for a second or so): the
  // window is the one that stays three seconds.
  unsigned long window = 0;
  juce::uint32 since = 0;
  const bool shown = pumpMessagesUntil(
      [&] {
        const unsigned long now = viewableWindowOfAnotherProcess(windowTitle);
        if (now != window) {
          window = now;
          since = juce::Time::getMillisecondCounter();
        }
        return window != 0 && juce::Time::getMillisecondCounter() - since > 3000;
      },
      60000);
  if (!shown) program.kill();
  ASSERT_TRUE(shown) << "the program showed no window:\n" << program.readAllProcessOutput();

  ASSERT_TRUE(destroyThroughServer(window));
  const bool finished = program.waitForProcessToFinish(60000);
  if (!finished) program.kill();
  ASSERT_TRUE(finished) << "the program runs on without its window";
  EXPECT_EQ(program.getExitCode(), 0u) << program.readAllProcessOutput();

  // Same user, same temporary folder: a program that keeps one instance
  // would find the lock of one that runs on.
  expectSnapshotOfWindow(programPath, name, arguments);
}

void expectProgramRefuses(const std::string& programPath, const std::string& arguments,
                          const std::string& reason) {
  ScratchEnvironment env;
  juce::ChildProcess program;
  ASSERT_TRUE(startProgram(program, programPath, arguments)) << programPath;
  const bool finished = program.waitForProcessToFinish(60000);
  if (!finished) program.kill();
  ASSERT_TRUE(finished) << "the program did not quit";
  EXPECT_EQ(program.getExitCode(), 2u);
  const juce::String errorOutput = program.readAllProcessOutput();
  EXPECT_TRUE(errorOutput.contains(reason)) << errorOutput;
}

}  // namespace testsupport
