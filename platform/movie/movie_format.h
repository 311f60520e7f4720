// Our movie format, in memory: the stage, pictures and sounds, the shapes that frames show,
// the layers that place them frame by frame, frame actions and tap areas. Movies are data:
// the only things a movie can do are the actions below, and the only calls it can make into
// the app are `evaluate` (eight numbers) and `home_Clicked`. The file layout, byte by byte,
// is in docs/movie-format.md; movie_parser reads it, movie_writer writes it.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/image.h"

namespace kh {

// "\x8BKMV\r\n\x1A\n": a high byte first (not text), then line ends and EOF that a text-mode
// copy would damage.
inline constexpr char kMovieMagic[8] = {'\x8b', 'K', 'M', 'V', '\r', '\n', '\x1a', '\n'};
inline constexpr int kMovieVersion = 1;

// Limits the parser holds every file to.
namespace movie_limits {
// A movie file is read whole into memory before it is parsed; larger files are refused
// unread.
inline constexpr std::uint64_t kMaxFileBytes = 128ull << 20;
inline constexpr int kMaxStageSide = 4096;
inline constexpr int kMaxFps = 120;
inline constexpr int kMaxFrames = 65535;
inline constexpr int kMaxPictureSide = ::kh::kMaxPictureSide;
// Decoded pictures take at most this many bytes per byte of the file, and this many in all.
inline constexpr std::uint64_t kPictureBytesPerFileByte = 2048;
inline constexpr std::uint64_t kMaxPictureBytes = 64ull << 20;
inline constexpr int kMaxPolygonPoints = 4096;
inline constexpr int kMaxTextBytes = 1024;
inline constexpr float kMaxFontSize = 400;
inline constexpr float kMaxCoordinate = 100000;  // positions, sizes, scales, angles
inline constexpr int kMaxAreaName = 64;
// Frames a movie may enter in one go (jumps that lead to jumps); past it the movie stops.
inline constexpr int kMaxJumpsPerStep = 64;
}  // namespace movie_limits

enum class MovieActionOp : std::uint8_t {
  Stop = 1,
  Play = 2,
  GotoAndPlay = 3,
  GotoAndStop = 4,
  PlaySound = 5,
  StopSounds = 6,
  Evaluate = 7,     // host call: eight numbers
  HomeClicked = 8,  // host call
};

struct MovieAction {
  MovieActionOp op = MovieActionOp::Stop;
  int frame = 0;                    // GotoAndPlay, GotoAndStop: 1..frameCount
  int sound = 0;                    // PlaySound: index into sounds
  std::array<double, 8> numbers{};  // Evaluate
};
using MovieActions = std::vector<MovieAction>;

enum class MovieShapeKind : std::uint8_t { Rect = 1, Ellipse = 2, Polygon = 3, Picture = 4, Text = 5 };
enum class MovieAlign : std::uint8_t { Center = 0, Left = 1, Right = 2 };

struct MoviePoint {
  float x = 0, y = 0;
};

// A shape in its own coordinates; a layer's transform places it on the stage.
struct MovieShape {
  MovieShapeKind kind = MovieShapeKind::Rect;
  // The box of a rectangle, of the ellipse inscribed in it, of a picture (stretched to fill
  // it) and of a text line (aligned in it, centred vertically, shrunk to fit its width).
  float x = 0, y = 0, w = 0, h = 0;
  std::uint32_t color = 0xff000000;      // ARGB: fill of rect, ellipse, polygon; text colour
  std::vector<MoviePoint> points;        // polygon outline
  std::vector<std::uint16_t> triangles;  // polygon fill: index triples into points
  int picture = 0;                       // picture index
  std::string text;                      // UTF-8, Persian allowed
  float fontSize = 24;
  MovieAlign align = MovieAlign::Center;
};

// A layer's placement from its frame on: position, scale, rotation (degrees, clockwise on
// the screen), alpha 0..1. With tween set the values move linearly to the next key.
struct MovieKey {
  int frame = 1;
  bool tween = false;
  float x = 0, y = 0, scaleX = 1, scaleY = 1, rotation = 0, alpha = 1;
};

// One shape on the timeline: shown from its first key's frame to lastFrame, drawn above the
// layers before it.
struct MovieLayer {
  int shape = 0;
  int lastFrame = 1;
  std::vector<MovieKey> keys;  // frames strictly increasing, all <= lastFrame
};

struct MoviePicture {
  int width = 0, height = 0;           // as declared; the PNG must have this size
  std::string png;                     // encoded; the parser drops it once decoded
  std::shared_ptr<const Image> image;  // set by the parser
};

struct MovieFrameActions {
  int frame = 1;
  MovieActions actions;
};

// A rectangle of the stage that runs its actions when tapped on frames first..last.
struct MovieArea {
  std::string name;  // unique in the movie: letters, digits, '_'
  float x = 0, y = 0, w = 0, h = 0;
  int firstFrame = 1, lastFrame = 1;
  MovieActions actions;
};

struct MovieData {
  int width = 800, height = 600;  // stage size
  int fps = 30;
  int frameCount = 1;            // frames count from 1
  std::uint32_t background = 0;  // ARGB; transparent: none
  std::vector<MoviePicture> pictures;
  std::vector<std::string> sounds;  // WAV or OGG file images
  std::vector<MovieShape> shapes;
  std::vector<MovieLayer> layers;
  std::vector<MovieFrameActions> frameActions;  // frames strictly increasing
  std::vector<MovieArea> areas;

  // The actions of a frame, or nullptr.
  const MovieActions* actionsAt(int frame) const;
  // Evaluate actions in frames and areas (what `movie info` reports).
  int evaluateCalls() const;
};

}  // namespace kh
