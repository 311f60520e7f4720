#include "frontend/art_library.h"

#include <malloc.h>
#include <pthread.h>
#include <sched.h>

#include "platform/base/defects.h"
#include "platform/media/picture_loader.h"

namespace kh {

std::unique_ptr<ArtPicture> decodeArt(const std::filesystem::path& file, std::uint32_t outputFormat,
                                      std::string& error) {
  std::shared_ptr<Image> image = decodePicture(file, error);
  if (!image) return nullptr;
  auto out = std::make_unique<ArtPicture>();
  out->opaque = true;
  for (std::uint32_t p : image->pixels)
    if ((p >> 24) != 0xff) {
      out->opaque = false;
      break;
    }
  SDL_Surface* argb = SDL_CreateRGBSurfaceWithFormatFrom(image->pixels.data(), image->width, image->height, 32,
                                                         image->width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!argb) {
    error = SDL_GetError();
    return nullptr;
  }
  // Opaque pictures in the output's own format: a plain copy onto it then. The others stay
  // ARGB8888, which SDL blends onto its outputs on a fast path.
  const bool convert =
      out->opaque && outputFormat != SDL_PIXELFORMAT_UNKNOWN && outputFormat != SDL_PIXELFORMAT_ARGB8888;
  if (!convert) {
    out->image = std::move(image);
    out->surface = argb;
    return out;
  }
  out->surface = SDL_ConvertSurfaceFormat(argb, outputFormat, 0);
  SDL_FreeSurface(argb);
  if (!out->surface) {
    error = SDL_GetError();
    return nullptr;
  }
  return out;
}

ArtLibrary::ArtLibrary(const ScreenDocument& doc, std::filesystem::path assetsDir, std::uint32_t outputFormat,
                       DebugLog* log)
    : doc_(doc), assets_(std::move(assetsDir)), outputFormat_(outputFormat), log_(log ? log : &ownLog_) {
  for (const auto& [n, entry] : doc_.positions) {
    if (!entry.label.empty()) labels_.emplace(entry.label, n);
    if (!entry.controls.empty()) placed_.push_back(n);
  }
}

ArtLibrary::~ArtLibrary() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

int ArtLibrary::positionOf(const std::string& label) const {
  auto it = labels_.find(label);
  return it == labels_.end() ? 0 : it->second;
}

void ArtLibrary::collectKeys(const Control& c, std::vector<std::string>& out, std::set<std::string>& seen) const {
  auto add = [&](const std::string& key) {
    if (doc_.art.count(key) && seen.insert(key).second) out.push_back(key);
  };
  if (!c.art.empty()) {
    add(c.art);
    // Its frames ("<art>#<k>"), the pressed look among them.
    const std::string framed = c.art + "#";
    for (auto it = doc_.art.lower_bound(framed); it != doc_.art.end() && it->first.starts_with(framed); ++it)
      add(it->first);
  }
  if (c.kind() == ControlKind::Progress && c.art.empty()) {
    add("progress_track");
    add("progress_fill");
  }
  for (const auto& child : c.children()) collectKeys(*child, out, seen);
}

const std::vector<std::string>& ArtLibrary::keysOf(int position) {
  auto it = keysOf_.find(position);
  if (it != keysOf_.end()) return it->second;
  std::vector<std::string> keys;
  std::set<std::string> seen;
  if (const PositionSpec* screen = doc_.position(position))
    for (const auto& c : screen->controls) collectKeys(*c, keys, seen);
  return keysOf_[position] = std::move(keys);
}

void ArtLibrary::plan(const std::vector<std::string>& wanted) {
  {
    std::lock_guard lock(mutex_);
    wanted_ = std::set<std::string>(wanted.begin(), wanted.end());
    queue_.clear();
    for (const std::string& key : wanted) {
      if (ready_.count(key) || failed_.count(key) || key == busy_) continue;
      auto file = doc_.art.find(key);
      if (file != doc_.art.end()) queue_.push_back(Job{key, assets_ / file->second});
    }
    if (!queue_.empty() && !thread_.joinable()) thread_ = std::thread([this] { run(); });
  }
  wake_.notify_one();
}

bool ArtLibrary::makeRoom(std::size_t bytes) {
  // Pictures of screens now out of reach go first; those of the plan stay.
  for (auto it = ready_.begin(); it != ready_.end() && heldBytes_ + bytes > kAheadBudgetBytes;) {
    if (wanted_.count(it->first)) {
      ++it;
      continue;
    }
    heldBytes_ -= it->second->bytes();
    it = ready_.erase(it);
  }
  return heldBytes_ + bytes <= kAheadBudgetBytes;
}

void ArtLibrary::run() {
  pthread_setname_np(pthread_self(), "kh-art");
  // Decoding ahead takes only time the app leaves: on a single core it must never delay
  // a frame (Linux runs an idle-class thread only when nothing else wants the core).
  sched_param idle{};
  pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) break;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    busy_ = job.key;
    lock.unlock();
    std::string error;
    std::unique_ptr<ArtPicture> picture = decodeArt(job.file, outputFormat_, error);
    lock.lock();
    busy_.clear();
    if (!picture) {
      failed_[job.key] = Failure{error};
    } else if (!makeRoom(picture->bytes())) {
      // Full: the rest of the plan waits until pictures are taken or dropped.
      queue_.clear();
      lock.unlock();
      picture.reset();
      lock.lock();
    } else {
      heldBytes_ += picture->bytes();
      ready_[job.key] = std::move(picture);
    }
    done_.notify_all();
    if (queue_.empty()) {
      // Idle: the memory the decodes used (file bytes, pictures converted or dropped) goes
      // back to the system, so a screen at rest holds only the pictures kept.
      lock.unlock();
      malloc_trim(0);
      lock.lock();
    }
  }
  lock.unlock();
  // SDL keeps per-thread state (the error text of a failed conversion) for threads it did
  // not create, and frees it only when asked.
  SDL_TLSCleanup();
}

void ArtLibrary::report(const std::string& key, const std::string& what) {
  if (reported_.insert(key).second) reportWiringDefect(*log_, what);
}

std::unique_ptr<ArtPicture> ArtLibrary::take(const std::string& key) {
  auto file = doc_.art.find(key);
  if (file == doc_.art.end()) {
    report(key, "no art named '" + key + "'");
    return nullptr;
  }
  {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return busy_ != key; });
    if (auto it = ready_.find(key); it != ready_.end()) {
      std::unique_ptr<ArtPicture> picture = std::move(it->second);
      ready_.erase(it);
      heldBytes_ -= picture->bytes();
      return picture;
    }
    if (auto it = failed_.find(key); it != failed_.end()) {
      const std::string reason = it->second.reason;
      failed_.erase(it);
      lock.unlock();
      report(key, "art '" + key + "' (" + file->second + ") does not decode: " + reason);
      return nullptr;
    }
    for (auto it = queue_.begin(); it != queue_.end(); ++it)
      if (it->key == key) {
        queue_.erase(it);
        break;
      }
  }
  ++late_;
  std::string error;
  std::unique_ptr<ArtPicture> picture = decodeArt(assets_ / file->second, outputFormat_, error);
  if (!picture) report(key, "art '" + key + "' (" + file->second + ") does not decode: " + error);
  return picture;
}

bool ArtLibrary::ready(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return ready_.count(key) != 0;
}

void ArtLibrary::waitIdle() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return queue_.empty() && busy_.empty(); });
}

std::size_t ArtLibrary::heldBytes() const {
  std::lock_guard lock(mutex_);
  return heldBytes_;
}

}  // namespace kh
