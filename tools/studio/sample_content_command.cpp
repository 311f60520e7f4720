// The sample-content command (its arguments are in the table of commands.cpp): the tree
// the development server serves: the two start-up packages, every lesson package of the
// catalogue at its server path, banner pictures and the four link pages. Every movie is a real movie made by the movie
// compiler from a sample source (tools/studio/sample_movies.h): each lesson item's own,
// the nineteen rewards and the opening titles.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "build_settings.h"
#include "catalogue/catalogue.h"
#include "tools/studio/commands.h"
#include "tools/studio/sample_movies.h"
#include "tools/studio/studio_cli_options.h"
#include "tools/studio/studio_lesson_movies.h"
#include "tools/studio/studio_link_pages.h"
#include "tools/studio/studio_picture.h"
#include "tools/studio/studio_zip_writer.h"
#include "tools/studio/whole_number.h"

namespace kh::studio {

namespace {

namespace fs = std::filesystem;

// Entries of a package holding one folder of movies: the folder, then its files by name.
bool folderPackage(const std::string& folder, std::vector<std::string> names, const std::string& movieExt,
                   SampleMovie (*make)(const std::string&), std::vector<ZipWriteEntry>& entries, std::string& error) {
  std::sort(names.begin(), names.end());
  entries = {{folder + "/", {}}};
  for (const auto& n : names) {
    std::string bytes;
    if (!buildSampleMovie(make(n), bytes, error)) {
      error = n + ": " + error;
      return false;
    }
    entries.push_back({folder + "/" + n + movieExt, std::move(bytes)});
  }
  return true;
}

// A reward by its name, t1 .. t19 (the names made in build below).
SampleMovie rewardByName(const std::string& name) {
  return rewardMovie(wholeNumber(std::string_view(name).substr(1)).value_or(1));
}
SampleMovie tizerByName(const std::string&) { return tizerMovie(); }

bool lessonPackage(const kh::Lesson& lesson, const std::string& movieExt, std::vector<ZipWriteEntry>& entries,
                   std::string& error) {
  const auto movies = lessonMovieNames(lesson);
  if (lesson.kind == kh::LessonKind::LessonFolder || lesson.kind == kh::LessonKind::NamedQoran)
    return folderPackage(lesson.lessonFolderName(), movies, movieExt, itemMovie, entries, error);
  std::string bytes;
  if (!buildSampleMovie(itemMovie(lesson.movieName()), bytes, error)) {
    error = lesson.movieName() + ": " + error;
    return false;
  }
  entries = {{lesson.movieName() + movieExt, std::move(bytes)}};
  return true;
}

bool validMovieExt(const std::string& ext) {
  if (ext.empty()) return true;
  if (ext.size() < 2 || ext.size() > 16 || ext[0] != '.') return false;
  return std::all_of(ext.begin() + 1, ext.end(), [](unsigned char ch) { return std::isalnum(ch) || ch == '_'; });
}

bool build(const fs::path& out, const std::string& movieExt, std::string& error) {
  const fs::path packages = out / "korvane" / "zir04";

  std::vector<std::string> rewards;
  for (int n = 1; n <= 19; ++n) rewards.push_back("t" + std::to_string(n));
  std::vector<ZipWriteEntry> entries;
  if (!folderPackage("tashvigh", rewards, movieExt, rewardByName, entries, error) ||
      !writeZipFile(packages / "tashvigh.zip", entries, error))
    return false;
  if (!folderPackage("tizer", {"tizer"}, movieExt, tizerByName, entries, error)) return false;
  entries.push_back({"tizer/about.txt", "Opening titles of the app.\n"});
  if (!writeZipFile(packages / "tizer.zip", entries, error)) return false;

  for (const auto& lesson : kh::lessons())
    if (!lessonPackage(lesson, movieExt, entries, error) ||
        !writeZipFile(packages / lesson.zipPath(movieExt), entries, error))
      return false;

  const fs::path banners = out / "panel" / "storage" / "pictures" / "banners";
  const PictureRequest pictures[] = {
      {(banners / "default.jpg").string(), 1024, 768, "خوش آمدی!", 0},
      {(banners / "spring.jpg").string(), 1024, 768, "بهار آمد", 1},
      {(banners / "night.jpg").string(), 1024, 768, "شب بخیر", 3},
  };
  for (const auto& p : pictures)
    if (!makePicture(p, error)) return false;

  return writeLinkPages(out / "panel", error);
}

}  // namespace

int runSampleContentCommand(int argc, char** argv) {
  auto opts = CliOptions::parse(argc, argv);
  if (!opts) return 2;
  const std::string movieExt = opts->get("movie-ext", KAHKESHAN_DEFAULT_MOVIE_EXT);
  if (!validMovieExt(movieExt)) {
    std::fprintf(stderr, "sample-content: movie extension must be '.' and letters or digits: %s\n", movieExt.c_str());
    return 2;
  }
  std::string error;
  if (!build(opts->get("out"), movieExt, error)) {
    std::fprintf(stderr, "sample-content: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace kh::studio
