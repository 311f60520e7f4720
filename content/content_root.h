// The content root and the start-up package paths below app storage: `baseDir`
// ("norvik/zir04/"), the folders `tashvigh` and `tizer` and their zip files. Set once at
// start-up; every downloaded file lies below the content root.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/field_source.h"

namespace kh {

class ContentRoot : public FieldSource {
 public:
  explicit ContentRoot(std::filesystem::path storage) : storage_(std::move(storage)) {}

  // Sets the five paths (relative to app storage).
  void set();
  bool isSet() const { return !baseDir_.empty(); }

  const std::string& baseDir() const { return baseDir_; }
  const std::string& tashvigh() const { return tashvigh_; }
  const std::string& tizer() const { return tizer_; }
  const std::string& tashvighZip() const { return tashvighZip_; }
  const std::string& tizerZip() const { return tizerZip_; }
  // A path relative to the content root, as a full path in app storage.
  std::filesystem::path resolve(const std::string& relativeToRoot) const;
  const std::filesystem::path& storage() const { return storage_; }

  std::optional<std::string> field(const std::string& name) const override;
  void fieldNames(std::vector<std::string>& out) const override;

 private:
  std::filesystem::path storage_;
  std::string baseDir_, tashvigh_, tizer_, tashvighZip_, tizerZip_;
};

}  // namespace kh
