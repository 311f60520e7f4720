// The movie command (its two forms are in the table of commands.cpp).
// movie compile: compiles a JSON movie source; pictures and sounds it names are
// files relative to the source's folder (no absolute paths, no "..").
// movie info: one line per movie file (frames, rate, stage, pictures, sounds, tap
// areas, evaluate calls), or why it does not load; exits 1 if any does not.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/files.h"
#include "platform/movie/movie_parser.h"
#include "tools/studio/commands.h"
#include "tools/studio/movie_compiler.h"

namespace kh::studio {

namespace {

namespace fs = std::filesystem;

bool safeRelative(const std::string& name) {
  fs::path p(name);
  if (name.empty() || p.is_absolute() || name.find('\\') != std::string::npos) return false;
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}

int compile(const std::string& src, const std::string& out) {
  std::string error;
  auto text = files::readAll(src, error);
  if (!text) {
    std::fprintf(stderr, "movie compile: %s\n", error.c_str());
    return 1;
  }
  auto source = nlohmann::json::parse(*text, nullptr, false);
  if (source.is_discarded()) {
    std::fprintf(stderr, "movie compile: %s is not JSON\n", src.c_str());
    return 1;
  }
  const fs::path base = fs::path(src).parent_path();
  MovieAssetReader read = [&base](const std::string& name, std::string& bytes, std::string& why) {
    if (!safeRelative(name)) {
      why = "asset names are relative paths inside the source's folder: " + name;
      return false;
    }
    auto data = files::readAll(base / name, why);
    if (!data) return false;
    bytes = std::move(*data);
    return true;
  };
  std::string bytes;
  if (!compileMovieFile(source, read, bytes, error)) {
    std::fprintf(stderr, "movie compile: %s: %s\n", src.c_str(), error.c_str());
    return 1;
  }
  if (!files::writeAtomic(out, bytes, error)) {
    std::fprintf(stderr, "movie compile: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

int info(int argc, char** argv) {
  int rc = 0;
  for (int i = 0; i < argc; ++i) {
    std::string error;
    auto bytes = files::readAll(argv[i], error);
    std::shared_ptr<const MovieData> m = bytes ? parseMovie(*bytes, error) : nullptr;
    if (!m) {
      std::printf("%s: does not load: %s\n", argv[i], error.c_str());
      rc = 1;
      continue;
    }
    std::printf("%s: frames %d, fps %d, stage %dx%d, pictures %zu, sounds %zu, areas %zu, evaluate %d\n", argv[i],
                m->frameCount, m->fps, m->width, m->height, m->pictures.size(), m->sounds.size(), m->areas.size(),
                m->evaluateCalls());
  }
  return rc;
}

}  // namespace

int runMovieCommand(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "compile") == 0) return compile(argv[2], argv[3]);
  if (argc >= 3 && std::strcmp(argv[1], "info") == 0) return info(argc - 2, argv + 2);
  return commandUsage(argv[0]);
}

}  // namespace kh::studio
