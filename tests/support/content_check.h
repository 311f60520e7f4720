// Checks of app storage against the packages the studio built, for tests that end a run
// the hard way or after many faults: every lesson that is Present holds exactly what its
// package holds, and nothing of an unfinished download or install is left.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace kh::test {

// Unpacks a zip with the unzip tool (not our reader) into dir; false and why on failure.
bool unzipReference(const std::filesystem::path& zip, const std::filesystem::path& dir, std::string& why);

// The differences between two trees (files with their bytes, folders), one line each;
// empty when equal. Either side may be a single file.
std::vector<std::string> treeDifferences(const std::filesystem::path& expected, const std::filesystem::path& actual);

// For every lesson of the catalogue whose presence path exists under the content root of
// storage: the differences between what is installed and what its package on the served
// root holds. Empty when every Present lesson is whole. present (optional) gets their count.
std::vector<std::string> presentLessonProblems(const std::filesystem::path& storage,
                                               const std::filesystem::path& served, int* present = nullptr);

// The same for one start-up package ("tashvigh", "tizer"): its folder must exist and hold
// exactly what the package holds.
std::vector<std::string> startupPackageProblems(const std::filesystem::path& storage,
                                                const std::filesystem::path& served, const std::string& folder);

// What an unfinished download or install leaves, relative to storage: staging folders,
// download and part files, and zips under the content root.
std::vector<std::string> unfinishedFiles(const std::filesystem::path& storage);

}  // namespace kh::test
