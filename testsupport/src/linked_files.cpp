#include "testsupport/linked_files.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <filesystem>

#include "testsupport/scratch.h"

namespace testsupport {

namespace {

namespace fs = std::filesystem;

// A link at `at` holding `text`, and the folders it lies in.
bool link(const std::string& at, const std::string& text) {
  std::error_code error;
  fs::create_directories(fs::path(at).parent_path(), error);
  return symlink(text.c_str(), at.c_str()) == 0;
}

bool file(const std::string& at, const std::string& content) {
  std::error_code error;
  fs::create_directories(fs::path(at).parent_path(), error);
  return writeFile(at, content);
}

LinkedFile made(bool ok, LinkedFile linked) { return ok ? linked : LinkedFile{}; }

LinkedFile absoluteLink(const std::string& folder, const std::string& content) {
  const std::string target = folder + "/dotfiles/x.settings";
  return made(file(target, content) && link(folder + "/config/x.settings", target),
              {folder + "/config/x.settings", target, target});
}

LinkedFile relativeLink(const std::string& folder, const std::string& content) {
  const std::string target = folder + "/dotfiles/x.settings";
  return made(file(target, content) && link(folder + "/config/x.settings", "../dotfiles/x.settings"),
              {folder + "/config/x.settings", "../dotfiles/x.settings", target});
}

LinkedFile chainOfLinks(const std::string& folder, const std::string& content) {
  const std::string target = folder + "/store/kept.settings";
  return made(file(target, content) && link(folder + "/dotfiles/x.settings", "../store/kept.settings") &&
                  link(folder + "/config/x.settings", "../dotfiles/x.settings"),
              {folder + "/config/x.settings", "../dotfiles/x.settings", target});
}

// home/.config is itself a link to real/config: the ".." of a link in it
// leads to real/, as the system reads it, not back to home/.
LinkedFile linkInALinkedFolder(const std::string& folder, const std::string& content) {
  const std::string target = folder + "/real/dotfiles/x.settings";
  return made(file(target, content) && link(folder + "/real/config/x.settings", "../dotfiles/x.settings") &&
                  link(folder + "/home/.config", "../real/config"),
              {folder + "/home/.config/x.settings", "../dotfiles/x.settings", target});
}

LinkedFile linkToAFileNotThereYet(const std::string& folder, const std::string&) {
  std::error_code error;
  fs::create_directories(folder + "/dotfiles", error);
  const std::string target = folder + "/dotfiles/x.settings";
  return made(link(folder + "/config/x.settings", "../dotfiles/x.settings"),
              {folder + "/config/x.settings", "../dotfiles/x.settings", target});
}

std::string linkText(const std::string& path) {
  char text[PATH_MAX];
  const ssize_t length = readlink(path.c_str(), text, sizeof text);
  return length < 0 ? std::string() : std::string(text, static_cast<size_t>(length));
}

// Names in the folder other than the one expected there.
std::vector<std::string> othersIn(const std::string& folder, const std::string& expected) {
  std::vector<std::string> others;
  for (const std::string& name : folderEntries(folder))
    if (name != expected) others.push_back(name);
  return others;
}

}  // namespace

const std::vector<LinkShape>& linkShapes() {
  static const std::vector<LinkShape> shapes = {
      {"AbsoluteLink", absoluteLink, true},
      {"RelativeLink", relativeLink, true},
      {"ChainOfLinks", chainOfLinks, true},
      {"LinkInALinkedFolder", linkInALinkedFolder, true},
      {"LinkToAFileNotThereYet", linkToAFileNotThereYet, false},
  };
  return shapes;
}

void expectSavedThroughLink(const LinkedFile& linked, const std::string& content, bool prefixOnly) {
  EXPECT_EQ(linkText(linked.path), linked.linkText) << linked.path << " is no longer the link";
  const std::string saved = readFile(linked.target);
  EXPECT_EQ(prefixOnly ? saved.substr(0, content.size()) : saved, content) << linked.target;
  const fs::path path(linked.path), target(linked.target);
  EXPECT_EQ(othersIn(path.parent_path(), path.filename()), std::vector<std::string>{})
      << "left beside the link";
  EXPECT_EQ(othersIn(target.parent_path(), target.filename()), std::vector<std::string>{})
      << "left beside the file";
}

}  // namespace testsupport
