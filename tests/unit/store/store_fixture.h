// A score store on a real working copy in a temporary app-storage folder, with the
// shipped database of the build as its application directory.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/debug_log.h"
#include "store/score_store.h"
#include "support/temp_dir.h"

namespace kh::test {

using Rows = std::vector<std::vector<std::optional<std::string>>>;

// Runs one statement on a file through its own connection; values bound as parameters.
Rows queryFile(const std::filesystem::path& db, const std::string& sqlText,
               const std::vector<std::string>& params = {});
void execFile(const std::filesystem::path& db, const std::string& sqlText, const std::vector<std::string>& params = {});

std::string readBytes(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, const std::string& bytes);

// Runs kahkeshan-studio with these arguments (no shell involved); returns the exit code.
int runStudio(const std::vector<std::string>& args);

class StoreTest : public ::testing::Test {
 protected:
  StoreTest();

  std::filesystem::path appDir() const { return KAHKESHAN_APPDIR; }
  std::filesystem::path working() const { return tmp_.path() / "storage/db/mirel.idf"; }
  // Puts a working copy in place from the shipped file before the store first opens it.
  void placeWorkingCopy();
  Rows query(const std::string& sqlText, const std::vector<std::string>& params = {}) const {
    return queryFile(working(), sqlText, params);
  }
  void exec(const std::string& sqlText, const std::vector<std::string>& params = {}) const {
    execFile(working(), sqlText, params);
  }
  // Log lines that begin with this text.
  int logCount(const std::string& line) const;
  std::string slotOr(const std::string& name, const std::string& unset = "<unset>") const;

  TempDir tmp_{"kh-store"};
  std::filesystem::path storage_;
  DebugLog log_;
  std::unique_ptr<ScoreStore> store_;
};

}  // namespace kh::test
