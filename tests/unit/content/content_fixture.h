// Shared set-up of the content tests: real zip archives built in the test, a served folder
// with the development server on loopback, and the content subsystem on a real Platform on
// the virtual clock (the screen document of the build, a fresh app storage), driven
// through a small stand-in for the controller's screen moves.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/content_root.h"
#include "content/content_subsystem.h"
#include "platform/base/shell_calls.h"
#include "platform/platform.h"
#include "support/dev_server.h"
#include "support/temp_dir.h"

namespace kh::test {

struct ZipItem {
  std::string name;      // a name ending in '/' becomes a folder entry
  std::string contents;  // a file's bytes, or a symbolic link's target
  bool symlink = false;
  bool store = false;  // stored instead of deflated
};

// Writes the entries in the given order with libzip (names exactly as given).
void writeZip(const std::filesystem::path& path, const std::vector<ZipItem>& entries);
// A zip with no entries at all (only the end-of-directory record).
void writeEmptyZip(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const std::string& bytes);
std::string readBytes(const std::filesystem::path& path);
// Every file and folder below root whose name marks an unfinished download or install
// (".staging-*", "*.zip.dl<n>", part files), relative to root, sorted.
std::vector<std::string> leftovers(const std::filesystem::path& root);

// The controller's moves as the content subsystem sees them.
class TestShell : public ShellCalls {
 public:
  explicit TestShell(Platform& p) : p_(p) {}
  void goToScreen(const std::string& label) override;
  // Jumps while the lesson's row is Present, as the controller does.
  void checkStatus(int lessonId, const std::string& label) override;
  const LessonStates* rows = nullptr;
  std::string currentLabel() const override { return p_.timeline.currentLabel(); }
  void applyBackRule(const std::string&) override {}
  void leaveMainMenu() override {}
  void home_Clicked() override {}
  std::vector<std::string> jumps;

 private:
  Platform& p_;
};

class ContentTest : public ::testing::Test {
 protected:
  ContentTest();
  ~ContentTest() override;

  // The served folder (content server paths below it).
  std::filesystem::path served(const std::string& rel = {}) const { return tmp / "served" / rel; }
  // Copies a file of the build's sample content into the served folder.
  void serveSample(const std::string& urlPath);
  // Starts the development server on served() (extra arguments: faults).
  void serve(std::vector<std::string> extraArgs = {});
  // Makes the platform and the content subsystem (after serve(), or with no server).
  void makeApp();
  // A path below app storage / the content root.
  std::filesystem::path storage(const std::string& rel = {}) const { return tmp / "storage" / rel; }
  std::filesystem::path contentRoot(const std::string& rel = {}) const {
    return tmp / "storage" / "norvik" / "zir04" / rel;
  }

  // Enters a screen the way the controller's jump does.
  void enter(const std::string& label);
  // Runs the loop until no transfer or install is in flight (bounded in real time).
  void settle();
  // Runs the loop in real time until pred holds (bounded); false if it never did.
  bool until(const std::function<bool()>& pred, int limitMs = 10000);
  // The control of this name on the display (nullptr: none).
  Control* control(const std::string& name) const;
  bool shown(const std::string& name) const;
  // Taps a control: its click handlers run.
  void tap(const std::string& name);
  int logCount(const std::string& text) const;
  // A lesson row after a failed download: Missing again, with the download failure message.
  void expectFailedRow(const std::string& lessonId);

  TempDir tmp{"kh-content"};
  std::unique_ptr<DevServer> server;
  std::unique_ptr<Platform> platform;
  std::unique_ptr<TestShell> shell;
  ContentRoot root{tmp.path() / "storage"};
  std::unique_ptr<ContentSubsystem> content;
};

}  // namespace kh::test
