// From launch to the main menu: storage access, the banner refresh, the shared objects,
// the loading percentage and the intro positions.
#include <cstdio>
#include <ctime>

#include "app/app_shell.h"
#include "store/date_text.h"

namespace kh {

namespace {
constexpr const char* kBannerPath = "/panel/storage/pictures/banners/";

// Percent-encodes everything but unreserved characters, so a stored name can only ever
// name one file below the banner folder.
std::string urlEncode(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}
}  // namespace

std::string AppShell::bannerUrl(const std::string& name) const {
  return p_.settings.panel_server + kBannerPath + urlEncode(name);
}

void AppShell::setupPosition1() {
  fileCreated = true;
  if (p_.system->storagePermissionStatus() == "granted") {
    bannerStep();
  } else {
    // The result always arrives as a later event, after this set-up has stopped.
    p_.system->requestStoragePermission([this](const std::string& status) { onPerm(status); });
  }
  p_.timeline.stop();
}

void AppShell::onPerm(const std::string& status) {
  if (status == "granted") bannerStep();
  else exitApp();
}

void AppShell::bannerStep() {
  fetchBanner();
  downloadBanner(bannerUrl(store_.banner()));
}

void AppShell::downloadBanner(const std::string& url) {
  // The probe targets the content server, although the banner comes from the panel server.
  bannerProbe_ = p_.net.probe(p_.settings.content_server + "/", [this, url](bool reachable) {
    bannerProbe_.reset();
    if (!reachable) {
      p_.timeline.play();
      return;
    }
    // The stream lands in a part file renamed over imageFile only when it is complete, so
    // a failed fetch leaves the stored copy as it was.
    StreamCallbacks cb;
    cb.onComplete = [this](const std::string&) {
      bannerDownload_.reset();
      p_.log.trace("The file is written.");
      p_.timeline.play();
    };
    cb.onFailure = [this](const std::string& error) {
      bannerDownload_.reset();
      p_.timeline.play();
      p_.log.trace("LOG ERROR: " + error);
    };
    // Only a file that decodes as a picture replaces the stored banner.
    GetOptions options;
    options.verify = [](const std::string& part, std::string& why) { return decodePicture(part, why) != nullptr; };
    bannerDownload_ = p_.net.get(url, store_.imageFile().string(), std::move(cb), std::move(options));
  });
}

void AppShell::setupPosition2() {
  index = 0;
  fillLessonIds();
  baseDir = "norvik/zir04/";
  tashvigh = baseDir + "tashvigh";
  tizer = baseDir + "tizer";
  tashvighZip = baseDir + "tashvigh.zip";
  tizerZip = baseDir + "tizer.zip";

  bgLoader = std::make_shared<PictureLoader>(p_.loop);
  auto stored = store_.imageFile();
  // A stored copy that exists is preferred to the shipped picture, whether or not it loads.
  const bool haveStored = files::exists(stored);
  auto picture = haveStored ? stored : p_.paths.appDir / "banner" / "default.jpg";
  // Which copy is shown, for the log and for tests: "storage:" or "appdir:" and the path.
  bannerSource = haveStored ? "storage:banner/" + store_.banner() : "appdir:banner/default.jpg";
  bgLoader->load(picture, [this](std::shared_ptr<const Image> img, const std::string& error) {
    onCompleteHandler(std::move(img), error);
  });
  loader_txt = p_.stage.root().childShared("loader_txt");
  loadprogress = p_.stage.root().childShared("loadprogress");

  mydate = formatLocalDateText(std::chrono::system_clock::now());
  mydateSet = true;
  store_.setDate(mydate);
  p_.log.trace(mydate);

  p_.stage.frameListeners.add("loading", [this] { loading(); });
  initdb();
  timedone = 0;
  myresult.clear();
  myTimer = p_.loop.makeTimer(1000, [this] { timerListener(); });
  loadert = Control::make("loadert", ControlKind::Movie);
  tashvighbytes.clear();
  p_.stage.keyListeners.add("onKey", [this](KeyEvent& e) { onKey(e); });
  loader = Control::make("loader", ControlKind::Movie);
  moviebytes.clear();
  p_.timeline.stop();
}

void AppShell::onCompleteHandler(std::shared_ptr<const Image> picture, const std::string& error) {
  if (!picture) {
    // No banner; the percentage and the progress animation keep their stacking.
    p_.log.trace("LOG ERROR: banner picture: " + error);
    return;
  }
  background = Control::make("background", ControlKind::Picture);
  background->image = picture;
  background->interactive = false;
  background->x = 0;
  background->y = 0;
  background->width = picture->width;
  background->height = picture->height;
  p_.stage.putOnTop(background);
  if (loader_txt) p_.stage.putOnTop(loader_txt);
  if (loadprogress) p_.stage.putOnTop(loadprogress);
}

void AppShell::loading() {
  // The app's content is installed with it, so everything is loaded from the first frame.
  const long long total = 1, loaded = 1;
  if (loader_txt) loader_txt->text = std::to_string(loaded * 100 / total) + "%";
  if (loaded == total) {
    p_.timeline.play();
    p_.stage.frameListeners.remove("loading");
  }
}

void AppShell::removeBgLoader() {
  if (bgLoader) bgLoader->unload();
  for (auto* c : {background.get(), loader_txt.get(), loadprogress.get()})
    if (c) p_.stage.removeFromDisplay(c);
}

void AppShell::exitApp() { p_.system->exitApp(); }

void AppShell::timerListener() { ++timedone; }

}  // namespace kh
