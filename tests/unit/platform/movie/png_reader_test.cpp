// The PNG reader for movie pictures: every PNG it reads decodes to the pixels SDL_image
// (libpng) gives, over colour types, filters, transparency and split image data; and what
// it declines (other depths, interlacing, damage of every kind) is left to SDL_image, whose
// verdict stands in decodeMoviePng.
#include <gtest/gtest.h>

#include <libdeflate.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "alloc_meter.h"
#include "fuzz/checks/fuzz_checks.h"
#include "platform/media/png_reader.h"
#include "platform/movie/movie_picture.h"
#include "support/fuzz_inputs.h"

namespace kh {
namespace {

// PNG stores its numbers with the highest byte first: 13 is appended as 00 00 00 0d.
void putBe32(std::string& s, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}

// Builds a PNG chunk: length, four-letter type, body, checksum. The length counts the body alone,
// while the checksum covers type and body, which is why those two are joined first. An empty body
// gives 12 bytes.
std::string chunk(const char* type, const std::string& body) {
  std::string c;
  putBe32(c, static_cast<std::uint32_t>(body.size()));
  std::string typed = std::string(type, 4) + body;
  c += typed;
  putBe32(c, static_cast<std::uint32_t>(libdeflate_crc32(0, typed.data(), typed.size())));
  return c;
}

// Compresses into a full zlib stream, including its own checksum at the end. The buffer starts at
// the largest size the result can have and is then cut to the size written.
std::string zlib(const std::string& raw) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(6);
  std::string out(libdeflate_zlib_compress_bound(c, raw.size()), '\0');
  out.resize(libdeflate_zlib_compress(c, raw.data(), raw.size(), out.data(), out.size()));
  libdeflate_free_compressor(c);
  return out;
}

// The PNG Paeth predictor: of left (a), above (b) and upper left (c), it picks the one nearest to
// a + b - c. Ties go to a, then b, an order a decoder must share. With a = 10, b = 20, c = 10 the
// sum is 20, so b is chosen.
int paethPredict(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// A PNG written here, so that every colour type, depth and filter can be made.
struct TestPng {
  // Nine rows are enough for y % 5 to use each of the five filters, and an odd width keeps rows
  // from lining up with even steps.
  int w = 13, h = 9;
  int depth = 8, colourType = 6, interlace = 0;
  // Has to be set together with depth: depth goes into the header, this one shapes the data, and
  // nothing links the two.
  int bytesPerSample = 1;
  std::string palette;  // PLTE body
  std::string trns;     // tRNS body
  int filterOf = -1;    // -1: row y uses filter y % 5
  int idatPieces = 1;
  // The factors make neighbouring pixels, rows and channels differ, so a mixed-up filter or
  // channel order changes the result. For palette pictures the value is an index, so those cases
  // put in their own function.
  std::function<int(int x, int y, int channel)> sample = [](int x, int y, int ch) {
    return (x * 37 + y * 91 + ch * 53 + x * y * 7) & 0xff;
  };

  // Grey (0) and palette (3) have one channel, grey with alpha (4) two, RGB (2) three, and RGBA
  // (6) four.
  int channels() const {
    return colourType == 0 || colourType == 3 ? 1 : colourType == 4 ? 2 : colourType == 2 ? 3 : 4;
  }

  // The filtered image data (before compression).
  std::string filtered() const {
    // bpp is also the filters' step to the left: they compare a byte with the same byte of the
    // previous pixel, not with the byte just before it.
    const int bpp = channels() * bytesPerSample, stride = w * bpp;
    // rows keeps the unfiltered bytes, because the predictors below work from the original
    // neighbours, as a decoder does with those it has already restored.
    std::vector<std::vector<int>> rows(static_cast<std::size_t>(h), std::vector<int>(static_cast<std::size_t>(stride)));
    // The second byte of a 16-bit sample is the first xor 0x5a, so the two halves differ and
    // taking the wrong one would show.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int ch = 0; ch < channels(); ++ch)
          for (int b = 0; b < bytesPerSample; ++b)
            rows[y][static_cast<std::size_t>(x * bpp + ch * bytesPerSample + b)] = sample(x, y, ch) ^ (b * 0x5a);
    std::string raw;
    for (int y = 0; y < h; ++y) {
      int f = filterOf >= 0 ? filterOf : y % 5;
      raw += static_cast<char>(f);
      for (int i = 0; i < stride; ++i) {
        int cur = rows[y][i];
        // Neighbours left of the row or above the picture count as 0, as the PNG format says.
        int a = i >= bpp ? rows[y][i - bpp] : 0, b = y > 0 ? rows[y - 1][i] : 0,
            c = i >= bpp && y > 0 ? rows[y - 1][i - bpp] : 0;
        // Filter 3 rounds the average down. A filter number outside 1 to 4 predicts 0, leaving the
        // bytes unchanged.
        int pred = f == 1 ? a : f == 2 ? b : f == 3 ? (a + b) / 2 : f == 4 ? paethPredict(a, b, c) : 0;
        // The difference wraps at 256: a byte of 5 predicted as 10 is stored as 251, and 251 + 10
        // gives 5 again in the decoder.
        raw += static_cast<char>((cur - pred) & 0xff);
      }
    }
    return raw;
  }

  // Takes the compressed data from outside, so that a case can pass a damaged or wrongly sized
  // stream inside chunks whose checksums are right.
  std::string png(const std::string& zdata) const {
    std::string s("\x89PNG\r\n\x1a\n", 8), ihdr;
    putBe32(ihdr, static_cast<std::uint32_t>(w));
    putBe32(ihdr, static_cast<std::uint32_t>(h));
    ihdr += static_cast<char>(depth);
    ihdr += static_cast<char>(colourType);
    // The compression and filter methods, both 0. The length is given because a plain literal
    // would end at its first zero byte.
    ihdr += std::string("\0\0", 2);
    ihdr += static_cast<char>(interlace);
    s += chunk("IHDR", ihdr);
    // A text chunk that a reader has to step over. 22 counts the zero byte between keyword and
    // text: 7 + 1 + 14.
    s += chunk("tEXt", std::string("Comment\0made by a test", 22));
    // Order matters: the format wants the palette before its transparency, and both before the
    // image data.
    if (!palette.empty()) s += chunk("PLTE", palette);
    if (!trns.empty()) s += chunk("tRNS", trns);
    // Adding 1 keeps the piece size above zero and the number of chunks at idatPieces or below:
    // 100 bytes in 7 pieces gives a size of 15 and 7 chunks. idatPieces must be at least 1.
    const std::size_t piece = zdata.size() / static_cast<std::size_t>(idatPieces) + 1;
    for (std::size_t at = 0; at < zdata.size(); at += piece) s += chunk("IDAT", zdata.substr(at, piece));
    s += chunk("IEND", "");
    return s;
  }
  std::string png() const { return png(zlib(filtered())); }
};

// Builds n entries of three bytes. The middle one, 255 - i, differs for every i up to 255, so no
// two entries share a colour and a wrong index is seen.
std::string paletteOf(int n) {
  std::string p;
  for (int i = 0; i < n; ++i) p += {static_cast<char>(i * 3), static_cast<char>(255 - i), static_cast<char>(i * 7)};
  return p;
}

// What SDL_image makes of a PNG, as ARGB8888; empty when it does not decode.
std::vector<std::uint32_t> bySdlImage(const std::string& png) {
  int w = 0, h = 0;
  return fuzz::pixelsBySdlImage(png, w, h);
}

// Fully clear pixels may keep any colour: only their alpha is compared.
void expectSamePixels(const std::vector<std::uint32_t>& got, const std::vector<std::uint32_t>& want) {
  // A failed ASSERT here leaves this helper, not the test that called it.
  ASSERT_EQ(got.size(), want.size());
  int differing = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    // The rule works from the pixel read: if it is clear, the wanted one must be clear as well;
    // otherwise all four bytes must match.
    bool same = (got[i] >> 24) == 0 ? (want[i] >> 24) == 0 : got[i] == want[i];
    // Three differing pixels are printed and the rest are just counted, so a wholly wrong picture
    // does not flood the output.
    if (!same && ++differing <= 3) ADD_FAILURE() << "pixel " << i << ": " << std::hex << got[i] << " vs " << want[i];
  }
  EXPECT_EQ(differing, 0);
}

// The name becomes part of the gtest name, so it must be unique and made of letters, digits and
// underscores.
struct ReadCase {
  const char* name;
  std::function<TestPng()> make;
};

class PlainPng : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PlainPng, ReadsAsSdlImageDoes) {
  TestPng made = GetParam().make();
  const std::string png = made.png();
  const auto want = bySdlImage(png);
  // Checked first, so that a badly made test picture is reported as such and not as a fault of the
  // reader.
  ASSERT_FALSE(want.empty()) << "SDL_image reads the file";
  Image img;
  ASSERT_TRUE(readPlainPng(png, img));
  EXPECT_EQ(img.width, made.w);
  EXPECT_EQ(img.height, made.h);
  expectSamePixels(img.pixels, want);
}

INSTANTIATE_TEST_SUITE_P(Table, PlainPng,
                         ::testing::ValuesIn(std::vector<ReadCase>{
                             {"rgba_every_filter", [] { return TestPng{}; }},
                             {"rgba_paeth_only",
                              [] {
                                TestPng s;
                                // Paeth on every row includes its edge cases: on the first row the
                                // predictor comes down to the left byte, and on the first pixel of
                                // later rows to the byte above.
                                s.filterOf = 4;
                                s.w = 64;
                                s.h = 40;
                                return s;
                              }},
                             {"rgb",
                              [] {
                                TestPng s;
                                s.colourType = 2;
                                return s;
                              }},
                             {"gray",
                              [] {
                                TestPng s;
                                s.colourType = 0;
                                return s;
                              }},
                             {"gray_alpha",
                              [] {
                                TestPng s;
                                s.colourType = 4;
                                return s;
                              }},
                             {"palette",
                              [] {
                                TestPng s;
                                s.colourType = 3, s.palette = paletteOf(40), s.filterOf = 0;
                                // Indices must stay below the 40 entries. The largest here is 12 +
                                // 3 * 8 = 36.
                                s.sample = [](int x, int y, int) { return (x + 3 * y) % 40; };
                                return s;
                              }},
                             {"palette_with_alpha",
                              [] {
                                TestPng s;
                                // The transparency chunk gives alpha for the first four entries:
                                // clear, half, opaque and nearly clear. Entries past its end count
                                // as opaque.
                                s.colourType = 3, s.palette = paletteOf(40),
                                s.trns = std::string("\x00\x80\xff\x10", 4), s.filterOf = 1;
                                s.sample = [](int x, int y, int) { return (x + 3 * y) % 40; };
                                return s;
                              }},
                             {"rgb_colour_key",
                              [] {
                                TestPng s;
                                // For RGB the chunk names one colour to be clear, as three 16-bit
                                // numbers: 0x10, 0x20, 0x30. The sample function gives that colour
                                // wherever x + y divides by 3, so keyed and ordinary pixels sit
                                // side by side.
                                s.colourType = 2, s.trns = std::string("\x00\x10\x00\x20\x00\x30", 6);
                                s.sample = [](int x, int y, int ch) {
                                  return (x + y) % 3 == 0 ? 0x10 * (ch + 1) : (x * 40 + ch * 9) & 0xff;
                                };
                                return s;
                              }},
                             {"split_image_data",
                              [] {
                                TestPng s;
                                // Seven chunks cut the compressed stream at arbitrary bytes, so
                                // the reader has to join them before or while inflating.
                                s.w = 50, s.h = 30, s.idatPieces = 7;
                                return s;
                              }},
                             {"one_pixel",
                              [] {
                                TestPng s;
                                // The smallest picture: no pixel has a neighbour, so every
                                // predictor works from zeros.
                                s.w = s.h = 1;
                                return s;
                              }},
                         }),
                         [](const ::testing::TestParamInfo<ReadCase>& i) { return std::string(i.param.name); });

struct DeclineCase {
  const char* name;
  std::function<std::string()> make;
  bool sdlReads;  // whether SDL_image reads it (then decodeMoviePng does too)
};

// The change is made to the finished file, after the checksums were worked out, so a flipped byte
// no longer fits its chunk's checksum.
std::string damaged(std::function<void(std::string&)> change, TestPng made = {}) {
  std::string png = made.png();
  change(png);
  return png;
}

// Offset of the first byte of the first IDAT chunk's data.
std::size_t idatData(const std::string& png) { return png.find("IDAT") + 4; }

class DeclinedPng : public ::testing::TestWithParam<DeclineCase> {};

TEST_P(DeclinedPng, IsLeftToSdlImage) {
  const std::string png = GetParam().make();
  Image img;
  EXPECT_FALSE(readPlainPng(png, img));
  // Declining must also leave the image empty, so that no half-read picture reaches the caller.
  EXPECT_TRUE(img.pixels.empty());
  const auto want = bySdlImage(png);
  // Holds the table to what SDL_image really does, so a wrong sdlReads value fails here.
  EXPECT_EQ(!want.empty(), GetParam().sdlReads);
  int w = 0, h = 0;
  std::string error;
  // The size is read first and handed to the decoder. A file whose size cannot be read counts as
  // not decoded.
  auto decoded = pngSize(png, w, h) ? decodeMoviePng(png, w, h, error) : nullptr;
  if (GetParam().sdlReads) {
    ASSERT_TRUE(decoded) << error;
    expectSamePixels(decoded->pixels, want);
  } else {
    EXPECT_FALSE(decoded);
  }
}

// In the cases that edit a finished file, ZZZZ goes in four bytes before the letters IDAT, where
// that chunk's length begins. Its capital first letter marks it as critical, so a reader that does
// not know it may not skip it. Cutting 12 bytes removes exactly the empty IEND chunk, and
// SDL_image still reads that file, while a cut 10 bytes into the image data fails in both.
INSTANTIATE_TEST_SUITE_P(
    Table, DeclinedPng,
    ::testing::ValuesIn(std::vector<DeclineCase>{
        {"sixteen_bits",
         [] {
           TestPng s;
           s.depth = 16, s.bytesPerSample = 2;
           return s.png();
         },
         true},
        {"palette_single_key",
         [] {
           TestPng s;
           // Alpha 255, 0, 255: index 1 is fully clear and the rest are opaque. This form is
           // declined, while the mixed alphas of palette_with_alpha are read.
           s.colourType = 3, s.palette = paletteOf(8), s.trns = std::string("\xff\x00\xff", 3);
           s.sample = [](int x, int y, int) { return (x + y) % 8; };
           return s.png();
         },
         true},
        {"gray_key",
         [] {
           TestPng s;
           // For grey the key is one 16-bit number, here 5.
           s.colourType = 0, s.trns = std::string("\x00\x05", 2);
           return s.png();
         },
         true},
        {"palette_index_past_palette",
         [] {
           TestPng s;
           // x % 6 gives indices up to 5 for a palette that ends at 3. SDL_image still reads the
           // file, so the reader declines it instead of settling what such a pixel looks like.
           s.colourType = 3, s.palette = paletteOf(4), s.filterOf = 0;
           s.sample = [](int x, int, int) { return x % 6; };
           return s.png();
         },
         true},
        {"chunk_checksum", [] { return damaged([](std::string& p) { p[idatData(p) + 3] ^= 0x40; }); }, false},
        {"image_data_checksum",
         [] {
           // The zlib stream's own checksum is wrong, the chunk's is right.
           TestPng s;
           std::string z = zlib(s.filtered());
           z[z.size() - 1] ^= 1;
           return s.png(z);
         },
         false},
        {"too_little_image_data",
         [] {
           TestPng s;
           std::string raw = s.filtered();
           // A row is 1 + 13 * 4 = 53 bytes and the picture 9 * 53 = 477. Only 457 are compressed,
           // so all checksums hold and the last row is 20 bytes short.
           return s.png(zlib(raw.substr(0, raw.size() - 20)));
         },
         false},
        {"too_much_image_data",
         [] {
           TestPng s;
           // 40 bytes follow the 477 the picture needs. SDL_image ignores them; this reader
           // declines.
           return s.png(zlib(s.filtered() + std::string(40, '\0')));
         },
         true},
        {"unknown_filter",
         [] {
           TestPng s;
           std::string raw = s.filtered();
           // The first byte of the raw data is row 0's filter number, and PNG defines 0 to 4.
           // Compressing after the change keeps the checksums right, so the filter number itself
           // must be what is refused.
           raw[0] = 9;
           return s.png(zlib(raw));
         },
         false},
        {"unknown_critical_chunk",
         [] { return damaged([](std::string& p) { p.insert(p.find("IDAT") - 4, chunk("ZZZZ", "x")); }); }, false},
        {"no_end", [] { return damaged([](std::string& p) { p.resize(p.size() - 12); }); }, true},
        {"truncated_inside_data", [] { return damaged([](std::string& p) { p.resize(idatData(p) + 10); }); }, false},
    }),
    [](const ::testing::TestParamInfo<DeclineCase>& i) { return std::string(i.param.name); });

// A PNG whose header is made to claim another size (its checksum made right again).
std::string claiming(std::uint32_t w, std::uint32_t h, TestPng made = {}) {
  std::string png = made.png();
  std::string ihdr;
  putBe32(ihdr, w);
  putBe32(ihdr, h);
  // Width and height start at 16: 8 bytes of signature, 4 of length, 4 of type.
  png.replace(16, 8, ihdr);
  std::string crc;
  // The checksum covers the type and the 13 header bytes, 17 from offset 12, and is stored right
  // after them at 29. Left stale, it would get the file refused before its size mattered.
  putBe32(crc, static_cast<std::uint32_t>(libdeflate_crc32(0, png.data() + 12, 17)));
  png.replace(29, 4, crc);
  return png;
}

// The header alone once made the reader allocate 1 GiB from 69 bytes. Now it allocates
// nothing for a picture past the side cap, nor for one whose image data is far too short
// to inflate to the size its header declares.
TEST(PlainPng, NothingIsAllocatedForAPictureItsBytesCannotHold) {
  struct Case {
    const char* what;
    std::string png;
    bool reads;
  };
  TestPng wide;
  wide.w = kMaxPictureSide, wide.h = 2;
  TestPng wider = wide;
  wider.w = kMaxPictureSide + 1;
  // The claiming cases keep the data of a 13 x 9 picture. Even 4096 x 40 would need 640 KiB of
  // pixels, well over the limit checked below, so allocating from the header alone fails the test.
  const Case cases[] = {
      {"16384 x 16384 from a few dozen bytes", claiming(16384, 16384), false},
      {"4096 x 4096 from a few dozen bytes", claiming(4096, 4096), false},
      {"4096 x 40 from a few dozen bytes", claiming(4096, 40), false},
      {"a side one past the cap, with all its data", wider.png(), false},
      {"a side at the cap, with all its data", wide.png(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts after the files above were built, so their memory is not part of what is measured.
    test::AllocMeter meter;
    Image img;
    EXPECT_EQ(readPlainPng(c.png, img), c.reads);
    // A declined picture gets no pixel allowance: three times the file plus 64 KiB is all it may
    // take. One that is read may also use twice its pixel size. Starting with std::size_t{4} keeps
    // the product out of int.
    const std::size_t pixels = c.reads ? std::size_t{4} * img.width * img.height : 0;
    EXPECT_LE(meter.peakAbove(), 3 * c.png.size() + 2 * pixels + 64 * 1024);
  }
}

// The PNG fuzz target's kept inputs, replayed through its check (read here exactly as
// SDL_image reads them, or declined).
TEST(PlainPng, FuzzCorpusAndRegressionsHold) {
  const auto inputs = test::fuzzInputs("png");
  // Without a least number, an empty input folder would pass with nothing checked.
  EXPECT_GE(inputs.size(), 10u);
  int read = 0;
  for (const auto& in : inputs) {
    // The check returns an empty string when it holds and a message otherwise, which gtest then
    // prints.
    EXPECT_EQ(fuzz::checkPng(in.bytes), "") << in.file;
    Image img;
    read += readPlainPng(in.bytes, img);
  }
  // A reader that declined everything would satisfy the check above, so a number of files must
  // really be read.
  EXPECT_GE(read, 8) << "the seeds are PNGs this reader reads";
}

// The movie writer's own pictures (what the studio and the benchmark make) are read here.
TEST(PlainPng, PicturesTheMovieWriterMakesAreReadHere) {
  Image img;
  img.width = 31;
  img.height = 17;
  // The unsigned product wraps and spreads the bits over all channels. Two pixels in three are
  // made opaque; the others keep the product's top byte as alpha, and pixel 0 comes out fully
  // clear.
  for (int i = 0; i < img.width * img.height; ++i)
    img.pixels.push_back(static_cast<std::uint32_t>(i * 2654435761u) | (i % 3 ? 0xff000000u : 0u));
  const std::string png = encodePng(img);
  Image back;
  ASSERT_TRUE(readPlainPng(png, back));
  expectSamePixels(back.pixels, img.pixels);
}

// The app's own art, made by other tools: whatever of it this reader takes, it reads as
// SDL_image does (the smaller files, so the test stays quick).
TEST(PlainPng, TheAppsArtReadsAsSdlImageReadsIt) {
  int read = 0, files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(KAHKESHAN_APPDIR "/assets")) {
    if (e.path().extension() != ".png" || e.file_size() > 40000) continue;
    SCOPED_TRACE(e.path().string());
    std::ifstream in(e.path(), std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), {});
    ++files;
    Image img;
    // Declining one of these files is no failure, as SDL_image reads it then; the comparison is
    // for those taken.
    if (!readPlainPng(png, img)) continue;
    ++read;
    expectSamePixels(img.pixels, bySdlImage(png));
  }
  // Both counts must be above zero: no files found, or every file declined, would otherwise pass
  // without comparing a pixel.
  EXPECT_GT(files, 0);
  EXPECT_GT(read, 0);
}

}  // namespace
}  // namespace kh
