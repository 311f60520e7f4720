// From launch to the main menu: storage access, the banner refresh, the banner picture
// and the loading percentage over the intro positions.
#include "app/startup.h"

#include <cctype>
#include <cstdio>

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

Startup::~Startup() {
  if (bannerProbe_) bannerProbe_->cancel();
  if (bannerDownload_) bannerDownload_->cancel();
}

std::string Startup::bannerUrl(const std::string& name) const {
  return p_.settings.panel_server + kBannerPath + urlEncode(name);
}

void Startup::setupPosition1() {
  fileCreated_ = true;
  if (p_.system->storagePermissionStatus() == "granted") {
    bannerStep();
  } else {
    // The result always arrives as a later event, after this set-up has stopped.
    p_.system->requestStoragePermission([this](const std::string& status) { onPerm(status); });
  }
  p_.timeline.stop();
}

void Startup::onPerm(const std::string& status) {
  if (status == "granted") bannerStep();
  else p_.system->exitApp();
}

void Startup::bannerStep() {
  store_.fetchBanner();
  downloadBanner(bannerUrl(store_.banner()));
}

void Startup::downloadBanner(const std::string& url) {
  // The probe targets the content server, although the banner comes from the panel server.
  bannerProbe_ = p_.net.probe(p_.settings.content_server + "/", [this, url](bool reachable) {
    bannerProbe_.reset();
    if (!reachable) {
      p_.timeline.play();
      return;
    }
    // The stream lands in a part file renamed over imageFile only when it is complete, so
    // a failed fetch leaves the stored copy as it was.
    // The check decodes the picture on the worker; position 2 shows that decoding rather
    // than decoding the file it was written to again on the event thread.
    auto checked = std::make_shared<std::shared_ptr<const Image>>();
    StreamCallbacks cb;
    cb.onComplete = [this, checked](const std::string&) {
      bannerDownload_.reset();
      fetchedPicture_ = *checked;
      p_.log.trace("The file is written.");
      p_.timeline.play();
    };
    cb.onFailure = [this](const std::string& error) {
      bannerDownload_.reset();
      p_.timeline.play();
      p_.log.trace("LOG ERROR: " + error);
    };
    // Only a file that decodes as a picture replaces the stored banner. It is a copy that
    // may be lost, so it is not flushed to the device: a copy cut short by a power cut does
    // not decode (a JPEG lacks its end marker, a PNG fails its checksums) and is not shown,
    // and the next start fetches it again.
    GetOptions options;
    options.verify = [checked](const std::string& part, std::string& why) {
      *checked = decodePicture(part, why);
      return *checked != nullptr;
    };
    options.durable = false;
    bannerDownload_ = p_.net.get(url, store_.imageFile().string(), std::move(cb), std::move(options));
  });
}

void Startup::loadBanner() {
  bgLoader_ = std::make_shared<PictureLoader>(p_.loop);
  auto stored = store_.imageFile();
  // A stored copy that exists is preferred to the shipped picture, whether or not it loads.
  const bool haveStored = files::exists(stored);
  auto picture = haveStored ? stored : p_.paths.appDir / "banner" / "default.jpg";
  bannerSource_ = haveStored ? "storage:banner/" + store_.banner() : "appdir:banner/default.jpg";
  auto done = [this](std::shared_ptr<const Image> img, const std::string& error) {
    onCompleteHandler(std::move(img), error);
  };
  if (haveStored && fetchedPicture_) bgLoader_->show(std::move(fetchedPicture_), std::move(done));
  else bgLoader_->load(picture, std::move(done));
  loader_txt_ = p_.stage.root().childShared("loader_txt");
  loadprogress_ = p_.stage.root().childShared("loadprogress");
}

void Startup::onCompleteHandler(std::shared_ptr<const Image> picture, const std::string& error) {
  if (!picture) {
    // No banner; the percentage and the progress animation keep their stacking.
    p_.log.trace("LOG ERROR: banner picture: " + error);
    return;
  }
  background_ = Control::make("background", ControlKind::Picture);
  background_->image = picture;
  background_->interactive = false;
  background_->x = 0;
  background_->y = 0;
  background_->width = picture->width;
  background_->height = picture->height;
  p_.stage.putOnTop(background_);
  if (loader_txt_) p_.stage.putOnTop(loader_txt_);
  if (loadprogress_) p_.stage.putOnTop(loadprogress_);
}

void Startup::attachLoading() {
  p_.stage.frameListeners.add("loading", [this] { loading(); });
}

void Startup::loading() {
  // The app's content is installed with it, so everything is loaded from the first frame.
  const long long total = 1, loaded = 1;
  if (loader_txt_) loader_txt_->text = std::to_string(loaded * 100 / total) + "%";
  if (loaded == total) {
    p_.timeline.play();
    p_.stage.frameListeners.remove("loading");
  }
}

void Startup::removeBgLoader() {
  if (bgLoader_) bgLoader_->unload();
  for (auto* c : {background_.get(), loader_txt_.get(), loadprogress_.get()})
    if (c) p_.stage.removeFromDisplay(c);
}

void Startup::registerHandlers(HandlerRegistry& h) {
  h.add("removeBgLoader", [this] { removeBgLoader(); });
  h.add("loading", [this] { loading(); });
}

std::optional<std::string> Startup::field(const std::string& name) const {
  if (name == "bannerSource") return bannerSource_;
  return std::nullopt;
}

void Startup::fieldNames(std::vector<std::string>& out) const { out.emplace_back("bannerSource"); }

}  // namespace kh
