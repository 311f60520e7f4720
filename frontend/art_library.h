// The art library: the screen document's pictures decoded off the draw path. While a
// screen shows, a thread of its own decodes the art of the screens it may lead to, so
// that a screen's first entry finds its pictures ready and the draw walk reads no file.
//
// Which screens come next is read from the screen document (the positions and their
// controls) and from what the shown screen shows:
//   1. the shown position's own art (pictures not drawn yet: hidden controls, pressed
//      frames "<art>#<k>", the progress bars' track and fill);
//   2. the screens named by controls on the screen, the topmost first: a control whose
//      name is a label of the document leads there (the main menu's planet leads to its
//      book screen, its report card button to the report card);
//   3. the position after the shown one in the document (a book screen is followed by
//      its lesson pages, a page by the next page);
//   4. the screens named by alsoNear (the player's screen, which every item opens);
//   5. the position before the shown one.
// Pictures decoded ahead are held until they are taken (then the renderer's texture
// holds them) or until the room is needed for a later plan's (a carousel that passes a
// planet keeps its book's art while there is room); they never hold more
// than kAheadBudgetBytes (two backgrounds and their screens' smaller pictures), so decoding
// ahead adds little to the memory of a screen at rest.
//
// A picture asked for before the thread came to it is decoded on the asking thread (a
// late decode, counted); one the thread is decoding is waited for. A key the document
// does not name and a file that does not decode are wiring defects: one "BIND ERROR"
// line in the debug log each, counted as a binding of a missing name is.
#pragma once
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>

#include "platform/base/debug_log.h"
#include "platform/display/screen_document.h"
#include "platform/media/image.h"

namespace kh {

// One decoded art file, in the pixel format its texture is made in: an opaque picture in
// the output's format (so it is copied without conversion), any other in ARGB8888.
struct ArtPicture {
  std::shared_ptr<Image> image;  // the pixels the surface shows, when it shows an Image's
  SDL_Surface* surface = nullptr;
  bool opaque = false;
  ArtPicture() = default;
  ArtPicture(const ArtPicture&) = delete;
  ArtPicture& operator=(const ArtPicture&) = delete;
  ~ArtPicture() { SDL_FreeSurface(surface); }
  std::size_t bytes() const { return surface ? static_cast<std::size_t>(surface->pitch) * surface->h : 0; }
};

class ArtLibrary {
 public:
  // Pictures decoded ahead and not taken yet hold at most this many bytes.
  static constexpr std::size_t kAheadBudgetBytes = std::size_t{8} << 20;  // two backgrounds and more

  // The document and log must outlive the library; log may be null (defects are still
  // counted, their lines kept by the library). outputFormat as for Renderer.
  ArtLibrary(const ScreenDocument& doc, std::filesystem::path assetsDir, std::uint32_t outputFormat, DebugLog* log);
  // Stops the thread; what it was going to decode is dropped.
  ~ArtLibrary();
  ArtLibrary(const ArtLibrary&) = delete;
  ArtLibrary& operator=(const ArtLibrary&) = delete;

  // Screens whose art is decoded ahead from every screen, after the neighbours (labels).
  void setAlsoNear(std::vector<std::string> labels) { alsoNear_ = std::move(labels); }
  // Without it the library decodes only what is asked for, on the asking thread.
  void setDecodeAhead(bool on) { decodeAhead_ = on; }

  // The screen shown: the document's position and the labels named by controls on the
  // screen. Plans what to decode ahead (skipping the keys held reports as drawn already);
  // pictures decoded for screens now out of reach stay until their room is needed. Cheap
  // when nothing changed.
  template <class Held>
  void showing(int position, const std::vector<std::string>& namedLabels, Held&& held);
  // Before anything is shown: decodes the art of the document's first screen, so that the
  // window's first frame finds it ready while the app is still being made.
  void decodeFirstScreen() {
    if (!placed_.empty()) showing(placed_.front(), {}, [](const std::string&) { return false; });
  }
  // Takes the decoded picture of key out of the library: decoded ahead, else waited for
  // or decoded now. nullptr for a key the document does not name or a file that does not
  // decode, each reported once as a wiring defect.
  std::unique_ptr<ArtPicture> take(const std::string& key);

  // Whether key's picture is decoded and waiting to be taken.
  bool ready(const std::string& key) const;
  // Waits until the thread has decoded everything planned (tests and benchmarks).
  void waitIdle();
  // The document's position a label names (0: none).
  int positionOf(const std::string& label) const;

  std::size_t heldBytes() const;
  std::uint64_t decodedLate() const { return late_; }

 private:
  struct Job {
    std::string key;
    std::filesystem::path file;
  };
  struct Failure {
    std::string reason;
  };
  // The keys a position's controls draw, most often drawn first.
  const std::vector<std::string>& keysOf(int position);
  void collectKeys(const Control& c, std::vector<std::string>& out, std::set<std::string>& seen) const;
  void plan(const std::vector<std::string>& wanted);
  // Drops pictures outside the plan until bytes more fit the budget; false when they do not.
  bool makeRoom(std::size_t bytes);
  void report(const std::string& key, const std::string& what);
  void run();

  const ScreenDocument& doc_;
  std::filesystem::path assets_;
  std::uint32_t outputFormat_;
  DebugLog* log_;
  DebugLog ownLog_;  // when no log was given
  std::vector<std::string> alsoNear_;
  bool decodeAhead_ = true;
  std::map<std::string, int> labels_;
  std::vector<int> placed_;  // positions with controls, in order
  std::map<int, std::vector<std::string>> keysOf_;
  std::set<std::string> reported_;
  std::uint64_t late_ = 0;
  int plannedPosition_ = -1;
  std::vector<std::string> plannedLabels_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;  // the thread: a job or the end
  std::condition_variable done_;  // waiters: a job finished
  std::deque<Job> queue_;
  std::string busy_;  // the key the thread decodes now
  std::map<std::string, std::unique_ptr<ArtPicture>> ready_;
  std::set<std::string> wanted_;  // the keys of the latest plan
  std::map<std::string, Failure> failed_;
  std::size_t heldBytes_ = 0;
  bool stopping_ = false;
  std::thread thread_;  // started with the first plan
};

// The decoded picture of an art file, in the format its texture is made in; nullptr and
// why on failure. Runs on any thread.
std::unique_ptr<ArtPicture> decodeArt(const std::filesystem::path& file, std::uint32_t outputFormat,
                                      std::string& error);

template <class Held>
void ArtLibrary::showing(int position, const std::vector<std::string>& namedLabels, Held&& held) {
  if (!decodeAhead_ || (position == plannedPosition_ && namedLabels == plannedLabels_)) return;
  plannedPosition_ = position;
  plannedLabels_ = namedLabels;
  std::vector<int> order{position};
  // The topmost first (drawn last): on the main menu the planet over the menu's buttons.
  for (auto label = namedLabels.rbegin(); label != namedLabels.rend(); ++label)
    if (int p = positionOf(*label)) order.push_back(p);
  auto at = std::lower_bound(placed_.begin(), placed_.end(), position);
  if (at != placed_.end() && *at == position && at + 1 != placed_.end()) order.push_back(at[1]);
  for (const std::string& label : alsoNear_)
    if (int p = positionOf(label)) order.push_back(p);
  if (at != placed_.begin()) order.push_back(at[-1]);
  std::vector<std::string> wanted;
  std::set<std::string> seen;
  for (int p : order)
    for (const std::string& key : keysOf(p))
      if (seen.insert(key).second && !held(key)) wanted.push_back(key);
  plan(wanted);
}

}  // namespace kh
