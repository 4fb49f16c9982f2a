// The start of VOQ Configuration and VOQ Calibration (--simulate) to their
// first window, with each preferences file that once held a start up,
// against an empty preferences file, in the same run. Each start has a home
// and a temporary folder of its own, with the file as its preferences file;
// the time runs from the spawn until the X server maps a window of the
// program's process (run on a display of its own: scripts/bench starts it
// under scripts/with-display), and the program is then killed; the counter
// peak_MiB is the most memory it held until then (its peak resident set). A start that
// shows no window within VOQ_START_UP_LIMIT_S seconds (default 120), or
// ends before, fails its benchmark. VOQ_START_UP_CONFIGURATION and
// VOQ_START_UP_CALIBRATION name other builds of the programs (an older one,
// for the figures before a change).

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testsupport/bench_table.h"
#include "testsupport/hostile_files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Program {
  const char* key;
  const char* name;
  const char* path;          // as built
  const char* pathVariable;  // names another build
};

const Program kPrograms[] = {
    {"configuration", "VOQ Configuration", VOQ_CONFIGURATION_PATH, "VOQ_START_UP_CONFIGURATION"},
    {"calibration", "VOQ Calibration", VOQ_CALIBRATION_PATH, "VOQ_START_UP_CALIBRATION"},
};

// ==== The preferences files ====

const std::string kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";

// The framework's compressed format of one value of `bytes` bytes, made in
// pieces of a mebibyte.
std::string compressedOfOneValue(size_t bytes) {
  z_stream zip{};
  deflateInit(&zip, 9);
  std::string out = "CPRP";
  auto deflateSome = [&](const std::string& in, int flush) {
    zip.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zip.avail_in = static_cast<uInt>(in.size());
    do {
      char buffer[65536];
      zip.next_out = reinterpret_cast<Bytef*>(buffer);
      zip.avail_out = sizeof buffer;
      deflate(&zip, flush);
      out.append(buffer, sizeof buffer - zip.avail_out);
    } while (zip.avail_out == 0);
  };
  deflateSome(std::string("\x01\x00\x00\x00lastSendPort", 16) + '\0', Z_NO_FLUSH);
  const std::string piece(1 << 20, '8');
  for (size_t left = bytes; left > 0; left -= std::min(left, piece.size()))
    deflateSome(piece.substr(0, std::min(left, piece.size())), Z_NO_FLUSH);
  deflateSome(std::string(1, '\0'), Z_FINISH);
  deflateEnd(&zip);
  return out;
}

struct PreferencesFile {
  const char* key;
  const char* figure;
  void (*write)(std::ofstream& out);
};

const PreferencesFile kFiles[] = {
    {"empty", "an empty file", [](std::ofstream&) {}},
    {"element-after-text", "108 bytes, an element after text",
     [](std::ofstream& out) {
       out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<PROPERTIES><VALUE name=\"k\"><a>x<b><c/></b></a></VALUE></PROPERTIES>\n";
     }},
    {"ampersands", "200 KB of '&' without ';'",
     [](std::ofstream& out) {
       out << kHeader << "<PROPERTIES>\r\n" << std::string(200000, '&') << "\r\n</PROPERTIES>\r\n";
     }},
    {"expands-to-1GiB", "1 MB compressed, 1 GiB decompressed",
     [](std::ofstream& out) { out << compressedOfOneValue(size_t(1) << 30); }},
    {"valid-200MB", "200 MB of valid XML",
     [](std::ofstream& out) {
       out << kHeader << "<PROPERTIES>\r\n  <VALUE name=\"notes\" val=\"";
       const std::string piece(1 << 20, 'v');
       for (int i = 0; i < 200; ++i) out << piece;
       out << "\"/>\r\n</PROPERTIES>\r\n";
     }},
    {"entity-600", "1 MB, an entity of 1 MB referenced 600 times",
     [](std::ofstream& out) { out << testsupport::entityReferencesXml(600); }},
    {"entity-2000", "1 MB, an entity of 1 MB referenced 2,000 times",
     [](std::ofstream& out) { out << testsupport::entityReferencesXml(2000); }},
};

// The files, made once in a folder of this run's own, removed at its end.
const std::string& filesFolder() {
  static const std::string folder = [] {
    std::string name = (fs::temp_directory_path() / "voq-start-up-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) std::abort();
    for (const PreferencesFile& file : kFiles) {
      std::ofstream out(name + "/" + file.key, std::ios::binary);
      file.write(out);
    }
    std::atexit([] { fs::remove_all(filesFolder()); });
    return name;
  }();
  return folder;
}

// ==== One start ====

// The environment of a start: its own home and temporary folder, nothing
// that points it elsewhere.
std::vector<std::string> environmentIn(const std::string& home) {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string text = *variable;
    const std::string name = text.substr(0, text.find('='));
    if (name != "HOME" && name != "TMPDIR" && name != "XDG_CONFIG_HOME" && name != "VOQ_SNAPSHOT" &&
        name != "VOQ_SIMULATE")
      variables.push_back(text);
  }
  variables.push_back("HOME=" + home);
  variables.push_back("TMPDIR=" + home + "/tmp");
  return variables;
}

// The process number written on a window (_NET_WM_PID), or 0.
unsigned long processOf(Display* display, Window window, Atom pidAtom) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  unsigned long pid = 0;
  if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr && count == 1 && format == 32)
    pid = *reinterpret_cast<unsigned long*>(data);
  if (data != nullptr) XFree(data);
  return pid;
}

// A window may be gone before its property is read.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

int limitSeconds() {
  const char* limit = std::getenv("VOQ_START_UP_LIMIT_S");
  return limit != nullptr && std::atoi(limit) > 0 ? std::atoi(limit) : 120;
}

struct Start {
  double seconds;  // negative: no window within the limit
  double peakMiB;  // the most memory the process held
};

// Starts the program with the file as its preferences; the seconds until
// a window of its process is mapped, or a negative number (with why) when
// none is within the limit.
Start startToWindow(const Program& program, const PreferencesFile& file, std::string& why) {
  const std::string home = filesFolder() + "/home";
  fs::remove_all(home);
  fs::create_directories(home + "/.config/Kestrova");
  fs::create_directories(home + "/tmp");
  fs::permissions(home + "/tmp", fs::perms::owner_all);
  // A second name of the file, which the program may set aside.
  const std::string settings = home + "/.config/Kestrova/" + program.name + ".settings";
  if (link((filesFolder() + "/" + file.key).c_str(), settings.c_str()) != 0) {
    why = "cannot place the preferences file";
    return {-1, 0};
  }

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    why = "no X display (run under scripts/with-display)";
    return {-1, 0};
  }
  XSetErrorHandler(ignoreXError);
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  const char* other = std::getenv(program.pathVariable);
  const std::string path = other != nullptr && *other ? other : program.path;
  std::vector<std::string> arguments{path, "--simulate"};
  std::vector<char*> argv, envp;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables = environmentIn(home);
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  // Its output would only disturb the figures.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto started = std::chrono::steady_clock::now();
  const auto deadline = started + std::chrono::seconds(limitSeconds());
  pid_t pid = 0;
  const bool spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  double seconds = -1;
  rusage usage{};
  why = spawned ? "no window within " + std::to_string(limitSeconds()) + " s" : "cannot start " + path;
  while (spawned && std::chrono::steady_clock::now() < deadline) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify &&
          processOf(display, event.xmap.window, pidAtom) == static_cast<unsigned long>(pid))
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    if (seconds >= 0) break;
    int status = 0;
    if (wait4(pid, &status, WNOHANG, &usage) == pid) {
      why = WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status)) + " before its window"
                                : "ended before its window";
      pid = 0;
      break;
    }
    pollfd wait{ConnectionNumber(display), POLLIN, 0};
    poll(&wait, 1, 5);
  }
  if (pid > 0) {
    kill(pid, SIGKILL);
    wait4(pid, nullptr, 0, &usage);
  }
  XCloseDisplay(display);
  fs::remove_all(home);
  // Kibibytes on Linux.
  return {seconds, static_cast<double>(usage.ru_maxrss) / 1024};
}

void startUp(benchmark::State& state, const Program& program, const PreferencesFile& file) {
  for (auto _ : state) {
    std::string why;
    const Start start = startToWindow(program, file, why);
    if (start.seconds < 0) {
      state.SkipWithError(why.c_str());
      break;
    }
    state.SetIterationTime(start.seconds);
    state.counters["peak_MiB"] = start.peakMiB;
  }
}

bool registerAll() {
  for (const Program& program : kPrograms) {
    for (const PreferencesFile& file : kFiles) {
      const std::string name = std::string("BM_StartToWindow/") + program.key + "/" + file.key;
      benchmark::RegisterBenchmark(name.c_str(), startUp, program, file)
          ->UseManualTime()
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
      if (std::string(file.key) != "empty")
        voq_bench::addRow({std::string(program.name) + " start to window, " + file.figure,
                           name,
                           std::string("BM_StartToWindow/") + program.key + "/empty",
                           0.0,
                           {voq_bench::Target::none, 0.0}});
    }
  }
  return true;
}

const bool registered = registerAll();

}  // namespace
