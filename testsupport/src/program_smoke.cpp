/*
 * Starts a program as a process of its own and checks it from outside: its picture, exit code,
 * standard error, windows and files. Each check first sets up a ScratchEnvironment, whose folders
 * the program inherits through the environment, so starts within one check share a home and a
 * temporary folder. Several checks use expectSnapshotOfWindow(), where the program saves a picture
 * and quits by itself; the others find its window by title and act on it through the server. When
 * a wait runs out, the program is ended before the assertion that leaves the function.
 */
#include "testsupport/program_smoke.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "base/locations.h"
#include "testsupport/file_modes.h"
#include "testsupport/gui.h"
#include "testsupport/names_on_disk.h"
#include "testsupport/scratch.h"
#include "testsupport/window_manager.h"

namespace testsupport {

bool askToCloseThroughServer(unsigned long window);
bool destroyThroughServer(unsigned long window);
bool clickThroughServer(int screenX, int screenY);
int viewableUnmanagedWindows();
unsigned long viewableWindowOfAnotherProcess(const std::string& name);

namespace {

// Ends the program at once and waits until it has ended: its windows go with
// it, and a later start finds none of them.
void endAtOnce(juce::ChildProcess& program) {
  program.kill();
  program.waitForProcessToFinish(10000);
}

// Starts the program with the arguments; its standard error can be read.
bool startProgram(juce::ChildProcess& program, const std::string& programPath, const std::string& arguments) {
  // The path is a word of its own and may hold spaces. The arguments are split at spaces, except
  // within quotes.
  juce::StringArray command{juce::String(programPath)};
  command.addTokens(juce::String(arguments), true);
  // Two spaces in a row would otherwise reach the program as an empty argument.
  command.removeEmptyStrings();
  return program.start(command, juce::ChildProcess::wantStdErr);
}

// A process of the program, by its own process number, stopped and ended
// with the scope.
class ProgramProcess {
 public:
  ProgramProcess(const std::string& programPath, const std::string& arguments) {
    juce::StringArray words;
    words.addTokens(juce::String(arguments), true);
    words.removeEmptyStrings();
    std::vector<std::string> texts{programPath};
    for (const auto& word : words) texts.push_back(word.toStdString());
    std::vector<char*> argv;
    // Only after `texts` is complete: argv points into its strings, and a further push_back could
    // move them.
    for (auto& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    // 0 stands for a program that did not start. The destructor must not go on with it, as kill()
    // with 0 signals the whole process group of the test.
    if (posix_spawn(&pid_, programPath.c_str(), nullptr, nullptr, argv.data(), environ) != 0) pid_ = 0;
  }
  ~ProgramProcess() {
    if (pid_ == 0) return;
    // SIGKILL ends a process that SIGSTOP holds, too. The waitpid() after it keeps no dead process
    // entry behind.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // A copy would kill and wait for the same process number a second time.
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = 0;
};

// The main window by its title, once it is at rest on the screen, with
// where it is; 0 when it does not come.
unsigned long windowAtRest(const std::string& windowTitle, int& x, int& y) {
  unsigned long window = 0;
  // The lambda keeps the number it found, so `window` is still 0 if the time runs out.
  pumpMessagesUntil([&] { return (window = viewableWindowOfAnotherProcess(windowTitle)) != 0; }, 60000);
  return window != 0 && windowAtRestOnScreen(window, x, y) ? window : 0;
}

// A start with VOQ_SNAPSHOT, in the environment as it is; what it said on
// standard error goes to `said`.
void expectSnapshotOfWindow(const std::string& programPath, const std::string& name,
                            const std::string& arguments, juce::String* said = nullptr) {
  const juce::File png(outputDir("screenshots") + "/" + name + ".png");
  // A picture from an earlier run would otherwise pass for this one.
  png.deleteFile();
  // Set in this process because the program takes over its environment when it starts.
  setenv("VOQ_SNAPSHOT", png.getFullPathName().toRawUTF8(), 1);

  juce::ChildProcess program;
  // A failed assertion leaves only this function; the caller goes on with its own checks.
  ASSERT_TRUE(startProgram(program, programPath, arguments)) << programPath;
  const bool finished = program.waitForProcessToFinish(60000);
  unsetenv("VOQ_SNAPSHOT");
  if (!finished) endAtOnce(program);
  ASSERT_TRUE(finished) << "the program did not quit after its snapshot";
  const juce::String errorOutput = program.readAllProcessOutput();
  EXPECT_EQ(program.getExitCode(), 0u) << errorOutput;
  // Handed over before the picture is checked, so the caller has the text even without a picture.
  if (said != nullptr) *said = errorOutput;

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

void expectProgramShowsWindowStartedIn(const std::string& programPath, const std::string& name,
                                       const std::string& folderName, const std::string& arguments) {
  ScratchEnvironment env;
  const std::string folder = env.path(folderName);
  std::filesystem::create_directories(folder);
  // HOME and TMPDIR now name the folder under test, while XDG_CONFIG_HOME keeps its scratch value.
  // The destructor of `env` puts back the values from before the check.
  setenv("HOME", folder.c_str(), 1);
  setenv("TMPDIR", folder.c_str(), 1);
  // The program starts in this process's working folder. Declared after `env`, this object goes
  // before the scratch folders are removed.
  const WorkingFolder working(folder);
  expectSnapshotOfWindow(programPath, name, arguments);
}

void expectProgramStartsWithPreferencesFile(const std::string& programPath, const std::string& name,
                                            const std::string& settingsName, const PreferencesFileCase& file,
                                            const std::string& arguments) {
  ScratchEnvironment env;
  const std::string folder = env.path("home/.config/Kestrova");
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/" + settingsName;
  ASSERT_TRUE(writeFile(path, file.bytes));
  juce::String said;
  expectSnapshotOfWindow(programPath, name, arguments, &said);
  // Null means that the program has to take the file without a word and set nothing aside.
  if (file.said == nullptr) {
    EXPECT_FALSE(said.contains("preferences")) << said;
    EXPECT_FALSE(std::filesystem::exists(path + ".damaged"));
    // What it held, maybe saved again in the program's own format.
    juce::PropertiesFile::Options options;
    // A negative time means that no timer saves the file.
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile read(juce::File(path), options);
    EXPECT_TRUE(read.isValidFile());
    // Reads the bytes of the case for the keys and values to expect. Only these are looked up, so
    // keys that the program added do no harm.
    juce::PropertiesFile wrote(juce::File(), juce::MemoryBlock(file.bytes.data(), file.bytes.size()),
                               options);
    for (const juce::String& key : wrote.getAllProperties().getAllKeys())
      EXPECT_EQ(read.getValue(key), wrote.getValue(key)) << key;
    return;
  }
  // For a file cut short the line reads: the preferences file, its path, "could not be read as a
  // whole: it was set aside as", then the path with ".damaged".
  EXPECT_TRUE(said.contains("the preferences file " + path + " " + file.said + ": it was set aside as " +
                            path + ".damaged,"))
      << said;
  // Not EXPECT_EQ, which would print both contents on a failure, and some cases are megabytes
  // long.
  EXPECT_TRUE(readFile(path + ".damaged") == file.bytes);

  // The second start finds the same home, with the bad file already out of the way, and must have
  // nothing more to say.
  expectSnapshotOfWindow(programPath, name, arguments, &said);
  EXPECT_FALSE(said.contains("preferences")) << said;
}

void expectProgramLeavesAPreferencesFileItMayNotRead(const std::string& programPath, const std::string& name,
                                                     const std::string& settingsName,
                                                     const std::string& arguments) {
  ScratchEnvironment env;
  const std::string folder = env.path("home/.config/Kestrova");
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/" + settingsName;
  // A valid file, so its mode is the one reason why it can't be read.
  const std::string bytes = compressedPreferences(binaryPreferences("lastSendPort", 4));
  ASSERT_TRUE(writeFile(path, bytes));
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  juce::String said;
  {
    // File modes do not stop root, so the program has to start without that privilege for the mode
    // to matter. The block ends this before the file is looked at again.
    const HeldToFileModes ordinaryUser;
    ASSERT_TRUE(ordinaryUser.held());
    expectSnapshotOfWindow(programPath, name, arguments, &said);
  }
  EXPECT_TRUE(said.contains("the preferences file " + path +
                            " could not be read (Permission denied): it stays as it is"))
      << said;
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The mask keeps the permission bits and drops the file type. Still 0 means that the program did
  // not change the mode.
  EXPECT_EQ(info.st_mode & 07777, 0u);
  EXPECT_EQ(readFile(path), bytes);
  // Neither a ".damaged" file nor a new one lies beside it.
  EXPECT_EQ(folderEntries(folder), std::vector<std::string>{settingsName});
}

void expectProgramSaysItRunsWithoutItsLock(const std::string& programPath, const std::string& name,
                                           const std::string& programName, const std::string& arguments) {
  ScratchEnvironment env;
  char folder[4096];
  // Asked for after `env` has set TMPDIR, so that the answer is the folder the program will use.
  ASSERT_EQ(base_temp_dir(folder, sizeof folder), 0);
  // The owner may list and enter the folder but create nothing in it, so no new lock file can be
  // made.
  ASSERT_EQ(chmod(folder, 0500), 0);
  juce::String said;
  {
    const HeldToFileModes ordinaryUser;
    ASSERT_TRUE(ordinaryUser.held());
    expectSnapshotOfWindow(programPath, name, arguments, &said);
  }
  // Given back so that the destructor of `env` can delete what is in the folder.
  chmod(folder, 0700);
  EXPECT_TRUE(said.contains("the single-instance lock could not be taken (" + std::string(folder) + "/" +
                            programName + ".lock: Permission denied): " + programName + " runs without it"))
      << said;
}

void expectProgramEndsWhenItsWindowIsDestroyed(const std::string& programPath, const std::string& windowTitle,
                                               const std::string& name, const std::string& arguments) {
  ScratchEnvironment env;
  juce::ChildProcess program;
  ASSERT_TRUE(startProgram(program, programPath, arguments)) << programPath;
  int x = 0, y = 0;
  const unsigned long window = windowAtRest(windowTitle, x, y);
  const bool shown = window != 0;
  // Ended first because the message below reads the output to its end, which a running program
  // would hold open.
  if (!shown) endAtOnce(program);
  ASSERT_TRUE(shown) << "the program showed no window:\n" << program.readAllProcessOutput();

  // The server takes the window away without asking the program to close it.
  ASSERT_TRUE(destroyThroughServer(window));
  const bool finished = program.waitForProcessToFinish(60000);
  if (!finished) endAtOnce(program);
  ASSERT_TRUE(finished) << "the program runs on without its window";
  EXPECT_EQ(program.getExitCode(), 0u) << program.readAllProcessOutput();

  // Same user, same temporary folder: a program that keeps one instance
  // would find the lock of one that runs on.
  expectSnapshotOfWindow(programPath, name, arguments);
}

void expectSecondStartAnsweredWhileShowing(const std::string& programPath, const std::string& windowTitle,
                                           const std::string& arguments) {
  ScratchEnvironment env;
  // Declared after `env`, so the first program is killed before its folders are removed.
  const ProgramProcess first(programPath, arguments);
  ASSERT_NE(first.pid(), 0) << programPath;
  // Waits only until the window can be seen, not until it is at rest, so the second start can come
  // while the first is still busy showing it.
  ASSERT_TRUE(pumpMessagesUntil([&] { return viewableWindowOfAnotherProcess(windowTitle) != 0; }, 60000))
      << "the first start showed no window \"" << windowTitle << "\"";

  juce::ChildProcess second;
  ASSERT_TRUE(startProgram(second, programPath, arguments)) << programPath;
  const bool finished = second.waitForProcessToFinish(60000);
  if (!finished) endAtOnce(second);
  // The second has to quit by itself while the first still runs.
  ASSERT_TRUE(finished) << "the second start did not quit";
  EXPECT_EQ(second.getExitCode(), 0u);
  const juce::String said = second.readAllProcessOutput();
  EXPECT_TRUE(said.contains("is already running: its window comes to the front, and this start quits."))
      << said;
}

void expectSecondStartTellsOfAFirstThatDoesNotAnswer(const std::string& programPath,
                                                     const std::string& programName,
                                                     const std::string& arguments) {
  ScratchEnvironment env;
  const ProgramProcess first(programPath, arguments);
  ASSERT_NE(first.pid(), 0) << programPath;
  char folder[4096];
  ASSERT_EQ(base_temp_dir(folder, sizeof folder), 0);
  const std::string lock = std::string(folder) + "/" + programName + ".lock";
  // The lock file holds the process number and a line end, "4321\n" for process 4321. The first
  // must have written it before it is stopped, or the second would not find it running.
  ASSERT_TRUE(pumpMessagesUntil([&] { return readFile(lock) == std::to_string(first.pid()) + "\n"; }, 60000))
      << "the first start took no lock";
  // The stopped process lives on and keeps its lock, but can't answer the second start.
  ASSERT_EQ(kill(first.pid(), SIGSTOP), 0);

  juce::ChildProcess second;
  ASSERT_TRUE(startProgram(second, programPath, arguments)) << programPath;
  unsigned long warning = 0;
  // Also ends when the second start quits without a warning, so that failure does not take the
  // full minute.
  pumpMessagesUntil(
      [&] { return (warning = viewableWindowOfAnotherProcess("Warning")) != 0 || !second.isRunning(); },
      60000);
  if (warning == 0) endAtOnce(second);
  ASSERT_NE(warning, 0u) << "no warning window; the second start said:\n" << second.readAllProcessOutput();
  // The second start is expected to quit only after its warning has been closed.
  ASSERT_TRUE(askToCloseThroughServer(warning));
  const bool finished = second.waitForProcessToFinish(30000);
  if (!finished) endAtOnce(second);
  ASSERT_TRUE(finished) << "the second start did not quit";
  EXPECT_EQ(second.getExitCode(), 0u);
  const juce::String said = second.readAllProcessOutput();
  EXPECT_TRUE(said.contains(programName + " is already running as process " + std::to_string(first.pid()) +
                            " but does not answer: this start quits."))
      << said;
}

void expectProgramRefuses(const std::string& programPath, const std::string& arguments,
                          const std::string& reason) {
  ScratchEnvironment env;
  juce::ChildProcess program;
  ASSERT_TRUE(startProgram(program, programPath, arguments)) << programPath;
  const bool finished = program.waitForProcessToFinish(60000);
  if (!finished) endAtOnce(program);
  ASSERT_TRUE(finished) << "the program did not quit";
  // A refusal ends with 2, while the checks of an orderly end expect 0.
  EXPECT_EQ(program.getExitCode(), 2u);
  const juce::String errorOutput = program.readAllProcessOutput();
  EXPECT_TRUE(errorOutput.contains(reason)) << errorOutput;
}

}  // namespace testsupport

namespace testsupport {

void expectMenuOpensAtFirstClick(const std::string& programPath, const std::string& windowTitle,
                                 const std::string& arguments, int xInWindow, int yInWindow) {
  ScratchEnvironment env;
  // Started before the program, so that it manages the program's window from the beginning.
  const WindowManagerScope windowManager;
  ASSERT_TRUE(WindowManagerScope::runs()) << "no window manager: openbox (scripts/setup) did not start";
  juce::ChildProcess program;
  ASSERT_TRUE(startProgram(program, programPath, arguments)) << programPath;
  int x = 0, y = 0;
  const bool shown = windowAtRest(windowTitle, x, y) != 0;
  if (!shown) endAtOnce(program);
  ASSERT_TRUE(shown) << "the program showed no window:\n" << program.readAllProcessOutput();

  // Menus are windows that the window manager does not manage. The count before the click is the
  // mark to compare with, as others may be up already.
  const int before = viewableUnmanagedWindows();
  // The offsets count from the window's corner: a window at 100, 50 and offsets 20, 10 give a
  // click at 120, 60.
  ASSERT_TRUE(clickThroughServer(x + xInWindow, y + yInWindow));
  const bool opened = pumpMessagesUntil([&] { return viewableUnmanagedWindows() > before; }, 10000);
  // The condition is never met, so this handles messages for the whole half second. A menu that
  // opens and closes at once is gone by the count after it.
  pumpMessagesUntil([] { return false; }, 500);
  const bool stayed = viewableUnmanagedWindows() > before;
  // Ended before the two checks, whose results are already held in variables.
  endAtOnce(program);
  EXPECT_TRUE(opened) << "no menu opened";
  EXPECT_TRUE(stayed) << "the menu closed again";
}

}  // namespace testsupport
