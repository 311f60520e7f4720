/*
 * Serialises a movie as a fixed header and six tagged sections, in the order PICS, SNDS, SHPS,
 * LAYS, ACTS, AREA. Each section is first built in its own Out, because its length is written
 * ahead of its bytes. Numbers go out least significant byte first, whatever the machine's own
 * order. Values are not range-checked: an integer wider than its field loses its high bits.
 */
#include "platform/movie/movie_writer.h"

#include <cstring>

namespace kh {

namespace {

// The wider writers all end in u8, which keeps the low 8 bits: u32(0x12345678) appends 78 56 34
// 12.
class Out {
 public:
  void u8(std::uint32_t v) { s_ += static_cast<char>(v & 0xff); }
  void u16(std::uint32_t v) {
    u8(v);
    u8(v >> 8);
  }
  void u32(std::uint32_t v) {
    u16(v & 0xffff);
    u16(v >> 16);
  }
  void f32(float v) {
    // Copies the bit pattern instead of converting the value: 1.0f is 0x3f800000 and goes out as
    // 00 00 80 3f.
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u32(bits);
  }
  void f64(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    u32(static_cast<std::uint32_t>(bits));
    u32(static_cast<std::uint32_t>(bits >> 32));
  }
  void bytes(const std::string& b) { s_ += b; }
  void raw(const char* p, std::size_t n) { s_.append(p, n); }
  std::string& str() { return s_; }

 private:
  std::string s_;
};

// Exact up to 65535 entries; a list of 70000 would be counted as 4464.
void count(Out& o, std::size_t n) { o.u16(static_cast<std::uint32_t>(n)); }

void actions(Out& o, const MovieActions& list) {
  // The count is one byte, so it is exact up to 255 actions. An action's size depends on its op: a
  // Stop takes 1 byte, a go-to 3 and an Evaluate 65, so a reader has to know an op to find the
  // action after it.
  o.u8(static_cast<std::uint32_t>(list.size()));
  for (const auto& a : list) {
    o.u8(static_cast<std::uint32_t>(a.op));
    switch (a.op) {
      case MovieActionOp::GotoAndPlay:
      case MovieActionOp::GotoAndStop:
        o.u16(static_cast<std::uint32_t>(a.frame));
        break;
      case MovieActionOp::PlaySound:
        o.u16(static_cast<std::uint32_t>(a.sound));
        break;
      case MovieActionOp::Evaluate:
        for (double v : a.numbers) o.f64(v);
        break;
      default:
        break;
    }
  }
}

void box(Out& o, const MovieShape& s) {
  o.f32(s.x);
  o.f32(s.y);
  o.f32(s.w);
  o.f32(s.h);
}

void section(Out& o, const char* tag, const std::string& payload) {
  o.raw(tag, 4);
  o.u32(static_cast<std::uint32_t>(payload.size()));
  o.bytes(payload);
}

}  // namespace

std::string writeMovie(const MovieData& m) {
  Out o;
  // The header from the magic to the background takes 24 bytes, the two zero fields included.
  o.raw(kMovieMagic, 8);
  o.u16(static_cast<std::uint32_t>(kMovieVersion));
  o.u16(static_cast<std::uint32_t>(m.width));
  o.u16(static_cast<std::uint32_t>(m.height));
  o.u8(static_cast<std::uint32_t>(m.fps));
  o.u8(0);
  o.u16(static_cast<std::uint32_t>(m.frameCount));
  o.u16(0);
  o.u32(m.background);

  Out pics;
  count(pics, m.pictures.size());
  for (const auto& p : m.pictures) {
    pics.u16(static_cast<std::uint32_t>(p.width));
    pics.u16(static_cast<std::uint32_t>(p.height));
    pics.u32(static_cast<std::uint32_t>(p.png.size()));
    pics.bytes(p.png);
  }
  section(o, "PICS", pics.str());

  Out snds;
  count(snds, m.sounds.size());
  for (const auto& s : m.sounds) {
    snds.u32(static_cast<std::uint32_t>(s.size()));
    snds.bytes(s);
  }
  section(o, "SNDS", snds.str());

  Out shps;
  count(shps, m.shapes.size());
  for (const auto& s : m.shapes) {
    shps.u8(static_cast<std::uint32_t>(s.kind));
    switch (s.kind) {
      case MovieShapeKind::Rect:
      case MovieShapeKind::Ellipse:
        box(shps, s);
        shps.u32(s.color);
        break;
      case MovieShapeKind::Polygon:
        shps.u32(s.color);
        count(shps, s.points.size());
        for (const auto& p : s.points) {
          shps.f32(p.x);
          shps.f32(p.y);
        }
        // An incomplete last triangle is left out so that count and data agree: 8 indexes give a
        // count of 2 and 6 indexes written.
        count(shps, s.triangles.size() / 3);
        for (std::size_t i = 0; i < s.triangles.size() / 3 * 3; ++i) shps.u16(s.triangles[i]);
        break;
      case MovieShapeKind::Picture:
        shps.u16(static_cast<std::uint32_t>(s.picture));
        box(shps, s);
        break;
      case MovieShapeKind::Text:
        box(shps, s);
        shps.f32(s.fontSize);
        shps.u32(s.color);
        shps.u8(static_cast<std::uint32_t>(s.align));
        // The length is in bytes, so a character encoded in several bytes counts more than once.
        count(shps, s.text.size());
        shps.bytes(s.text);
        break;
    }
  }
  section(o, "SHPS", shps.str());

  Out lays;
  count(lays, m.layers.size());
  for (const auto& l : m.layers) {
    lays.u16(static_cast<std::uint32_t>(l.shape));
    lays.u16(static_cast<std::uint32_t>(l.lastFrame));
    count(lays, l.keys.size());
    for (const auto& k : l.keys) {
      lays.u16(static_cast<std::uint32_t>(k.frame));
      lays.u8(k.tween ? 1 : 0);
      for (float v : {k.x, k.y, k.scaleX, k.scaleY, k.rotation, k.alpha}) lays.f32(v);
    }
  }
  section(o, "LAYS", lays.str());

  Out acts;
  count(acts, m.frameActions.size());
  for (const auto& f : m.frameActions) {
    acts.u16(static_cast<std::uint32_t>(f.frame));
    actions(acts, f.actions);
  }
  section(o, "ACTS", acts.str());

  Out area;
  count(area, m.areas.size());
  for (const auto& a : m.areas) {
    area.u8(static_cast<std::uint32_t>(a.name.size()));
    area.raw(a.name.data(), a.name.size());
    for (float v : {a.x, a.y, a.w, a.h}) area.f32(v);
    area.u16(static_cast<std::uint32_t>(a.firstFrame));
    area.u16(static_cast<std::uint32_t>(a.lastFrame));
    actions(area, a.actions);
  }
  section(o, "AREA", area.str());
  // str() returns a reference, so without the move the whole file would be copied.
  return std::move(o.str());
}

}  // namespace kh
