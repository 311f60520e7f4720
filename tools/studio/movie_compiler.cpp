/*
 * Turns a JSON movie source into the bytes of a movie file. compileMovieFile calls
 * compileMovieSource, where a Compiler fills a MovieData section by section and replaces the
 * source's names with numbers, using maps that earlier sections have filled. A failed check throws
 * with the path of the field, and compileMovieSource turns that into an error text and false. The
 * written bytes are parsed once more before success is reported.
 */
#include "tools/studio/movie_compiler.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <numeric>
#include <set>

#include "platform/movie/movie_parser.h"
#include "platform/movie/movie_picture.h"
#include "platform/movie/movie_writer.h"
#include "tools/studio/whole_number.h"

namespace kh::studio {

namespace {

using nlohmann::json;
namespace lim = movie_limits;

// Thrown inside the compiler only, caught at its entry: the message says where and why.
struct SourceError {
  std::string message;
};

// Never returns, so the code after a failed check can count on the checked condition without an
// else or a return.
[[noreturn]] void bad(const std::string& where, const std::string& why) { throw SourceError{where + ": " + why}; }

// Infinity and NaN are stopped here because later range checks would not all catch them: NaN
// compares false with everything, so the test in coordinate() would let it through.
double number(const json& j, const std::string& where) {
  if (!j.is_number()) bad(where, "a number is needed");
  double v = j.get<double>();
  if (!std::isfinite(v)) bad(where, "not a finite number");
  return v;
}

// The limit is tested on the double, before precision is lost in the conversion to float.
float coordinate(const json& j, const std::string& where) {
  double v = number(j, where);
  if (std::fabs(v) > lim::kMaxCoordinate) bad(where, "out of range");
  return static_cast<float>(v);
}

// The test is on the value and not on how it is written, so 30.0 passes as 30 and 2.5 is refused.
// The range check comes before the cast, which therefore cannot overflow while lo and hi are ints.
int integer(const json& j, const std::string& where, int lo, int hi) {
  double v = number(j, where);
  if (v != std::floor(v) || v < lo || v > hi)
    bad(where, "a whole number " + std::to_string(lo) + ".." + std::to_string(hi) + " is needed");
  return static_cast<int>(v);
}

// Gives the colour with alpha in the top byte, although the source writes it last: "#ff8000"
// becomes 0xffff8000 and "#ff800080" becomes 0x80ff8000. Every digit is checked beforehand, so the
// from_chars results need no check of their own.
std::uint32_t color(const json& j, const std::string& where) {
  if (!j.is_string()) bad(where, "a colour \"#rrggbb\" or \"#rrggbbaa\" is needed");
  std::string s = j.get<std::string>();
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') bad(where, "a colour \"#rrggbb\" or \"#rrggbbaa\" is needed");
  for (std::size_t i = 1; i < s.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(s[i]))) bad(where, "bad colour " + s);
  std::uint32_t rgb = 0, a = 0xff;
  std::from_chars(s.data() + 1, s.data() + 7, rgb, 16);
  if (s.size() == 9) std::from_chars(s.data() + 7, s.data() + 9, a, 16);
  return (a << 24) | rgb;
}

// A width or height of zero passes. A caller that needs a real extent, as areas() does, must check
// for it.
void box(const json& j, const std::string& where, MovieShape& s) {
  if (!j.is_array() || j.size() != 4) bad(where, "[x, y, width, height] is needed");
  s.x = coordinate(j[0], where);
  s.y = coordinate(j[1], where);
  s.w = coordinate(j[2], where);
  s.h = coordinate(j[3], where);
  if (s.w < 0 || s.h < 0) bad(where, "negative size");
}

// Serves for one run over one source. It keeps references to the source, the reader and the
// result, so all three must outlive it, and its maps are never cleared.
class Compiler {
 public:
  Compiler(const json& src, const MovieAssetReader& read, MovieData& out) : src_(src), read_(read), m_(out) {}

  // The order of the steps matters. The frame count comes first because labels and frame numbers
  // are checked against it; labels come before whatever may name a frame; pictures come before
  // shapes, shapes before layers, and sounds before the actions that play them.
  void run() {
    if (!src_.is_object()) bad("source", "a JSON object is needed");
    // Without this check a misspelt optional section, such as "sound" for "sounds", would just be
    // taken as absent.
    for (auto it = src_.begin(); it != src_.end(); ++it)
      if (!kKnown.count(it.key())) bad(it.key(), "unknown field");
    if (src_.contains("version") && integer(src_["version"], "version", 1, 1000) != kMovieVersion)
      bad("version", "this compiler writes version " + std::to_string(kMovieVersion));
    const json& stage = need("stage");
    if (!stage.is_array() || stage.size() != 2) bad("stage", "[width, height] is needed");
    m_.width = integer(stage[0], "stage", 1, lim::kMaxStageSide);
    m_.height = integer(stage[1], "stage", 1, lim::kMaxStageSide);
    m_.fps = src_.contains("fps") ? integer(src_["fps"], "fps", 1, lim::kMaxFps) : 30;
    m_.frameCount = integer(need("frames"), "frames", 1, lim::kMaxFrames);
    // The default 0 has an alpha of zero, whereas a colour written as "#rrggbb" is opaque.
    m_.background = src_.contains("background") ? color(src_["background"], "background") : 0;
    labels();
    assets("pictures", pictureIndex_, [this](const std::string& name, std::string bytes) {
      MoviePicture p;
      if (!pngSize(bytes, p.width, p.height)) bad("pictures." + name, "not a PNG");
      p.png = std::move(bytes);
      m_.pictures.push_back(std::move(p));
    });
    assets("sounds", soundIndex_,
           [this](const std::string&, std::string bytes) { m_.sounds.push_back(std::move(bytes)); });
    shapes();
    layers();
    frameActions();
    areas();
  }

 private:
  inline static const std::set<std::string> kKnown = {"version",  "stage",  "fps",    "frames", "background", "labels",
                                                      "pictures", "sounds", "shapes", "layers", "actions",    "areas"};

  // Looking up an absent key with operator[] on a const json object is undefined behaviour, so
  // contains() must come first. The same holds for the optional fields elsewhere in the class.
  const json& need(const char* key) {
    if (!src_.contains(key)) bad(key, "missing");
    return src_[key];
  }

  void labels() {
    if (!src_.contains("labels")) return;
    const json& l = src_["labels"];
    if (!l.is_object()) bad("labels", "an object of name: frame is needed");
    for (auto it = l.begin(); it != l.end(); ++it)
      labels_[it.key()] = integer(it.value(), "labels." + it.key(), 1, m_.frameCount);
  }

  // A frame: a number, a label or "last".
  int frame(const json& j, const std::string& where) {
    if (j.is_string()) {
      std::string s = j.get<std::string>();
      // The word is tested before the labels, so a label that is itself called "last" is never
      // reached.
      if (s == "last") return m_.frameCount;
      auto it = labels_.find(s);
      if (it == labels_.end()) bad(where, "no label " + s);
      return it->second;
    }
    return integer(j, where, 1, m_.frameCount);
  }

  // JSON object keys are strings, so a frame number arrives here as "12". A key of digits only is
  // converted and passes the same range check as a plain number; any other key is treated as a
  // label or "last".
  int frameKey(const std::string& key, const std::string& where) {
    if (!key.empty() && std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isdigit(c); })) {
      // The length counts leading zeros too, so "0000012" is refused although its value is small.
      if (key.size() > 6) bad(where, "frame out of range");
      // A key that gives no value becomes 0, which frame() refuses because frames start at 1.
      return frame(json(wholeNumber(key).value_or(0)), where);
    }
    return frame(json(key), where);
  }

  template <typename Add>
  void assets(const char* key, std::map<std::string, int>& index, Add add) {
    if (!src_.contains(key)) return;
    const json& a = src_[key];
    if (!a.is_object()) bad(key, "an object of name: file is needed");
    for (auto it = a.begin(); it != a.end(); ++it) {
      std::string where = std::string(key) + "." + it.key();
      if (!it.value().is_string()) bad(where, "a file name is needed");
      std::string bytes, why;
      if (!read_(it.value().get<std::string>(), bytes, why)) bad(where, why);
      // The right side is evaluated before the left one inserts the key, so the first asset gets 0
      // and the next 1. The number is also the asset's place in the vector that add() appends to;
      // exactly one append per asset keeps the two in step.
      index[it.key()] = static_cast<int>(index.size());
      add(it.key(), std::move(bytes));
    }
    if (index.size() > 65535) bad(key, "too many");
  }

  // The first field found decides the kind, in the order rect, ellipse, polygon, picture, text. A
  // shape with both "rect" and "text" is therefore a rectangle, and its text is ignored.
  void shapes() {
    const json& s = need("shapes");
    if (!s.is_object()) bad("shapes", "an object of name: shape is needed");
    for (auto it = s.begin(); it != s.end(); ++it) {
      std::string where = "shapes." + it.key();
      const json& j = it.value();
      if (!j.is_object()) bad(where, "an object is needed");
      MovieShape shape;
      if (j.contains("rect") || j.contains("ellipse")) {
        bool rect = j.contains("rect");
        shape.kind = rect ? MovieShapeKind::Rect : MovieShapeKind::Ellipse;
        box(j[rect ? "rect" : "ellipse"], where, shape);
        // A shape without a fill is opaque black, not transparent.
        shape.color = j.contains("fill") ? color(j["fill"], where + ".fill") : 0xff000000;
      } else if (j.contains("polygon")) {
        shape.kind = MovieShapeKind::Polygon;
        const json& pts = j["polygon"];
        if (!pts.is_array() || pts.size() < 3 || pts.size() > static_cast<std::size_t>(lim::kMaxPolygonPoints))
          bad(where, "3 or more points [x, y] are needed");
        for (const json& p : pts) {
          if (!p.is_array() || p.size() != 2) bad(where, "a point is [x, y]");
          shape.points.push_back({coordinate(p[0], where), coordinate(p[1], where)});
        }
        // The triangles are worked out now and stored as indexes into shape.points, so the points
        // must not be reordered afterwards.
        if (!triangulatePolygon(shape.points, shape.triangles)) bad(where, "the polygon is not simple");
        shape.color = j.contains("fill") ? color(j["fill"], where + ".fill") : 0xff000000;
      } else if (j.contains("picture")) {
        shape.kind = MovieShapeKind::Picture;
        if (!j["picture"].is_string()) bad(where, "a picture name is needed");
        auto p = pictureIndex_.find(j["picture"].get<std::string>());
        if (p == pictureIndex_.end()) bad(where, "no picture " + j["picture"].get<std::string>());
        shape.picture = p->second;
        const MoviePicture& pic = m_.pictures[static_cast<std::size_t>(p->second)];
        // Without a box the picture keeps the pixel size that was read from its PNG.
        if (j.contains("box")) box(j["box"], where + ".box", shape);
        else shape.w = static_cast<float>(pic.width), shape.h = static_cast<float>(pic.height);
      } else if (j.contains("text")) {
        shape.kind = MovieShapeKind::Text;
        if (!j["text"].is_string()) bad(where, "the text is a string");
        shape.text = j["text"].get<std::string>();
        if (shape.text.size() > static_cast<std::size_t>(lim::kMaxTextBytes)) bad(where, "text too long");
        box(j.contains("box") ? j["box"] : json::array({0, 0, 0, 0}), where + ".box", shape);
        shape.fontSize = j.contains("size") ? static_cast<float>(number(j["size"], where + ".size")) : 24;
        if (shape.fontSize < 1 || shape.fontSize > lim::kMaxFontSize) bad(where + ".size", "out of range");
        shape.color = j.contains("color") ? color(j["color"], where + ".color") : 0xff000000;
        // A value that is not a string makes value() throw a json exception, which
        // compileMovieSource catches next to SourceError. "tween" in layers() relies on the same.
        std::string align = j.value("align", std::string("center"));
        if (align == "center") shape.align = MovieAlign::Center;
        else if (align == "left") shape.align = MovieAlign::Left;
        else if (align == "right") shape.align = MovieAlign::Right;
        else bad(where + ".align", "center, left or right");
      } else {
        bad(where, "rect, ellipse, polygon, picture or text is needed");
      }
      // The number is taken before the append, so it is the index the shape is about to get.
      shapeIndex_[it.key()] = static_cast<int>(m_.shapes.size());
      m_.shapes.push_back(std::move(shape));
    }
    if (m_.shapes.size() > 65535) bad("shapes", "too many");
  }

  void layers() {
    const json& ls = need("layers");
    if (!ls.is_array()) bad("layers", "a list is needed");
    if (ls.size() > 65535) bad("layers", "too many");
    for (std::size_t i = 0; i < ls.size(); ++i) {
      std::string where = "layers[" + std::to_string(i) + "]";
      const json& j = ls[i];
      if (!j.is_object() || !j.contains("shape") || !j["shape"].is_string()) bad(where, "a shape name is needed");
      auto s = shapeIndex_.find(j["shape"].get<std::string>());
      if (s == shapeIndex_.end()) bad(where, "no shape " + j["shape"].get<std::string>());
      MovieLayer layer;
      layer.shape = s->second;
      layer.lastFrame = j.contains("last") ? frame(j["last"], where + ".last") : m_.frameCount;
      // A layer without keys gets one empty key, which the loop below turns into a key at frame 1
      // with MovieKey's default values. The list is a copy because the default is a temporary.
      json keys = j.contains("keys") ? j["keys"] : json::array({json::object()});
      if (!keys.is_array() || keys.empty()) bad(where, "keys: a list of one or more is needed");
      MovieKey k;  // values carry over from key to key
      int previous = 0;
      for (std::size_t n = 0; n < keys.size(); ++n) {
        std::string kw = where + ".keys[" + std::to_string(n) + "]";
        const json& kj = keys[n];
        if (!kj.is_object()) bad(kw, "an object is needed");
        // A key without a frame follows directly on the one before: frames 1, none, 10 give 1, 2,
        // 10.
        k.frame = kj.contains("frame") ? frame(kj["frame"], kw + ".frame") : (n == 0 ? 1 : previous + 1);
        // Equal frames are refused as well. Since previous starts at 0, the first key may stand at
        // frame 1 or later.
        if (k.frame <= previous) bad(kw, "frames must increase");
        if (k.frame > layer.lastFrame) bad(kw, "after the layer's last frame");
        if (kj.contains("x")) k.x = coordinate(kj["x"], kw + ".x");
        if (kj.contains("y")) k.y = coordinate(kj["y"], kw + ".y");
        // The common scale is set first so that a single axis can override it: "scale" 2 with
        // "scaleX" 3 gives 3 across and 2 down.
        if (kj.contains("scale")) k.scaleX = k.scaleY = coordinate(kj["scale"], kw + ".scale");
        if (kj.contains("scaleX")) k.scaleX = coordinate(kj["scaleX"], kw + ".scaleX");
        if (kj.contains("scaleY")) k.scaleY = coordinate(kj["scaleY"], kw + ".scaleY");
        if (kj.contains("rotation")) k.rotation = coordinate(kj["rotation"], kw + ".rotation");
        if (kj.contains("alpha")) {
          double a = number(kj["alpha"], kw + ".alpha");
          if (a < 0 || a > 1) bad(kw + ".alpha", "0..1");
          k.alpha = static_cast<float>(a);
        }
        // Unlike the position, scale, rotation and alpha, the tween flag does not carry over; each
        // key has to ask for it again.
        k.tween = kj.value("tween", false);
        previous = k.frame;
        layer.keys.push_back(k);
      }
      // The last key has no later key to move towards, so a tween asked for there is dropped.
      layer.keys.back().tween = false;
      m_.layers.push_back(std::move(layer));
    }
  }

  // Shared by frames and areas. The list keeps the source's order. An action without a value is a
  // plain string, and one with a value is an object whose single field names it, such as
  // {"gotoAndPlay": "intro"}.
  MovieActions actionList(const json& j, const std::string& where) {
    if (!j.is_array()) bad(where, "a list of actions is needed");
    if (j.size() > 255) bad(where, "too many actions");
    MovieActions out;
    for (std::size_t i = 0; i < j.size(); ++i) {
      std::string aw = where + "[" + std::to_string(i) + "]";
      const json& a = j[i];
      MovieAction act;
      if (a.is_string()) {
        std::string s = a.get<std::string>();
        if (s == "stop") act.op = MovieActionOp::Stop;
        else if (s == "play") act.op = MovieActionOp::Play;
        else if (s == "stopSounds") act.op = MovieActionOp::StopSounds;
        else if (s == "home") act.op = MovieActionOp::HomeClicked;
        else bad(aw, "unknown action " + s);
      } else if (a.is_object() && a.size() == 1) {
        const std::string op = a.begin().key();
        const json& v = a.begin().value();
        if (op == "gotoAndPlay" || op == "gotoAndStop") {
          act.op = op == "gotoAndPlay" ? MovieActionOp::GotoAndPlay : MovieActionOp::GotoAndStop;
          act.frame = frame(v, aw);
        } else if (op == "playSound") {
          act.op = MovieActionOp::PlaySound;
          // A value that is not a string is treated as an unknown name, so both cases end in the
          // same message.
          auto s = v.is_string() ? soundIndex_.find(v.get<std::string>()) : soundIndex_.end();
          if (s == soundIndex_.end()) bad(aw, "no such sound");
          act.sound = s->second;
        } else if (op == "evaluate") {
          act.op = MovieActionOp::Evaluate;
          if (!v.is_array() || v.size() != 8) bad(aw, "evaluate takes eight numbers");
          for (std::size_t n = 0; n < 8; ++n) act.numbers[n] = number(v[n], aw);
        } else {
          bad(aw, "unknown action " + op);
        }
      } else {
        bad(aw, "an action is a name or a one-field object");
      }
      out.push_back(act);
    }
    return out;
  }

  void frameActions() {
    if (!src_.contains("actions")) return;
    const json& a = src_["actions"];
    if (!a.is_object()) bad("actions", "an object of frame: actions is needed");
    // Two different keys can mean one frame, for example "10" and a label set to 10, so duplicates
    // are looked for after the keys are resolved. The map also puts the frames in ascending order,
    // whatever their order in the source.
    std::map<int, MovieActions> byFrame;
    for (auto it = a.begin(); it != a.end(); ++it) {
      std::string where = "actions." + it.key();
      int f = frameKey(it.key(), where);
      if (byFrame.count(f)) bad(where, "frame " + std::to_string(f) + " has actions twice");
      byFrame[f] = actionList(it.value(), where);
    }
    for (auto& [f, list] : byFrame) m_.frameActions.push_back({f, std::move(list)});
  }

  void areas() {
    if (!src_.contains("areas")) return;
    const json& as = src_["areas"];
    if (!as.is_array() || as.size() > 65535) bad("areas", "a list is needed");
    std::set<std::string> names;
    for (std::size_t i = 0; i < as.size(); ++i) {
      std::string where = "areas[" + std::to_string(i) + "]";
      const json& j = as[i];
      if (!j.is_object() || !j.contains("name") || !j["name"].is_string()) bad(where, "a name is needed");
      MovieArea a;
      a.name = j["name"].get<std::string>();
      if (a.name.empty() || a.name.size() > static_cast<std::size_t>(lim::kMaxAreaName) ||
          !std::all_of(a.name.begin(), a.name.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; }))
        bad(where, "a name is letters, digits and '_'");
      if (!names.insert(a.name).second) bad(where, "name " + a.name + " used twice");
      // A scratch shape, used only so that box() can read and check the rectangle.
      MovieShape r;
      if (!j.contains("rect")) bad(where, "rect is needed");
      box(j["rect"], where + ".rect", r);
      if (r.w <= 0 || r.h <= 0) bad(where + ".rect", "empty");
      a.x = r.x, a.y = r.y, a.w = r.w, a.h = r.h;
      // Without "frames" the area covers the whole movie. Both ends are inclusive, so [5, 5] is an
      // area for one frame.
      a.firstFrame = 1;
      a.lastFrame = m_.frameCount;
      if (j.contains("frames")) {
        const json& f = j["frames"];
        if (!f.is_array() || f.size() != 2) bad(where + ".frames", "[first, last] is needed");
        a.firstFrame = frame(f[0], where + ".frames");
        a.lastFrame = frame(f[1], where + ".frames");
        if (a.firstFrame > a.lastFrame) bad(where + ".frames", "first after last");
      }
      // An area without actions is accepted and gets an empty list.
      a.actions = actionList(j.contains("actions") ? j["actions"] : json::array(), where + ".actions");
      m_.areas.push_back(std::move(a));
    }
  }

  const json& src_;
  const MovieAssetReader& read_;
  MovieData& m_;
  // labels_ gives frame numbers, which start at 1; the other three give indexes from 0 into the
  // vectors of m_.
  std::map<std::string, int> labels_, pictureIndex_, soundIndex_, shapeIndex_;
};

// Tells which way the path a, b, c turns at b: positive for the direction the triangulation uses,
// negative for the other, zero on a straight line. For (0,0), (1,0), (1,1) it is 1. Differences
// are taken in double to keep the sign reliable for float coordinates.
double cross(const MoviePoint& a, const MoviePoint& b, const MoviePoint& c) {
  return (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - b.y) -
         (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - b.x);
}

// Expects a, b, c in the positive direction. A point on an edge or a corner counts as outside.
bool strictlyInside(const MoviePoint& p, const MoviePoint& a, const MoviePoint& b, const MoviePoint& c) {
  return cross(a, b, p) > 0 && cross(b, c, p) > 0 && cross(c, a, p) > 0;
}

}  // namespace

// Cuts off one corner triangle at a time until three points remain, so n points give n - 2
// triangles, each as three indexes into pts. The upper limit on n keeps the indexes within 16
// bits. After a false result, out may still hold the triangles cut so far and must not be used.
bool triangulatePolygon(const std::vector<MoviePoint>& pts, std::vector<std::uint16_t>& out) {
  out.clear();
  const std::size_t n = pts.size();
  if (n < 3 || n > 65535) return false;
  // The sum is twice the signed area: the unit square (0,0), (1,0), (1,1), (0,1) gives 2, and the
  // same points in reverse give -2. Near zero, the points lie on a line or the loops of a crossing
  // outline cancel out.
  double area = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const MoviePoint &p = pts[i], &q = pts[(i + 1) % n];
    area += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
  }
  if (std::fabs(area) < 1e-9) return false;
  std::vector<std::size_t> ring(n);
  std::iota(ring.begin(), ring.end(), 0);
  if (area < 0) std::reverse(ring.begin(), ring.end());  // convex corners turn positively
  while (ring.size() > 3) {
    const std::size_t m = ring.size();
    bool clipped = false;
    // Looks for the first corner that can be cut, then starts again on the shorter ring. The unit
    // square loses corner 0 first, as triangle 3, 0, 1, and the remaining ring gives 1, 2, 3.
    for (std::size_t i = 0; i < m && !clipped; ++i) {
      std::size_t ia = ring[(i + m - 1) % m], ib = ring[i], ic = ring[(i + 1) % m];
      const MoviePoint &a = pts[ia], &b = pts[ib], &c = pts[ic];
      if (cross(a, b, c) <= 0) continue;  // reflex or flat corner
      bool empty = true;
      for (std::size_t k = 0; k < m && empty; ++k) {
        std::size_t ip = ring[k];
        if (ip == ia || ip == ib || ip == ic) continue;
        // Another point inside the triangle means the cut would cross the outline, so this corner
        // has to wait until others are gone.
        if (strictlyInside(pts[ip], a, b, c)) empty = false;
      }
      if (!empty) continue;
      out.insert(out.end(),
                 {static_cast<std::uint16_t>(ia), static_cast<std::uint16_t>(ib), static_cast<std::uint16_t>(ic)});
      ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
    }
    // A full pass without a cut would repeat forever, as can happen with an outline that crosses
    // itself, so it ends in failure.
    if (!clipped) return false;
  }
  out.insert(out.end(), {static_cast<std::uint16_t>(ring[0]), static_cast<std::uint16_t>(ring[1]),
                         static_cast<std::uint16_t>(ring[2])});
  return true;
}

// The result is reset first, so nothing from an earlier use is mixed in. When this returns false,
// out may be partly filled; error is set only then.
bool compileMovieSource(const json& source, const MovieAssetReader& read, MovieData& out, std::string& error) {
  out = MovieData{};
  try {
    Compiler(source, read, out).run();
  } catch (const SourceError& e) {
    error = e.message;
    return false;
  } catch (const json::exception& e) {
    error = e.what();
    return false;
  }
  return true;
}

bool compileMovieFile(const json& source, const MovieAssetReader& read, std::string& fileBytes, std::string& error) {
  MovieData movie;
  if (!compileMovieSource(source, read, movie, error)) return false;
  fileBytes = writeMovie(movie);
  // Reading the bytes back with the movie parser catches a movie that passes the checks above but
  // would be refused on loading. The bytes are cleared in that case, so the caller cannot store
  // them by mistake.
  std::string why;
  if (!parseMovie(fileBytes, why)) {
    error = "the written movie does not load: " + why;
    fileBytes.clear();
    return false;
  }
  return true;
}

}  // namespace kh::studio
