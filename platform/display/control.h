// The controls of the display tree: named containers, buttons, two-state buttons, text
// fields, progress bars, framed clips, pictures and movie holders, with visibility,
// position, scale, size and current frame. Controls receive press, release, click and drag
// events; handlers are bound by name, so binding the same handler to the same event twice
// has no effect.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kh {

struct TransferProgress;
struct Image;

enum class ControlKind { Container, Button, Toggle, Text, Progress, Clip, Picture, Movie };

const char* controlKindName(ControlKind kind);
bool parseControlKind(const std::string& text, ControlKind& kind);

enum class PointerEventType { Press, Release, Click, Drag };

class Control;

struct PointerEvent {
  PointerEventType type = PointerEventType::Click;
  double stageX = 0, stageY = 0;  // pointer in layout coordinates
  Control* target = nullptr;      // the topmost control under the pointer
  Control* currentTarget = nullptr;
};

using PointerHandler = std::function<void(const PointerEvent&)>;

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
  bool contains(double px, double py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

struct MovieScene;

// Plays a movie held by a Movie control; the movie runtime implements it.
class MoviePlayback {
 public:
  virtual ~MoviePlayback() = default;
  virtual int currentFrame() const = 0;
  virtual int totalFrames() const = 0;
  // What the current frame shows, for drawing (platform/movie/movie_scene.h); nullptr for nothing.
  virtual const MovieScene* scene() const { return nullptr; }
};

class Control : public std::enable_shared_from_this<Control> {
 public:
  Control(std::string name, ControlKind kind);
  virtual ~Control();

  const std::string& name() const { return name_; }
  ControlKind kind() const { return kind_; }

  // Geometry in the parent's coordinates: (x, y) is the top-left corner of the unscaled
  // box of size (width, height), drawn scaled by (scaleX, scaleY).
  double x = 0, y = 0, width = 0, height = 0, scaleX = 1, scaleY = 1;
  // A scroll window onto the children, in this control's own coordinates: only the
  // children's parts inside it are shown and take taps, with the window's top-left corner
  // at (x, y) in the parent (so a child at scrollRect->x sits at this control's x). The
  // control's own art and fill stay at its box.
  std::optional<Rect> scrollRect;
  bool visible = true;
  // Framed clips (star badges), toggles (state 1/2), buttons (1 up, 2 down).
  int frame = 1;
  int totalFrames = 1;
  // A clip that plays on its own: its frame moves on at every frame tick, looping.
  bool autoPlay = false;
  // Text field bytes, kept as stored (8-bit glyph encoding); drawn through the glyph table.
  std::string text;
  std::string font;  // font key of the screen document ("glyph", "latin", "persian")
  double fontSize = 28;
  std::uint32_t color = 0xff202020;  // ARGB
  std::string align = "center";
  // Artwork key in the screen document's art table (one per frame for clips: art#frame).
  std::string art;
  std::uint32_t fill = 0;  // ARGB fill when no artwork
  // Picture content (pictures loaded at run time, e.g. the banner).
  std::shared_ptr<const Image> image;
  // Progress bars follow a transfer; unbound bars show empty.
  std::weak_ptr<const TransferProgress> progressSource;
  double progressValue() const;
  // Movie holders show a movie.
  std::weak_ptr<MoviePlayback> movie;
  // Taps ignore controls with this off (e.g. decorative text over a button).
  bool interactive = true;
  // Controls placed by the screen document stay on the display from placedFrom to
  // placedUntil; 0 means the control is owned by code and stays until code removes it.
  int placedFrom = 0;
  int placedUntil = 0;

  // Tree.
  Control* parent() const { return parent_; }
  const std::vector<std::shared_ptr<Control>>& children() const { return children_; }
  // Adds child on top (last drawn); moves it here if it has another parent.
  void addChild(const std::shared_ptr<Control>& child);
  // Inserts child at index (clamped); moves it here if it has another parent.
  void insertChild(const std::shared_ptr<Control>& child, std::size_t index);
  bool removeChild(Control* child);
  bool contains(const Control* descendant) const;
  void removeAllChildren();
  // First child with this name; "a.b" looks up b inside a.
  Control* child(const std::string& path) const;
  std::shared_ptr<Control> childShared(const std::string& name) const;
  // Depth-first search of the subtree (self excluded) for the first control with name.
  Control* find(const std::string& name) const;
  // True when this control and every ancestor are visible and it hangs below root.
  bool shownUnder(const Control* root) const;
  // Bounds in stage coordinates (parents' offsets and scales applied).
  Rect stageBounds() const;
  // The part of stageBounds() inside every enclosing scroll window: where the control is
  // shown and takes taps (empty when a window hides it all).
  Rect shownBounds() const;
  // Converts stage coordinates into this control's parent coordinates.
  void stageToParent(double sx, double sy, double& px, double& py) const;

  // Events.
  void bind(PointerEventType type, const std::string& handlerName, PointerHandler fn);
  void unbind(PointerEventType type, const std::string& handlerName);
  bool hasHandler(PointerEventType type, const std::string& handlerName) const;
  std::size_t handlerCount(PointerEventType type) const;
  bool hasAnyHandler() const;
  // Runs this control's handlers of the event's type (in binding order).
  void dispatch(PointerEvent event);

  static std::shared_ptr<Control> make(std::string name, ControlKind kind) {
    return std::make_shared<Control>(std::move(name), kind);
  }
  // Deep copy without parent and handlers (instances of library symbols).
  std::shared_ptr<Control> clone() const;

 private:
  std::string name_;
  ControlKind kind_;
  Control* parent_ = nullptr;
  std::vector<std::shared_ptr<Control>> children_;
  std::map<PointerEventType, std::vector<std::pair<std::string, PointerHandler>>> handlers_;
};

}  // namespace kh
