// A temporary folder removed at the end of its scope.
#pragma once
#include <filesystem>
#include <string>

namespace kh::test {

class TempDir {
 public:
  explicit TempDir(const std::string& tag = "kh");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& rel) const { return path_ / rel; }

 private:
  std::filesystem::path path_;
};

}  // namespace kh::test
