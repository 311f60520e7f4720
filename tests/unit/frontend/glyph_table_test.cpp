// The glyph table: it parses, covers every byte of the app's texts, and each glyph it
// names exists in the display font (or the Latin font for ASCII punctuation).
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include "frontend/glyph_table.h"
#include "fuzz/checks/fuzz_checks.h"
#include "platform/base/cp1252.h"
#include "support/fuzz_inputs.h"

namespace kh {
namespace {

const char* kTexts[] = {
    "... IÀ pIÃº yÃQ j¼±ºHj ÏIe nj",
    "!IÀ pIÃº yÃQ j¼±ºHj nj I‰i",
    "!SvÃº toTwj nj SºoT¹ÄH",
    "!I‰i",
};

const GlyphTable& table() { return GlyphTable::standard(KAHKESHAN_APPDIR "/assets"); }

TEST(GlyphTable, CoversEveryByteFrom0x20) {
  for (int b = 0x20; b <= 0xFF; ++b) EXPECT_TRUE(table().covers(static_cast<unsigned char>(b))) << std::hex << b;
  EXPECT_EQ(table().codePoint('!'), U'!');
  EXPECT_EQ(table().codePoint('5'), U'5');
  EXPECT_EQ(table().codePoint('I'), U'\uFE8E') << "alef, final form";
}

TEST(GlyphTable, TheAppTextsReadAsPersian) {
  // Drawn left to right as stored; read right to left they spell the Persian messages.
  EXPECT_EQ(table().toUtf8(glyphBytes("!I‰i")), "!\uFE8E\uFEC4\uFEA7");  // "خطا!"
  EXPECT_EQ(table().toUtf8(glyphBytes("nj")), "\uFEAD\uFEA9");           // "در"
  for (const char* t : kTexts) {
    std::string bytes = glyphBytes(t);
    EXPECT_EQ(bytes.find('?'), std::string::npos) << t << " has a character outside Windows-1252";
    for (unsigned char b : bytes) EXPECT_TRUE(table().covers(b)) << t << ": byte " << std::hex << int(b);
  }
}

TEST(GlyphTable, EveryGlyphIsInTheFonts) {
  ASSERT_EQ(TTF_Init(), 0);
  TTF_Font* arabic = TTF_OpenFont("/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf", 24);
  TTF_Font* latin = TTF_OpenFont("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", 24);
  ASSERT_TRUE(arabic && latin);
  for (int b = 0x20; b <= 0xFF; ++b) {
    char32_t cp = table().codePoint(static_cast<unsigned char>(b));
    EXPECT_TRUE(TTF_GlyphIsProvided32(arabic, cp) || TTF_GlyphIsProvided32(latin, cp))
        << "byte " << std::hex << b << " -> U+" << static_cast<std::uint32_t>(cp);
  }
  TTF_CloseFont(arabic);
  TTF_CloseFont(latin);
  TTF_Quit();
}

TEST(GlyphTable, RejectsBadLines) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"# comment\n41\tFE8D\talef\n", true},
      {"41 FE8D\n", true},
      {"41\n", false},
      {"1FF\tFE8D\n", false},
      {"41\tZZZ\n", false},
      {"41\t110000\n", false},
      {"41\tD800\n", false},  // surrogates are no characters and have no UTF-8 form
      {"41\tDFFF\n", false},
      {"41\tE000\n", true},
  };
  for (const auto& c : cases) {
    GlyphTable t;
    std::string error;
    EXPECT_EQ(GlyphTable::parse(c.text, t, error), c.ok) << c.text;
  }
}

// The glyph table fuzz target's kept inputs, replayed through its check.
TEST(GlyphTable, FuzzCorpusAndRegressionsHold) {
  const auto inputs = test::fuzzInputs("glyph");
  EXPECT_GE(inputs.size(), 3u);
  for (const auto& in : inputs) EXPECT_EQ(fuzz::checkGlyphTable(in.bytes), "") << in.file;
}

}  // namespace
}  // namespace kh
