#include "testsupport/program_smoke.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <filesystem>

#include "testsupport/names_on_disk.h"
#include "testsupport/scratch.h"

namespace testsupport {
namespace {

// Starts the program with the arguments; its standard error can be read.
bool startProgram(juce::ChildProcess& program, const std::string& programPath, const std::string& arguments) {
  juce::StringArray command{juce::String(programPath)};
  command.addTokens(juce::String(arguments), true);
  command.removeEmptyStrings();
  return program.start(command, juce::ChildProcess::wantStdErr);
}

// Starts the program in the environment as it is, with VOQ_SNAPSHOT set.
void expectShowsWindow(const std::string& programPath, const std::string& name,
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
  expectShowsWindow(programPath, name, arguments);
}

void expectProgramShowsWindowStartedIn(const std::string& programPath, const std::string& name,
                                       const std::string& folderName, const std::string& arguments) {
  ScratchEnvironment env;
  const std::string folder = env.path(folderName);
  std::filesystem::create_directories(folder);
  setenv("HOME", folder.c_str(), 1);
  setenv("TMPDIR", folder.c_str(), 1);
  const WorkingFolder working(folder);
  expectShowsWindow(programPath, name, arguments);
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
