// Shared set-up of the report card's tests on the screen: the report card on a real
// Platform on the virtual clock (the build's screen document, a fresh app storage with the
// shipped database), grades written through the store's own API, and the development
// server on loopback as the report server when a test starts one.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/shell_calls.h"
#include "platform/platform.h"
#include "report/report_card.h"
#include "store/score_store.h"
#include "support/dev_server.h"
#include "support/temp_dir.h"

namespace kh::test {

// The controller's moves as the report card sees them: jumps and leaving the main menu.
class ReportShell : public ShellCalls {
 public:
  explicit ReportShell(Platform& p) : p_(p) {}
  void goToScreen(const std::string& label) override;
  void checkStatus(int, const std::string&) override {}
  std::string currentLabel() const override { return p_.timeline.currentLabel(); }
  void applyBackRule(const std::string&) override {}
  void leaveMainMenu() override { ++menuLeft; }
  void home_Clicked() override {}
  std::vector<std::string> jumps;
  int menuLeft = 0;

 private:
  Platform& p_;
};

// The development server on loopback as the report receiver, and the reports it stored.
// Stores each (test id, score text) attempt: a text that names a grade through the store's
// own write, any other text as a damaged database would hold it.
void storeAttempts(ScoreStore& store, const std::vector<std::pair<std::string, std::string>>& attempts);

class ReportServerTest : public ::testing::Test {
 protected:
  // Starts the development server (extra arguments: faults, another certificate).
  void serve(std::vector<std::string> extraArgs = {});
  // The report server: reportServer when given, else the development server when serve()
  // ran first, else an address where nothing listens (the discard port).
  std::string reportServerAddress(const std::string& reportServer) const;
  // The bodies of the reports the receiver stored, in order.
  std::vector<std::string> storedReports() const;

  TempDir tmp{"kh-report"};
  std::unique_ptr<DevServer> server;
};

class ReportTest : public ReportServerTest {
 protected:
  // Makes the platform, the store (opened) and the report card on a fresh app storage (each
  // call a new one); the report server is the development server when serve() ran first,
  // else nothing listens.
  void makeApp(const std::string& reportServer = {});
  // Writes graded attempts in order through the store.
  void grade(const std::vector<std::pair<std::string, std::string>>& attempts);
  // Opens the card from the main menu and, the start-up packages being ready, enters it.
  void openCard();
  void enter(const std::string& label) { shell->goToScreen(label); }
  // The shown control of this name (nullptr: none).
  Control* control(const std::string& name) const;
  bool shown(const std::string& name) const;
  void tap(const std::string& name);
  // Runs the loop until no transfer is in flight (bounded in real time).
  void settle();
  int logCount(const std::string& text) const;
  std::string field(const std::string& name) const { return card->field(name).value_or("<none>"); }

  std::unique_ptr<Platform> platform;
  std::unique_ptr<ReportShell> shell;
  std::unique_ptr<ScoreStore> store;
  bool contentReady = true;
  std::unique_ptr<ReportCard> card;

 private:
  int apps_ = 0;
};

}  // namespace kh::test
