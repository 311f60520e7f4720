/*
 * Builds the archives, the served folder and the running app that the content tests work on. A
 * test first fills the served folder and may start the server, then makes the app, which takes its
 * addresses from that server. From there it enters screens through the shell, which moves the
 * platform's timeline, and taps controls on the stage. Transfers advance only while the test runs
 * the loop, and results are read back from controls, the log and the disk.
 */
#include "content_fixture.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>

#include "content/content_texts.h"
#include "content/download_files.h"
#include "platform/archive/zip_install.h"

namespace kh::test {

namespace fs = std::filesystem;

void writeZip(const fs::path& path, const std::vector<ZipItem>& entries) {
  fs::create_directories(path.parent_path());
  int code = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(za, nullptr) << "zip_open failed with code " << code;
  for (const auto& e : entries) {
    zip_int64_t index = -1;
    if (!e.symlink && !e.name.empty() && e.name.back() == '/') {
      index = zip_dir_add(za, e.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      // The final 0 leaves the buffer with the caller, and libzip reads it only in zip_close, so
      // entries must stay alive and unchanged until then.
      zip_source_t* src = zip_source_buffer(za, e.contents.data(), e.contents.size(), 0);
      if (src) index = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
      // A successful zip_file_add takes over the source; only after a failed one is it still ours
      // to free.
      if (index < 0 && src) zip_source_free(src);
      if (index >= 0) {
        const auto i = static_cast<zip_uint64_t>(index);
        zip_set_file_compression(za, i, e.store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 6);
        // The Unix mode sits in the upper 16 bits of the attributes, and the link type there is
        // what marks the entry as a symbolic link.
        if (e.symlink) zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
      }
    }
    if (index < 0) {
      ADD_FAILURE() << "cannot add " << e.name << ": " << zip_strerror(za);
      zip_discard(za);
      return;
    }
  }
  // The archive is written here. When that fails the handle stays open and has to be discarded.
  if (zip_close(za) != 0) {
    ADD_FAILURE() << "zip_close failed: " << zip_strerror(za);
    zip_discard(za);
  }
}

// Four signature bytes and 18 zeros make the 22-byte end record with all counts at zero. It is
// written by hand because zip_close leaves no file for an archive without entries.
void writeEmptyZip(const fs::path& path) {
  std::string eocd = "PK\x05\x06";
  eocd.append(18, '\0');
  writeBytes(path, eocd);
}

void writeBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A missing root gives an empty list, and an error on the way ends the walk with what was found so
// far.
std::vector<std::string> leftovers(const fs::path& root) {
  std::vector<std::string> out;
  std::error_code ec;
  if (!fs::exists(root, ec)) return out;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(kStagingPrefix, 0) == 0 || isDownloadFileName(name) || name.find(".part") != std::string::npos)
      out.push_back(fs::relative(it->path(), root).string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

void TestShell::goToScreen(const std::string& label) {
  jumps.push_back(label);
  p_.timeline.gotoAndStop(label);
}

// Without rows, as before makeApp has set them, no jump happens.
void TestShell::checkStatus(int lessonId, const std::string& label) {
  if (rows && rows->opens(lessonId)) goToScreen(label);
}

ContentTest::ContentTest() { fs::create_directories(served()); }

// The content subsystem refers to the shell and the platform, and the shell to the platform, so
// they go in that order.
ContentTest::~ContentTest() {
  content.reset();
  shell.reset();
  platform.reset();
}

void ContentTest::serveSample(const std::string& urlPath) {
  const fs::path from = fs::path(KAHKESHAN_SAMPLE_CONTENT) / urlPath.substr(1);
  const fs::path to = served(urlPath.substr(1));
  fs::create_directories(to.parent_path());
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

void ContentTest::serve(std::vector<std::string> extraArgs) {
  DevServer::Options o;
  o.root = served();
  o.extraArgs = std::move(extraArgs);
  o.reportsFile = (tmp / "reports.sqlite").string();
  o.logFile = (tmp / "server.log").string();
  server = std::make_unique<DevServer>(o);
  ASSERT_TRUE(server->started()) << server->error();
}

// A server must be started before this call, since its address is copied into the settings here.
// The platform comes first because the shell and the content subsystem keep references to it, and
// setups are bound before any screen is entered.
void ContentTest::makeApp() {
  AppPaths paths{KAHKESHAN_APPDIR, storage()};
  fs::create_directories(storage());
  std::string error;
  auto doc = Platform::loadDocument(paths, error);
  ASSERT_TRUE(doc) << error;
  Settings s = Settings::defaults();
  // With no server every address refuses: the discard port has no listener.
  s.content_server = s.panel_server = s.report_server = server ? server->baseUrl() : "https://127.0.0.1:9";
  s.ca_file = std::string(KAHKESHAN_CERT_DIR) + "/ca.pem";
  platform = std::make_unique<Platform>(s, paths, std::move(*doc), PlatformOptions(ClockKind::Virtual));
  shell = std::make_unique<TestShell>(*platform);
  root.set();
  content = std::make_unique<ContentSubsystem>(platform->loop, platform->worker, platform->net, platform->log,
                                               platform->settings, platform->stage, platform->binder, *shell, root);
  shell->rows = &content->rows();
  platform->handlers.add("back_Clicked", [] {});
  content->registerHandlers(platform->handlers);
  content->bindSetups(platform->timeline);
}

void ContentTest::enter(const std::string& label) { shell->goToScreen(label); }

void ContentTest::settle() { ASSERT_TRUE(platform->loop.settle(30000)) << "still busy"; }

// The condition is tested before the deadline, so it gets one try even with a limit of 0. The
// result of settle is ignored, as work may well be in flight still.
bool ContentTest::until(const std::function<bool()>& pred, int limitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    if (pred()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    platform->loop.settle(10);
  }
}

Control* ContentTest::control(const std::string& name) const { return platform->stage.root().find(name); }

// A control that does not exist also counts as not shown; use control() to tell the two apart.
bool ContentTest::shown(const std::string& name) const {
  Control* c = control(name);
  return c && c->shownUnder(&platform->stage.root());
}

void ContentTest::tap(const std::string& name) {
  Control* c = control(name);
  ASSERT_NE(c, nullptr) << name;
  platform->stage.clickOn(*c);
  platform->loop.drain();
}

void ContentTest::expectFailedRow(const std::string& lessonId) {
  ASSERT_TRUE(shown("msg_box"));
  EXPECT_EQ(control("msg_txt")->text, downloadFailedText());
  EXPECT_TRUE(shown("dl_" + lessonId));
  EXPECT_FALSE(shown("prog_" + lessonId));
}

int ContentTest::logCount(const std::string& text) const { return static_cast<int>(platform->log.count(text)); }

}  // namespace kh::test
