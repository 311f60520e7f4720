// The lesson catalogue: worked rows, the id lists per book and the names that look alike
// but are not (book digit vs planet, Riazi's capital letter, tile and handler prefixes).
#include "catalogue/catalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>

using kh::LessonKind;

namespace {

const kh::Lesson& lesson(int id) {
  const kh::Lesson* l = kh::findLesson(id);
  if (!l) throw std::runtime_error("no lesson " + std::to_string(id));
  return *l;
}

}  // namespace

TEST(CatalogueLessons, WorkedRows) {
  struct Row {
    int id;
    const char* idField;
    const char* package;
    const char* url;
    const char* presence;
    const char* screen;  // nullptr: none
    const char* tile;
    const char* download;
  };
  const std::string ext = ".kmv";
  const std::vector<Row> rows = {
      {411, "o_1", "f1.zip", "/korvane/zir04/olum/f1.zip", "olum/f1", "p5_1", "o_f1", "o_f1_download"},
      {4314, "fa_14", "f14.zip", "/korvane/zir04/farsi/f14.zip", "farsi/f14", "p2_14", "ns_f14", "f_f14_download"},
      {4617, "qu_17", "namaz.zip", "/korvane/zir04/qoran/namaz.zip", "qoran/namaz", "p1_17", "namaz", "q_f17_download"},
      {4616, "qu_16", "vozu.zip", "/korvane/zir04/qoran/vozu.zip", "qoran/vozu", "p1_16", "vozu", "q_f16_download"},
      {4710, "sh_10", "sh_f10_a1.kmv.zip", "/korvane/zir04/sher/sh_f10_a1.kmv.zip", "sher/sh_f10_a1.kmv", "p3_10",
       "sh_f10", "s_f10_download"},
      {4116, "o_16", "sh_olum2.kmv.zip", "/korvane/zir04/olum/sher/sh_olum2.kmv.zip", "olum/sher/sh_olum2.kmv", nullptr,
       "sh_olum2", "o_f16_download"},
      {413, "o_3", "f3.zip", "/korvane/zir04/olum/f3.zip", "olum/f3", "p5_3", "o_f3", "o_f3_download"},
      {4310, "fa_10", "f10.zip", "/korvane/zir04/farsi/f10.zip", "farsi/f10", "p2_10", "ns_f10", "f_f10_download"},
      {4222, "mo_22", "f22.zip", "/korvane/zir04/ejtemai/f22.zip", "ejtemai/f22", "p7_22", "ej_f22", "mo_f22_download"},
      {447, "ri_7", "f7.zip", "/korvane/zir04/Riazi/f7.zip", "Riazi/f7", "p6_7", "r_f7", "ri_f7_download"},
      {4810, "gh_10", "lf_f10_a1.kmv.zip", "/korvane/zir04/littlefox/lf_f10_a1.kmv.zip", "littlefox/lf_f10_a1.kmv",
       "p8_10", "lf_f10", "g_f10_download"},
      {4517, "di_17", "f17.zip", "/korvane/zir04/dikte/f17.zip", "dikte/f17", "p4_17", "d_f17", "d_f17_download"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    const kh::Lesson& l = lesson(r.id);
    EXPECT_EQ(l.idField(), r.idField);
    EXPECT_EQ(l.packageFileName(ext), r.package);
    EXPECT_EQ(l.urlPath(ext), r.url);
    EXPECT_EQ(l.presencePath(ext), r.presence);
    if (r.screen) {
      EXPECT_EQ(l.screenLabel(), std::optional<std::string>(r.screen));
    } else {
      EXPECT_FALSE(l.screenLabel().has_value());
    }
    EXPECT_EQ(l.tileName(), r.tile);
    EXPECT_EQ(l.tapHandlerName(), std::string(r.tile) + "_Clicked");
    EXPECT_EQ(l.downloadHandlerName(), r.download);
    EXPECT_EQ(l.downloadButtonName(), "dl_" + std::to_string(r.id));
    EXPECT_EQ(l.progressControlName(), "prog_" + std::to_string(r.id));
    EXPECT_EQ(l.zipPath(ext), std::string(r.url).substr(kh::kContentUrlPrefix.size()));
  }
}

TEST(CatalogueLessons, MovieExtensionIsAParameter) {
  EXPECT_EQ(lesson(4115).packageFileName(".anim"), "sh_olum1.anim.zip");
  EXPECT_EQ(lesson(4115).presencePath(".anim"), "olum/sher/sh_olum1.anim");
  EXPECT_EQ(lesson(481).presencePath(""), "littlefox/lf_f1_a1");
  EXPECT_EQ(lesson(411).packageFileName(".anim"), "f1.zip") << "lesson folders carry no movie ext";
  EXPECT_EQ(lesson(4117).packageFolder(), "olum/sher");
  EXPECT_EQ(lesson(4117).zipPath(".kmv"), "olum/sher/sh_olum3.kmv.zip");
}

TEST(CatalogueLessons, IdsThatNameNoLesson) {
  for (int id : {438, 439, 458, 459, 4114, 0, 41, 4, 4618, 4223, 448, 4811, 4713, 4118, 491, 401})
    EXPECT_EQ(kh::findLesson(id), nullptr) << id;
  for (const auto& b : kh::books())
    for (int id : {438, 439, 458, 459, 4114}) EXPECT_FALSE(kh::bookOwnsLesson(b, id)) << b.code << " " << id;
}

TEST(CatalogueBooks, TableAndCounts) {
  struct Expect {
    int planet;
    const char* code;
    int digit;
    const char* folder;
    const char* itemPrefix;
    std::size_t lessons;
    std::size_t orderedIds;
  };
  const std::vector<Expect> table = {
      {1, "qu", 6, "qoran", "q", 17, 15},    {2, "fa", 3, "farsi", "ns", 15, 15},
      {3, "sh", 7, "sher", "sh", 12, 12},    {4, "di", 5, "dikte", "d", 15, 15},
      {5, "o", 1, "olum", "o", 16, 13},      {6, "ri", 4, "Riazi", "r", 7, 7},
      {7, "mo", 2, "ejtemai", "ej", 22, 22}, {8, "gh", 8, "littlefox", "lf", 10, 10},
  };
  ASSERT_EQ(kh::books().size(), table.size());
  std::size_t total = 0;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const auto& b = kh::books()[i];
    const auto& e = table[i];
    SCOPED_TRACE(e.code);
    EXPECT_EQ(b.planet, e.planet);
    EXPECT_EQ(b.code, e.code);
    EXPECT_EQ(b.digit, e.digit);
    EXPECT_EQ(b.folder, e.folder);
    EXPECT_EQ(b.itemPrefix, e.itemPrefix);
    EXPECT_EQ(b.screenLabel(), "PLANET" + std::to_string(e.planet));
    EXPECT_EQ(b.idListName(), std::string(e.code) + "_id");
    EXPECT_EQ(kh::lessonsOfBook(b).size(), e.lessons);
    EXPECT_EQ(kh::orderedLessonIds(b).size(), e.orderedIds);
    EXPECT_EQ(kh::findBookByCode(e.code), &b);
    EXPECT_EQ(kh::findBookByPlanet(e.planet), &b);
    EXPECT_EQ(kh::findBookByFolder(e.folder), &b);
    for (const kh::Lesson* l : kh::lessonsOfBook(b)) {
      EXPECT_TRUE(kh::bookOwnsLesson(b, l->id));
      EXPECT_EQ(kh::findLesson(l->id), l);
      const std::string id = std::to_string(l->id);
      EXPECT_EQ(id.substr(0, 2), "4" + std::to_string(e.digit));
      EXPECT_EQ(id.substr(2), std::to_string(l->number));
    }
    total += e.lessons;
  }
  EXPECT_EQ(total, 114u);
  EXPECT_EQ(kh::lessons().size(), 114u);
  EXPECT_EQ(kh::findBookByPlanet(0), nullptr);
  EXPECT_EQ(kh::findBookByPlanet(9), nullptr);
  EXPECT_EQ(kh::findBookByCode("ej"), nullptr) << "ej is ejtemai's item prefix, not its code";
  EXPECT_EQ(kh::findBookByFolder("riazi"), nullptr) << "folder names are case-sensitive";
}

TEST(CatalogueBooks, OrderedIdListsLeaveOutNamedAndPoemLessons) {
  const auto qu = kh::orderedLessonIds(*kh::findBookByCode("qu"));
  ASSERT_FALSE(qu.empty());
  EXPECT_EQ(qu.front(), 461);
  EXPECT_EQ(qu.back(), 4615);
  const auto o = kh::orderedLessonIds(*kh::findBookByCode("o"));
  EXPECT_EQ(o, (std::vector<int>{411, 412, 413, 414, 415, 416, 417, 418, 419, 4110, 4111, 4112, 4113}));
  const auto fa = kh::orderedLessonIds(*kh::findBookByCode("fa"));
  EXPECT_EQ(fa, (std::vector<int>{431, 432, 433, 434, 435, 436, 437, 4310, 4311, 4312, 4313, 4314, 4315, 4316, 4317}));
  // Row operations still know the named and poem lessons.
  EXPECT_TRUE(kh::bookOwnsLesson(*kh::findBookByCode("qu"), 4617));
  EXPECT_TRUE(kh::bookOwnsLesson(*kh::findBookByCode("o"), 4115));
  EXPECT_FALSE(kh::bookOwnsLesson(*kh::findBookByCode("o"), 461));
}

TEST(CatalogueLessons, KindsAndUniqueNames) {
  std::map<LessonKind, int> kinds;
  std::set<int> ids;
  std::set<std::string> fields, urls, presence, tiles, downloads, screens;
  for (const auto& l : kh::lessons()) {
    ++kinds[l.kind];
    ids.insert(l.id);
    fields.insert(l.idField());
    urls.insert(l.urlPath(".kmv"));
    presence.insert(l.presencePath(".kmv"));
    tiles.insert(l.tileName());
    downloads.insert(l.downloadHandlerName());
    if (auto s = l.screenLabel()) screens.insert(*s);
    // Lesson folders exist exactly for the kinds that unpack one.
    EXPECT_EQ(l.lessonFolderName().empty(), l.kind == LessonKind::SingleMovie || l.kind == LessonKind::Poem) << l.id;
    EXPECT_EQ(l.movieName().empty(), !l.lessonFolderName().empty()) << l.id;
  }
  EXPECT_EQ(kinds[LessonKind::LessonFolder], 15 + 15 + 15 + 13 + 7 + 22);
  EXPECT_EQ(kinds[LessonKind::NamedQoran], 2);
  EXPECT_EQ(kinds[LessonKind::SingleMovie], 22);
  EXPECT_EQ(kinds[LessonKind::Poem], 3);
  for (const auto* set : {&fields, &urls, &presence, &tiles, &downloads}) EXPECT_EQ(set->size(), 114u);
  EXPECT_EQ(ids.size(), 114u);
  EXPECT_EQ(screens.size(), 111u) << "every lesson but the three poems has a screen";
  EXPECT_EQ(lesson(413).screenLabel(), std::optional<std::string>("p5_3"))
      << "olum has book digit 1 but sits on planet 5";
}
