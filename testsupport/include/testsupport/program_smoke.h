#pragma once

#include <string>

#include "testsupport/preferences_files.h"

namespace testsupport {

// Starts the program with VOQ_SNAPSHOT set, waits until it has written a PNG
// of its main window and quit, and checks the picture. The PNG stays in
// <build>/test-output/screenshots/<name>.png.
void expectProgramShowsWindow(const std::string& programPath, const std::string& name,
                              const std::string& arguments = {});

// The same, with the program's home, temporary and working folder one
// folder of this name (its bytes need not be UTF-8).
void expectProgramShowsWindowStartedIn(const std::string& programPath, const std::string& name,
                                       const std::string& folderName, const std::string& arguments = {});

// The same, with this file as its preferences file (settingsName in the
// preferences folder): the window shows; a file set aside is named on
// standard error with why and where it went, which holds its bytes, and a
// second start says nothing of preferences; a file that reads stays, holding
// what it held.
void expectProgramStartsWithPreferencesFile(const std::string& programPath, const std::string& name,
                                            const std::string& settingsName, const PreferencesFileCase& file,
                                            const std::string& arguments = {});

// The same, as an ordinary user, with a valid preferences file the user may
// not read (mode 000): standard error says why it was not read, and the
// file stays as it was, unread and unwritten.
void expectProgramLeavesAPreferencesFileItMayNotRead(const std::string& programPath, const std::string& name,
                                                     const std::string& settingsName,
                                                     const std::string& arguments = {});

// The same, as an ordinary user whose temporary folder (the lock's) may not
// be written (mode 0500): the window shows, and standard error says that
// the single-instance lock could not be taken, and why.
void expectProgramSaysItRunsWithoutItsLock(const std::string& programPath, const std::string& name,
                                           const std::string& programName, const std::string& arguments = {});

// Starts the program, waits for its main window (by its title) and
// destroys it from another X client, as a program that does away with other
// programs' windows does: the program, which holds nothing unsaved, ends with exit code 0, and a second start
// (of the same user) then shows its window as the first one did.
void expectProgramEndsWhenItsWindowIsDestroyed(const std::string& programPath, const std::string& windowTitle,
                                               const std::string& name, const std::string& arguments = {});

// Starts the program and waits for its window of this title (the main
// window, or a question of its start-up): a second start hears its answer,
// says so on standard error and ends.
void expectSecondStartAnsweredWhileShowing(const std::string& programPath, const std::string& windowTitle,
                                           const std::string& arguments = {});

// Starts the program (of this name) and stops it (SIGSTOP) once it holds
// its lock, as a program that hangs before its window: a second start
// waits for the answer that does not come, then says, on standard error
// and in a warning window, that the program is already running as that
// process but does not answer. The window is closed as its title bar's
// close button closes it, and the second start ends.
void expectSecondStartTellsOfAFirstThatDoesNotAnswer(const std::string& programPath,
                                                     const std::string& programName,
                                                     const std::string& arguments = {});

// Starts the program under a window manager, waits for its main window (by
// its title) and clicks the point of the window once with the X server's
// pointer, as a user's first click: a menu (a window of the program's own
// that the window manager leaves alone) opens and is still open half a
// second later.
void expectMenuOpensAtFirstClick(const std::string& programPath, const std::string& windowTitle,
                                 const std::string& arguments, int xInWindow, int yInWindow);

// Starts the program with these arguments and checks that it refuses them:
// exit code 2 and the reason on standard error.
void expectProgramRefuses(const std::string& programPath, const std::string& arguments,
                          const std::string& reason);

}  // namespace testsupport
