#pragma once

#include <string>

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

// Starts the program with these arguments and checks that it refuses them:
// exit code 2 and the reason on standard error.
void expectProgramRefuses(const std::string& programPath, const std::string& arguments,
                          const std::string& reason);

}  // namespace testsupport
