// From launch to the main menu: storage access, the banner refresh, the banner picture
// and the loading percentage over the intro positions.
#include "app/startup.h"

#include <cctype>
#include <cstdio>

#include "app/name_tables.h"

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
  return settings_.panel_server + kBannerPath + urlEncode(name);
}

void Startup::setupPosition1() {
  progress_.setStep(StartupStep::AskingStorage);
  if (system_.storagePermissionStatus() == "granted") {
    refreshBanner();
  } else {
    // The result always arrives as a later event, after this set-up has stopped.
    system_.requestStoragePermission([this](const std::string& status) { onStorageAnswer(status); });
  }
  timeline_.stop();
}

void Startup::onStorageAnswer(const std::string& status) {
  if (status == "granted") refreshBanner();
  else system_.exitApp();
}

void Startup::refreshBanner() {
  progress_.setStep(StartupStep::RefreshingBanner);
  store_.fetchBanner();
  fetchBannerWhenReachable(bannerUrl(store_.banner()));
}

void Startup::fetchBannerWhenReachable(const std::string& url) {
  // The probe targets the content server, although the banner comes from the panel server.
  bannerProbe_ = net_.probe(settings_.content_server + "/", [this, url](bool reachable) {
    bannerProbe_.reset();
    if (!reachable) {
      timeline_.play();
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
      log_.trace("The file is written.");
      timeline_.play();
    };
    cb.onFailure = [this](const std::string& error) {
      bannerDownload_.reset();
      timeline_.play();
      log_.trace("LOG ERROR: " + error);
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
    bannerDownload_ = net_.get(url, store_.imageFile().string(), std::move(cb), std::move(options));
  });
}

void Startup::loadBanner() {
  bannerLoader_ = std::make_shared<PictureLoader>(loop_);
  auto stored = store_.imageFile();
  // A stored copy that exists is preferred to the shipped picture, whether or not it loads.
  const bool haveStored = files::exists(stored);
  auto picture = haveStored ? stored : paths_.appDir / "banner" / "default.jpg";
  bannerSource_ = haveStored ? "storage:banner/" + store_.banner() : "appdir:banner/default.jpg";
  auto done = [this](std::shared_ptr<const Image> img, const std::string& error) {
    onBannerLoaded(std::move(img), error);
  };
  if (haveStored && fetchedPicture_) bannerLoader_->show(std::move(fetchedPicture_), std::move(done));
  else bannerLoader_->load(picture, std::move(done));
  progress_.setStep(StartupStep::Loading);
}

void Startup::onBannerLoaded(std::shared_ptr<const Image> picture, const std::string& error) {
  if (!picture) {
    // No banner; the percentage and the progress animation keep their stacking.
    log_.trace("LOG ERROR: banner picture: " + error);
    return;
  }
  progress_.showBanner(std::move(picture));
}

void Startup::attachLoading() {
  frames_.add("loading", [this] { updateLoadingProgress(); });
}

void Startup::updateLoadingProgress() {
  // The app's content is installed with it, so everything is loaded from the first frame.
  const long long total = 1, loaded = 1;
  progress_.setPercent(static_cast<int>(loaded * 100 / total));
  if (loaded == total) {
    timeline_.play();
    frames_.remove("loading");
  }
}

void Startup::removeBanner() {
  if (bannerLoader_) bannerLoader_->unload();
  progress_.setStep(StartupStep::Done);
}

namespace {
// The start-up's named handlers and fields.
const HandlerRow<Startup> kHandlers[] = {
    {"removeBgLoader", [](Startup& s) { s.removeBanner(); }},
    {"loading", [](Startup& s) { s.updateLoadingProgress(); }},
};
const FieldRow<Startup> kFields[] = {
    {"bannerSource", [](const Startup& s) { return s.bannerSource(); }},
};
}  // namespace

void Startup::registerHandlers(HandlerRegistry& h) { registerRows(h, *this, kHandlers); }

std::optional<std::string> Startup::field(const std::string& name) const { return readRow(*this, kFields, name); }

void Startup::fieldNames(std::vector<std::string>& out) const { listRows(kFields, out); }

}  // namespace kh
