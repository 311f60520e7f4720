/*
 * Turns the bytes of a movie file into a MovieData in one pass from front to back. Parser::run
 * reads the header, then six sections in a fixed order, each through a Reader that covers just
 * that section's payload. The order matters: shapes are checked against the pictures already read,
 * layers against the shapes, and actions against the sounds and the header's frame count. A
 * reading method that meets bad data notes the reason through fail() and returns false, which
 * travels up to run and becomes nullptr plus the reason. The lookups on a finished MovieData stand
 * at the end.
 */
#include "platform/movie/movie_parser.h"

#include <cmath>
#include <cstring>
#include <set>

#include "platform/base/one_line.h"
#include "platform/base/utf8.h"
#include "platform/movie/movie_picture.h"

namespace kh {

namespace {

namespace lim = movie_limits;

// Little-endian reads over a byte range; each fails (and stays failed) past the end.
class Reader {
 public:
  // Holds a view, not a copy, so the bytes must outlive the reader and the views that take() hands
  // out.
  explicit Reader(std::string_view bytes) : data_(bytes) {}
  std::size_t left() const { return data_.size() - pos_; }
  std::size_t pos() const { return pos_; }
  bool atEnd() const { return pos_ == data_.size(); }

  // Comparing n with what is left, instead of adding it to the position, means a huge declared
  // length cannot overflow. A refused take moves nothing, so messages built afterwards can still
  // quote left().
  bool take(std::size_t n, std::string_view& out) {
    if (n > left()) return false;
    out = data_.substr(pos_, n);
    pos_ += n;
    return true;
  }
  bool u8(std::uint32_t& v) { return uint(1, v); }
  bool u16(std::uint32_t& v) { return uint(2, v); }
  bool u32(std::uint32_t& v) { return uint(4, v); }
  // Copies the bit pattern as it is, so NaN and infinity come through as successful reads. Callers
  // have to test the value with sane() or std::isfinite.
  bool f32(float& v) {
    std::uint32_t bits = 0;
    if (!u32(bits)) return false;
    std::memcpy(&v, &bits, 4);
    return true;
  }
  // The low word comes first in the file. For 1.0 the words are lo = 0 and hi = 0x3ff00000, joined
  // to 0x3ff0000000000000.
  bool f64(double& v) {
    std::uint32_t lo = 0, hi = 0;
    if (!u32(lo) || !u32(hi)) return false;
    std::uint64_t bits = (std::uint64_t{hi} << 32) | lo;
    std::memcpy(&v, &bits, 8);
    return true;
  }

 private:
  // The bytes 20 03 (hex) give 0x20 | 0x03 << 8 = 0x320, which is 800. Going through unsigned char
  // keeps a byte of 0x80 or more from turning negative where char is signed. n must not exceed 4,
  // or the shift would leave the 32 bits.
  bool uint(std::size_t n, std::uint32_t& v) {
    if (n > left()) return false;
    v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= std::uint32_t{static_cast<unsigned char>(data_[pos_ + i])} << (8 * i);
    pos_ += n;
    return true;
  }
  std::string_view data_;
  std::size_t pos_ = 0;
};

// Plain range comparisons keep the result independent of the locale, and bytes of 0x80 and up fail
// them. An empty name and one of 65 bytes are both refused.
bool validName(std::string_view s) {
  if (s.empty() || s.size() > static_cast<std::size_t>(lim::kMaxAreaName)) return false;
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

// Both ends, -100000 and 100000, are accepted; NaN and the infinities are not.
bool sane(float v) { return std::isfinite(v) && std::fabs(v) <= lim::kMaxCoordinate; }

class Parser {
 public:
  explicit Parser(std::string_view bytes) : whole_(bytes) {}

  // Leaves error untouched on success. On failure the half-filled movie is dropped together with
  // m, so callers get either a complete movie or nullptr.
  std::shared_ptr<const MovieData> run(std::string& error) {
    if (whole_.size() > lim::kMaxFileBytes) {
      error = "a file of " + std::to_string(whole_.size()) + " bytes, more than a movie may hold (" +
              std::to_string(lim::kMaxFileBytes) + ")";
      return nullptr;
    }
    auto m = std::make_shared<MovieData>();
    // The parsing methods write through this borrowed pointer while m owns the object. It has to
    // be set before header() runs.
    m_ = m.get();
    Reader r(whole_);
    if (!header(r) || !section(r, "PICS", &Parser::pictures) || !section(r, "SNDS", &Parser::sounds) ||
        !section(r, "SHPS", &Parser::shapes) || !section(r, "LAYS", &Parser::layers) ||
        !section(r, "ACTS", &Parser::frameActions) || !section(r, "AREA", &Parser::areas)) {
      error = error_;
      return nullptr;
    }
    if (!r.atEnd()) {
      error = std::to_string(r.left()) + " bytes after the last section";
      return nullptr;
    }
    return m;
  }

 private:
  // The first reason wins, so an outer method may call fail() or truncated() again without hiding
  // the more exact message from deeper down. It returns false so that callers can write "return
  // fail(...)".
  bool fail(std::string why) {
    // One printable line whatever bytes of the file it quotes (a section tag, say).
    if (error_.empty()) error_ = oneLine(where_.empty() ? why : where_ + ": " + why, true);
    return false;
  }
  bool truncated() { return fail("truncated"); }

  // Entries of at least minBytes each: refuses a count the bytes left cannot hold.
  bool count(Reader& r, std::size_t minBytes, std::uint32_t& n, const char* what) {
    // minBytes must be the size of the smallest possible entry; a larger value would refuse good
    // files. With 8 bytes per picture, a count of 100 needs 800 bytes and is refused when 500 are
    // left. Passing does not prove that larger entries fit, so their own reads are still checked.
    if (!r.u16(n)) return truncated();
    if (static_cast<std::uint64_t>(n) * minBytes > r.left())
      return fail(std::to_string(n) + " " + what + " do not fit in " + std::to_string(r.left()) + " bytes");
    return true;
  }

  bool header(Reader& r) {
    where_ = "header";
    std::string_view magic;
    if (!r.take(8, magic)) return truncated();
    if (std::memcmp(magic.data(), kMovieMagic, 8) != 0) return fail("not a movie (wrong magic)");
    std::uint32_t version, w, h, fps, flags, frames, reserved, bg;
    // The version is judged before the other fields are read, so a file of another version is
    // reported as that and not as a bad size or rate.
    if (!r.u16(version)) return truncated();
    if (version != static_cast<std::uint32_t>(kMovieVersion))
      return fail("version " + std::to_string(version) + " is not supported (this reader knows " +
                  std::to_string(kMovieVersion) + ")");
    // With the magic and version these fields make a header of 24 bytes: 8 + 2, then 2 + 2 + 1 + 1
    // + 2 + 2 + 4.
    if (!r.u16(w) || !r.u16(h) || !r.u8(fps) || !r.u8(flags) || !r.u16(frames) || !r.u16(reserved) || !r.u32(bg))
      return truncated();
    if (w == 0 || h == 0 || w > static_cast<std::uint32_t>(lim::kMaxStageSide) ||
        h > static_cast<std::uint32_t>(lim::kMaxStageSide))
      return fail("stage size " + std::to_string(w) + "x" + std::to_string(h) + " out of range");
    if (fps == 0 || fps > static_cast<std::uint32_t>(lim::kMaxFps)) return fail("frame rate out of range");
    if (flags != 0 || reserved != 0) return fail("reserved fields are not zero");
    // Zero is the one value to refuse here, since a 16-bit count cannot pass kMaxFrames, 65535.
    if (frames == 0) return fail("no frames");
    m_->width = static_cast<int>(w);
    m_->height = static_cast<int>(h);
    m_->fps = static_cast<int>(fps);
    m_->frameCount = static_cast<int>(frames);
    m_->background = bg;
    return true;
  }

  // A section is a 4-byte tag, a 32-bit length and a payload. Even an empty one needs a payload of
  // 2 bytes holding the count 0; a length of 0 fails in count() as truncated.
  bool section(Reader& r, const char* tag, bool (Parser::*body)(Reader&)) {
    where_ = tag;
    std::string_view t;
    std::uint32_t length = 0;
    if (!r.take(4, t) || !r.u32(length)) return truncated();
    if (t != std::string_view(tag, 4)) return fail("section " + std::string(t) + " where " + tag + " belongs");
    std::string_view payload;
    if (!r.take(length, payload))
      return fail("declares " + std::to_string(length) + " bytes, " + std::to_string(r.left()) + " left");
    // The reader ends where the payload ends, so a bad count inside one section cannot consume
    // bytes of the next.
    Reader in(payload);
    if (!(this->*body)(in)) return false;
    // The body has moved where_ on to its last entry; leftover bytes belong to the section as a
    // whole.
    where_ = tag;
    if (!in.atEnd()) return fail(std::to_string(in.left()) + " unread bytes");
    return true;
  }

  // Depends on frameCount, so header() must have run. Takes the unsigned value as read, before
  // callers narrow it to int.
  bool frameNumber(std::uint32_t f, const std::string& what) {
    if (f < 1 || f > static_cast<std::uint32_t>(m_->frameCount))
      return fail(what + " frame " + std::to_string(f) + " out of range 1.." + std::to_string(m_->frameCount));
    return true;
  }

  bool pictures(Reader& r) {
    std::uint32_t n;
    if (!count(r, 8, n, "pictures")) return false;
    m_->pictures.reserve(n);
    // Decoded pixels are budgeted by the file's size, with a cap.
    std::uint64_t budget =
        std::min<std::uint64_t>(lim::kMaxPictureBytes, whole_.size() * lim::kPictureBytesPerFileByte);
    for (std::uint32_t i = 0; i < n; ++i) {
      where_ = "PICS picture " + std::to_string(i);
      std::uint32_t w, h, size;
      std::string_view png;
      if (!r.u16(w) || !r.u16(h) || !r.u32(size)) return truncated();
      if (w == 0 || h == 0 || w > static_cast<std::uint32_t>(lim::kMaxPictureSide) ||
          h > static_cast<std::uint32_t>(lim::kMaxPictureSide))
        return fail("size " + std::to_string(w) + "x" + std::to_string(h) + " out of range");
      if (!r.take(size, png))
        return fail("declares " + std::to_string(size) + " bytes, " + std::to_string(r.left()) + " left");
      // Checked before decoding, so a picture over the budget is refused without unpacking its
      // pixels. A file of 10,000 bytes has 20,480,000 to spend; an 800x600 picture costs
      // 1,920,000, so ten fit and an eleventh fails. From 32,768 bytes of file on, the 64 MiB cap
      // decides.
      std::uint64_t need = std::uint64_t{w} * h * 4;
      if (need > budget) return fail("decoded size " + std::to_string(need) + " bytes is over the budget of the file");
      budget -= need;
      std::string why;
      auto img = decodeMoviePng(png, static_cast<int>(w), static_cast<int>(h), why);
      if (!img) return fail(why);
      // The png field stays empty, as the decoded image is all that is kept.
      MoviePicture p;
      p.width = static_cast<int>(w);
      p.height = static_cast<int>(h);
      p.image = std::move(img);
      m_->pictures.push_back(std::move(p));
    }
    return true;
  }

  bool sounds(Reader& r) {
    std::uint32_t n;
    if (!count(r, 4, n, "sounds")) return false;
    m_->sounds.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      where_ = "SNDS sound " + std::to_string(i);
      std::uint32_t size;
      std::string_view bytes;
      if (!r.u32(size)) return truncated();
      if (!r.take(size, bytes))
        return fail("declares " + std::to_string(size) + " bytes, " + std::to_string(r.left()) + " left");
      // Looks at the signatures alone: "RIFF" at byte 0 and "WAVE" at byte 8, or "OggS" at byte 0.
      // The sound data behind them is not examined here.
      bool wav = bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WAVE";
      bool ogg = bytes.size() >= 4 && bytes.substr(0, 4) == "OggS";
      if (!wav && !ogg) return fail("neither WAV nor OGG");
      // Makes a copy, because the movie outlives the file buffer, which the loader empties right
      // after parsing.
      m_->sounds.emplace_back(bytes);
    }
    return true;
  }

  // A width or height of 0 is accepted here, while a tap area must have both above 0.
  bool box(Reader& r, MovieShape& s) {
    if (!r.f32(s.x) || !r.f32(s.y) || !r.f32(s.w) || !r.f32(s.h)) return truncated();
    if (!sane(s.x) || !sane(s.y) || !sane(s.w) || !sane(s.h) || s.w < 0 || s.h < 0) return fail("bad box");
    return true;
  }

  bool shapes(Reader& r) {
    std::uint32_t n;
    // The smallest shape, a picture: kind, index and a box.
    if (!count(r, 19, n, "shapes")) return false;
    m_->shapes.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      where_ = "SHPS shape " + std::to_string(i);
      std::uint32_t kind;
      if (!r.u8(kind)) return truncated();
      MovieShape s;
      switch (kind) {
        case 1:
        case 2:
          s.kind = kind == 1 ? MovieShapeKind::Rect : MovieShapeKind::Ellipse;
          // When box() fails for bad values, its own "bad box" stays the reported reason, since
          // truncated() does not replace an earlier one.
          if (!box(r, s) || !r.u32(s.color)) return truncated();
          break;
        case 3: {
          s.kind = MovieShapeKind::Polygon;
          std::uint32_t points, tris;
          if (!r.u32(s.color)) return truncated();
          if (!count(r, 8, points, "points")) return false;
          // Fewer than 3 points enclose nothing. The upper limit also keeps the point indices
          // below well inside 16 bits.
          if (points < 3 || points > static_cast<std::uint32_t>(lim::kMaxPolygonPoints))
            return fail(std::to_string(points) + " points");
          s.points.resize(points);
          for (auto& p : s.points) {
            if (!r.f32(p.x) || !r.f32(p.y)) return truncated();
            if (!sane(p.x) || !sane(p.y)) return fail("bad point");
          }
          if (!count(r, 6, tris, "triangles")) return false;
          if (tris == 0) return fail("no triangles");
          // Three indices per triangle: 2 triangles give 6 entries, read in a row and each checked
          // against the number of points.
          s.triangles.resize(static_cast<std::size_t>(tris) * 3);
          for (auto& t : s.triangles) {
            std::uint32_t v;
            if (!r.u16(v)) return truncated();
            if (v >= points) return fail("triangle point " + std::to_string(v) + " out of range");
            t = static_cast<std::uint16_t>(v);
          }
          break;
        }
        case 4: {
          s.kind = MovieShapeKind::Picture;
          std::uint32_t pic;
          if (!r.u16(pic)) return truncated();
          // Works because PICS is read before SHPS. In a movie without pictures every index is
          // refused.
          if (pic >= m_->pictures.size()) return fail("picture " + std::to_string(pic) + " out of range");
          s.picture = static_cast<int>(pic);
          if (!box(r, s)) return false;
          break;
        }
        case 5: {
          s.kind = MovieShapeKind::Text;
          std::uint32_t align, length;
          std::string_view text;
          if (!box(r, s)) return false;
          if (!r.f32(s.fontSize) || !r.u32(s.color) || !r.u8(align) || !r.u16(length)) return truncated();
          // The isfinite test is needed for NaN, which compares false with both limits and would
          // pass them.
          if (!std::isfinite(s.fontSize) || s.fontSize < 1 || s.fontSize > lim::kMaxFontSize)
            return fail("bad font size");
          // Must come before the cast, as MovieAlign has just the values 0 to 2.
          if (align > 2) return fail("bad alignment");
          s.align = static_cast<MovieAlign>(align);
          if (length > static_cast<std::uint32_t>(lim::kMaxTextBytes)) return fail("text too long");
          if (!r.take(length, text)) return truncated();
          if (!validUtf8(text)) return fail("text is not UTF-8");
          s.text = std::string(text);
          break;
        }
        default:
          return fail("unknown shape kind " + std::to_string(kind));
      }
      m_->shapes.push_back(std::move(s));
    }
    return true;
  }

  bool layers(Reader& r) {
    std::uint32_t n;
    // Shape, last frame, key count and one key of 27 bytes.
    if (!count(r, 33, n, "layers")) return false;
    m_->layers.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      where_ = "LAYS layer " + std::to_string(i);
      MovieLayer layer;
      std::uint32_t shape, last, keys;
      if (!r.u16(shape) || !r.u16(last)) return truncated();
      if (shape >= m_->shapes.size()) return fail("shape " + std::to_string(shape) + " out of range");
      if (!frameNumber(last, "last")) return false;
      if (!count(r, 27, keys, "keys")) return false;
      if (keys == 0) return fail("no keys");
      layer.shape = static_cast<int>(shape);
      layer.lastFrame = static_cast<int>(last);
      layer.keys.resize(keys);
      // Frames count from 1, so starting at 0 lets the first key sit on any frame up to the
      // layer's last. With last = 40, keys at 1, 10, 40 pass, while 1, 10, 10 fails at the
      // repeated 10.
      int previous = 0;
      for (auto& k : layer.keys) {
        std::uint32_t frame, flags;
        if (!r.u16(frame) || !r.u8(flags)) return truncated();
        if (!r.f32(k.x) || !r.f32(k.y) || !r.f32(k.scaleX) || !r.f32(k.scaleY) || !r.f32(k.rotation) || !r.f32(k.alpha))
          return truncated();
        if (!frameNumber(frame, "key")) return false;
        if (static_cast<int>(frame) <= previous || frame > last) return fail("key frames out of order");
        // Bit 0, the tween flag, is the one flag known; a set bit above it refuses the file
        // instead of being ignored.
        if (flags > 1) return fail("unknown key flags");
        // Alpha has its own range of 0 to 1. Scales are held to the coordinate limit alone, so
        // zero and negative scales are accepted.
        if (!sane(k.x) || !sane(k.y) || !sane(k.scaleX) || !sane(k.scaleY) || !sane(k.rotation) ||
            !std::isfinite(k.alpha) || k.alpha < 0 || k.alpha > 1)
          return fail("bad key values");
        previous = static_cast<int>(frame);
        k.frame = previous;
        k.tween = flags == 1;
      }
      m_->layers.push_back(std::move(layer));
    }
    return true;
  }

  // Shared by frame lists and tap areas. The count is a single byte, so count(), which reads 16
  // bits, does not serve here. An action takes at least its op byte, so n may not exceed the bytes
  // left; 0 gives an empty list.
  bool actions(Reader& r, MovieActions& out) {
    std::uint32_t n;
    if (!r.u8(n)) return truncated();
    if (n > r.left()) return fail(std::to_string(n) + " actions do not fit");
    out.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      std::uint32_t op;
      if (!r.u8(op)) return truncated();
      MovieAction a;
      switch (op) {
        case 1:
          a.op = MovieActionOp::Stop;
          break;
        case 2:
          a.op = MovieActionOp::Play;
          break;
        case 6:
          a.op = MovieActionOp::StopSounds;
          break;
        case 8:
          a.op = MovieActionOp::HomeClicked;
          break;
        case 3:
        case 4: {
          a.op = op == 3 ? MovieActionOp::GotoAndPlay : MovieActionOp::GotoAndStop;
          std::uint32_t f;
          if (!r.u16(f)) return truncated();
          // Targets are checked here, so a go-to in the finished movie names a frame that exists.
          if (!frameNumber(f, "go-to")) return false;
          a.frame = static_cast<int>(f);
          break;
        }
        case 5: {
          a.op = MovieActionOp::PlaySound;
          std::uint32_t s;
          if (!r.u16(s)) return truncated();
          if (s >= m_->sounds.size()) return fail("sound " + std::to_string(s) + " out of range");
          a.sound = static_cast<int>(s);
          break;
        }
        case 7:
          a.op = MovieActionOp::Evaluate;
          // Eight doubles, 64 bytes in all. They must be finite but are not held to the coordinate
          // limit.
          for (double& v : a.numbers) {
            if (!r.f64(v)) return truncated();
            if (!std::isfinite(v)) return fail("evaluate number is not finite");
          }
          break;
        default:
          return fail("unknown action " + std::to_string(op));
      }
      out.push_back(a);
    }
    return true;
  }

  bool frameActions(Reader& r) {
    std::uint32_t n;
    if (!count(r, 3, n, "frame action lists")) return false;
    m_->frameActions.reserve(n);
    int previous = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
      where_ = "ACTS list " + std::to_string(i);
      std::uint32_t frame;
      if (!r.u16(frame)) return truncated();
      if (!frameNumber(frame, "action")) return false;
      // MovieData::actionsAt searches this list by halving, so the frames must rise. Refusing
      // equal frames also leaves at most one list per frame.
      if (static_cast<int>(frame) <= previous) return fail("frames out of order");
      previous = static_cast<int>(frame);
      MovieFrameActions fa;
      fa.frame = previous;
      if (!actions(r, fa.actions)) return false;
      m_->frameActions.push_back(std::move(fa));
    }
    return true;
  }

  bool areas(Reader& r) {
    std::uint32_t n;
    // Name length and one letter, a rectangle, two frames and an empty action list.
    if (!count(r, 23, n, "areas")) return false;
    m_->areas.reserve(n);
    // Holds the names seen so far, so that a second area of the same name is refused.
    std::set<std::string, std::less<>> names;
    for (std::uint32_t i = 0; i < n; ++i) {
      where_ = "AREA area " + std::to_string(i);
      MovieArea a;
      std::uint32_t length, first, last;
      std::string_view name;
      if (!r.u8(length) || !r.take(length, name)) return truncated();
      // Runs before the duplicate check, so the name quoted there consists of letters, digits and
      // underscores.
      if (!validName(name)) return fail("bad name");
      if (!names.insert(std::string(name)).second) return fail("name " + std::string(name) + " used twice");
      a.name = std::string(name);
      if (!r.f32(a.x) || !r.f32(a.y) || !r.f32(a.w) || !r.f32(a.h) || !r.u16(first) || !r.u16(last)) return truncated();
      if (!sane(a.x) || !sane(a.y) || !sane(a.w) || !sane(a.h) || a.w <= 0 || a.h <= 0) return fail("bad rectangle");
      if (!frameNumber(first, "first") || !frameNumber(last, "last")) return false;
      // Equal frames are allowed and give an area that lives for one frame.
      if (first > last) return fail("first frame after last");
      a.firstFrame = static_cast<int>(first);
      a.lastFrame = static_cast<int>(last);
      if (!actions(r, a.actions)) return false;
      m_->areas.push_back(std::move(a));
    }
    return true;
  }

  // A view of the caller's buffer, which must stay unchanged until run() returns. Its size also
  // sets the picture budget.
  std::string_view whole_;
  MovieData* m_ = nullptr;
  // The place now being read, such as "LAYS layer 3", which fail() puts before the reason.
  std::string where_;
  std::string error_;
};

}  // namespace

// Each call gets a fresh Parser, because a reason or place left from an earlier run would stay in
// the messages.
std::shared_ptr<const MovieData> parseMovie(std::string_view bytes, std::string& error) {
  return Parser(bytes).run(error);
}

// Finds the first list whose frame is not below the one asked for, then tests for an exact match.
// With lists on 1, 10 and 40, asking for 10 ends at index 1 and matches; asking for 20 ends at
// index 2, frame 40, and gives nullptr. The result points into this MovieData and must not outlive
// it.
const MovieActions* MovieData::actionsAt(int frame) const {
  std::size_t lo = 0, hi = frameActions.size();
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    if (frameActions[mid].frame < frame) lo = mid + 1;
    else hi = mid;
  }
  return lo < frameActions.size() && frameActions[lo].frame == frame ? &frameActions[lo].actions : nullptr;
}

// Counts the actions as written, not how often they run: one Evaluate in a frame that loops counts
// once. The lists are walked anew on each call.
int MovieData::evaluateCalls() const {
  int n = 0;
  auto countIn = [&n](const MovieActions& list) {
    for (const auto& a : list)
      if (a.op == MovieActionOp::Evaluate) ++n;
  };
  for (const auto& f : frameActions) countIn(f.actions);
  for (const auto& a : areas) countIn(a.actions);
  return n;
}

}  // namespace kh
