/*
 * Makes symbolic links to a settings file in several shapes, and checks after a save that the link
 * still holds the same text and that the content is in the file at its end. linkShapes() hands out
 * the shapes as a table; a shape's function returns a LinkedFile with the link's path, the link's
 * text and the file it leads to. The caller saves through that path and gives the same LinkedFile
 * to expectSavedThroughLink(), which compares the disk with it. A default LinkedFile means that
 * the shape could not be built.
 */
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
  // An error here is not looked at: without the folder symlink() fails too, and that is what the
  // caller gets. symlink() also fails when something is already at `at`; it replaces nothing.
  fs::create_directories(fs::path(at).parent_path(), error);
  return symlink(text.c_str(), at.c_str()) == 0;
}

bool file(const std::string& at, const std::string& content) {
  std::error_code error;
  fs::create_directories(fs::path(at).parent_path(), error);
  return writeFile(at, content);
}

// How a link at `at` names `target` relatively.
std::string relativeTo(const std::string& at, const std::string& target) {
  std::error_code error;
  fs::create_directories(fs::path(at).parent_path(), error);
  // With `at` /s/home/x and `target` /s/dotfiles/x.settings this gives "../dotfiles/x.settings".
  return fs::relative(target, fs::path(at).parent_path(), error).string();
}

LinkedFile made(bool ok, LinkedFile linked) { return ok ? linked : LinkedFile{}; }

LinkedFile absoluteLink(const std::string& at, const std::string& folder, const std::string& content) {
  const std::string target = folder + "/dotfiles/x.settings";
  // The link is made only once the file is written. Its text is the absolute path itself, hence
  // `target` twice.
  return made(file(target, content) && link(at, target), {at, target, target});
}

LinkedFile relativeLink(const std::string& at, const std::string& folder, const std::string& content) {
  const std::string target = folder + "/dotfiles/x.settings";
  const bool there = file(target, content);
  const std::string text = relativeTo(at, target);
  return made(there && link(at, text), {at, text, target});
}

LinkedFile chainOfLinks(const std::string& at, const std::string& folder, const std::string& content) {
  const std::string target = folder + "/store/kept.settings", middle = folder + "/dotfiles/x.settings";
  // A relative link is read from the folder it lies in: from dotfiles/, "../store/kept.settings"
  // is store/kept.settings.
  const bool there = file(target, content) && link(middle, "../store/kept.settings");
  const std::string text = relativeTo(at, middle);
  return made(there && link(at, text), {at, text, target});
}

// The link's folder is itself a link to real/config: the ".." of the link
// leads to real/, as the system reads it, not up from where the link's
// path says.
LinkedFile linkInALinkedFolder(const std::string& at, const std::string& folder, const std::string& content) {
  const std::string target = folder + "/real/dotfiles/x.settings";
  const std::string name = fs::path(at).filename();
  // The order matters: making the first link also makes real/config, to which the second link then
  // leads. The folder of `at` must not be there yet, or the second symlink() fails.
  return made(file(target, content) && link(folder + "/real/config/" + name, "../dotfiles/x.settings") &&
                  link(fs::path(at).parent_path(), folder + "/real/config"),
              {at, "../dotfiles/x.settings", target});
}

LinkedFile linkToAFileNotThereYet(const std::string& at, const std::string& folder, const std::string&) {
  std::error_code error;
  // Only the folder is made, so the link leads nowhere until a save creates the file.
  fs::create_directories(folder + "/dotfiles", error);
  const std::string target = folder + "/dotfiles/x.settings";
  const std::string text = relativeTo(at, target);
  return made(link(at, text), {at, text, target});
}

std::string linkText(const std::string& path) {
  char text[PATH_MAX];
  const ssize_t length = readlink(path.c_str(), text, sizeof text);
  // readlink() ends the text with no zero byte, so the length has to be given. A plain file put in
  // the link's place gives -1 and so an empty text, which differs from the one expected.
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
  // The flag tells whether the file at the link's end exists before the save.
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
  // With prefixOnly more may follow the content: "abc" matches a saved "abcdef". A file shorter
  // than the content still fails, since substr() then gives only what there is.
  EXPECT_EQ(prefixOnly ? saved.substr(0, content.size()) : saved, content) << linked.target;
  const fs::path path(linked.path), target(linked.target);
  // Finds temporary files that a save left behind. Both folders must therefore hold nothing else
  // from the start.
  EXPECT_EQ(othersIn(path.parent_path(), path.filename()), std::vector<std::string>{})
      << "left beside the link";
  EXPECT_EQ(othersIn(target.parent_path(), target.filename()), std::vector<std::string>{})
      << "left beside the file";
}

}  // namespace testsupport
