// Every lesson of the catalogue, row by row: its id, id field, server path, presence path,
// screen label, tile and download handler, written out as the table of the books reads.
#include <gtest/gtest.h>

#include <set>

#include "catalogue/catalogue.h"

namespace {

struct Row {
  int id;
  const char* idField;
  const char* url;       // with the movie extension ".kmv"
  const char* presence;  // below the content root
  const char* screen;    // "" for the poems
  const char* tile;
  const char* download;
};

const Row kRows[] = {
    {461, "qu_1", "/korvane/zir04/qoran/f1.zip", "qoran/f1", "p1_1", "q_f1", "q_f1_download"},
    {462, "qu_2", "/korvane/zir04/qoran/f2.zip", "qoran/f2", "p1_2", "q_f2", "q_f2_download"},
    {463, "qu_3", "/korvane/zir04/qoran/f3.zip", "qoran/f3", "p1_3", "q_f3", "q_f3_download"},
    {464, "qu_4", "/korvane/zir04/qoran/f4.zip", "qoran/f4", "p1_4", "q_f4", "q_f4_download"},
    {465, "qu_5", "/korvane/zir04/qoran/f5.zip", "qoran/f5", "p1_5", "q_f5", "q_f5_download"},
    {466, "qu_6", "/korvane/zir04/qoran/f6.zip", "qoran/f6", "p1_6", "q_f6", "q_f6_download"},
    {467, "qu_7", "/korvane/zir04/qoran/f7.zip", "qoran/f7", "p1_7", "q_f7", "q_f7_download"},
    {468, "qu_8", "/korvane/zir04/qoran/f8.zip", "qoran/f8", "p1_8", "q_f8", "q_f8_download"},
    {469, "qu_9", "/korvane/zir04/qoran/f9.zip", "qoran/f9", "p1_9", "q_f9", "q_f9_download"},
    {4610, "qu_10", "/korvane/zir04/qoran/f10.zip", "qoran/f10", "p1_10", "q_f10", "q_f10_download"},
    {4611, "qu_11", "/korvane/zir04/qoran/f11.zip", "qoran/f11", "p1_11", "q_f11", "q_f11_download"},
    {4612, "qu_12", "/korvane/zir04/qoran/f12.zip", "qoran/f12", "p1_12", "q_f12", "q_f12_download"},
    {4613, "qu_13", "/korvane/zir04/qoran/f13.zip", "qoran/f13", "p1_13", "q_f13", "q_f13_download"},
    {4614, "qu_14", "/korvane/zir04/qoran/f14.zip", "qoran/f14", "p1_14", "q_f14", "q_f14_download"},
    {4615, "qu_15", "/korvane/zir04/qoran/f15.zip", "qoran/f15", "p1_15", "q_f15", "q_f15_download"},
    {4616, "qu_16", "/korvane/zir04/qoran/vozu.zip", "qoran/vozu", "p1_16", "vozu", "q_f16_download"},
    {4617, "qu_17", "/korvane/zir04/qoran/namaz.zip", "qoran/namaz", "p1_17", "namaz", "q_f17_download"},
    {431, "fa_1", "/korvane/zir04/farsi/f1.zip", "farsi/f1", "p2_1", "ns_f1", "f_f1_download"},
    {432, "fa_2", "/korvane/zir04/farsi/f2.zip", "farsi/f2", "p2_2", "ns_f2", "f_f2_download"},
    {433, "fa_3", "/korvane/zir04/farsi/f3.zip", "farsi/f3", "p2_3", "ns_f3", "f_f3_download"},
    {434, "fa_4", "/korvane/zir04/farsi/f4.zip", "farsi/f4", "p2_4", "ns_f4", "f_f4_download"},
    {435, "fa_5", "/korvane/zir04/farsi/f5.zip", "farsi/f5", "p2_5", "ns_f5", "f_f5_download"},
    {436, "fa_6", "/korvane/zir04/farsi/f6.zip", "farsi/f6", "p2_6", "ns_f6", "f_f6_download"},
    {437, "fa_7", "/korvane/zir04/farsi/f7.zip", "farsi/f7", "p2_7", "ns_f7", "f_f7_download"},
    {4310, "fa_10", "/korvane/zir04/farsi/f10.zip", "farsi/f10", "p2_10", "ns_f10", "f_f10_download"},
    {4311, "fa_11", "/korvane/zir04/farsi/f11.zip", "farsi/f11", "p2_11", "ns_f11", "f_f11_download"},
    {4312, "fa_12", "/korvane/zir04/farsi/f12.zip", "farsi/f12", "p2_12", "ns_f12", "f_f12_download"},
    {4313, "fa_13", "/korvane/zir04/farsi/f13.zip", "farsi/f13", "p2_13", "ns_f13", "f_f13_download"},
    {4314, "fa_14", "/korvane/zir04/farsi/f14.zip", "farsi/f14", "p2_14", "ns_f14", "f_f14_download"},
    {4315, "fa_15", "/korvane/zir04/farsi/f15.zip", "farsi/f15", "p2_15", "ns_f15", "f_f15_download"},
    {4316, "fa_16", "/korvane/zir04/farsi/f16.zip", "farsi/f16", "p2_16", "ns_f16", "f_f16_download"},
    {4317, "fa_17", "/korvane/zir04/farsi/f17.zip", "farsi/f17", "p2_17", "ns_f17", "f_f17_download"},
    {471, "sh_1", "/korvane/zir04/sher/sh_f1_a1.kmv.zip", "sher/sh_f1_a1.kmv", "p3_1", "sh_f1", "s_f1_download"},
    {472, "sh_2", "/korvane/zir04/sher/sh_f2_a1.kmv.zip", "sher/sh_f2_a1.kmv", "p3_2", "sh_f2", "s_f2_download"},
    {473, "sh_3", "/korvane/zir04/sher/sh_f3_a1.kmv.zip", "sher/sh_f3_a1.kmv", "p3_3", "sh_f3", "s_f3_download"},
    {474, "sh_4", "/korvane/zir04/sher/sh_f4_a1.kmv.zip", "sher/sh_f4_a1.kmv", "p3_4", "sh_f4", "s_f4_download"},
    {475, "sh_5", "/korvane/zir04/sher/sh_f5_a1.kmv.zip", "sher/sh_f5_a1.kmv", "p3_5", "sh_f5", "s_f5_download"},
    {476, "sh_6", "/korvane/zir04/sher/sh_f6_a1.kmv.zip", "sher/sh_f6_a1.kmv", "p3_6", "sh_f6", "s_f6_download"},
    {477, "sh_7", "/korvane/zir04/sher/sh_f7_a1.kmv.zip", "sher/sh_f7_a1.kmv", "p3_7", "sh_f7", "s_f7_download"},
    {478, "sh_8", "/korvane/zir04/sher/sh_f8_a1.kmv.zip", "sher/sh_f8_a1.kmv", "p3_8", "sh_f8", "s_f8_download"},
    {479, "sh_9", "/korvane/zir04/sher/sh_f9_a1.kmv.zip", "sher/sh_f9_a1.kmv", "p3_9", "sh_f9", "s_f9_download"},
    {4710, "sh_10", "/korvane/zir04/sher/sh_f10_a1.kmv.zip", "sher/sh_f10_a1.kmv", "p3_10", "sh_f10", "s_f10_download"},
    {4711, "sh_11", "/korvane/zir04/sher/sh_f11_a1.kmv.zip", "sher/sh_f11_a1.kmv", "p3_11", "sh_f11", "s_f11_download"},
    {4712, "sh_12", "/korvane/zir04/sher/sh_f12_a1.kmv.zip", "sher/sh_f12_a1.kmv", "p3_12", "sh_f12", "s_f12_download"},
    {451, "di_1", "/korvane/zir04/dikte/f1.zip", "dikte/f1", "p4_1", "d_f1", "d_f1_download"},
    {452, "di_2", "/korvane/zir04/dikte/f2.zip", "dikte/f2", "p4_2", "d_f2", "d_f2_download"},
    {453, "di_3", "/korvane/zir04/dikte/f3.zip", "dikte/f3", "p4_3", "d_f3", "d_f3_download"},
    {454, "di_4", "/korvane/zir04/dikte/f4.zip", "dikte/f4", "p4_4", "d_f4", "d_f4_download"},
    {455, "di_5", "/korvane/zir04/dikte/f5.zip", "dikte/f5", "p4_5", "d_f5", "d_f5_download"},
    {456, "di_6", "/korvane/zir04/dikte/f6.zip", "dikte/f6", "p4_6", "d_f6", "d_f6_download"},
    {457, "di_7", "/korvane/zir04/dikte/f7.zip", "dikte/f7", "p4_7", "d_f7", "d_f7_download"},
    {4510, "di_10", "/korvane/zir04/dikte/f10.zip", "dikte/f10", "p4_10", "d_f10", "d_f10_download"},
    {4511, "di_11", "/korvane/zir04/dikte/f11.zip", "dikte/f11", "p4_11", "d_f11", "d_f11_download"},
    {4512, "di_12", "/korvane/zir04/dikte/f12.zip", "dikte/f12", "p4_12", "d_f12", "d_f12_download"},
    {4513, "di_13", "/korvane/zir04/dikte/f13.zip", "dikte/f13", "p4_13", "d_f13", "d_f13_download"},
    {4514, "di_14", "/korvane/zir04/dikte/f14.zip", "dikte/f14", "p4_14", "d_f14", "d_f14_download"},
    {4515, "di_15", "/korvane/zir04/dikte/f15.zip", "dikte/f15", "p4_15", "d_f15", "d_f15_download"},
    {4516, "di_16", "/korvane/zir04/dikte/f16.zip", "dikte/f16", "p4_16", "d_f16", "d_f16_download"},
    {4517, "di_17", "/korvane/zir04/dikte/f17.zip", "dikte/f17", "p4_17", "d_f17", "d_f17_download"},
    {411, "o_1", "/korvane/zir04/olum/f1.zip", "olum/f1", "p5_1", "o_f1", "o_f1_download"},
    {412, "o_2", "/korvane/zir04/olum/f2.zip", "olum/f2", "p5_2", "o_f2", "o_f2_download"},
    {413, "o_3", "/korvane/zir04/olum/f3.zip", "olum/f3", "p5_3", "o_f3", "o_f3_download"},
    {414, "o_4", "/korvane/zir04/olum/f4.zip", "olum/f4", "p5_4", "o_f4", "o_f4_download"},
    {415, "o_5", "/korvane/zir04/olum/f5.zip", "olum/f5", "p5_5", "o_f5", "o_f5_download"},
    {416, "o_6", "/korvane/zir04/olum/f6.zip", "olum/f6", "p5_6", "o_f6", "o_f6_download"},
    {417, "o_7", "/korvane/zir04/olum/f7.zip", "olum/f7", "p5_7", "o_f7", "o_f7_download"},
    {418, "o_8", "/korvane/zir04/olum/f8.zip", "olum/f8", "p5_8", "o_f8", "o_f8_download"},
    {419, "o_9", "/korvane/zir04/olum/f9.zip", "olum/f9", "p5_9", "o_f9", "o_f9_download"},
    {4110, "o_10", "/korvane/zir04/olum/f10.zip", "olum/f10", "p5_10", "o_f10", "o_f10_download"},
    {4111, "o_11", "/korvane/zir04/olum/f11.zip", "olum/f11", "p5_11", "o_f11", "o_f11_download"},
    {4112, "o_12", "/korvane/zir04/olum/f12.zip", "olum/f12", "p5_12", "o_f12", "o_f12_download"},
    {4113, "o_13", "/korvane/zir04/olum/f13.zip", "olum/f13", "p5_13", "o_f13", "o_f13_download"},
    {4115, "o_15", "/korvane/zir04/olum/sher/sh_olum1.kmv.zip", "olum/sher/sh_olum1.kmv", "", "sh_olum1",
     "o_f15_download"},
    {4116, "o_16", "/korvane/zir04/olum/sher/sh_olum2.kmv.zip", "olum/sher/sh_olum2.kmv", "", "sh_olum2",
     "o_f16_download"},
    {4117, "o_17", "/korvane/zir04/olum/sher/sh_olum3.kmv.zip", "olum/sher/sh_olum3.kmv", "", "sh_olum3",
     "o_f17_download"},
    {441, "ri_1", "/korvane/zir04/Riazi/f1.zip", "Riazi/f1", "p6_1", "r_f1", "ri_f1_download"},
    {442, "ri_2", "/korvane/zir04/Riazi/f2.zip", "Riazi/f2", "p6_2", "r_f2", "ri_f2_download"},
    {443, "ri_3", "/korvane/zir04/Riazi/f3.zip", "Riazi/f3", "p6_3", "r_f3", "ri_f3_download"},
    {444, "ri_4", "/korvane/zir04/Riazi/f4.zip", "Riazi/f4", "p6_4", "r_f4", "ri_f4_download"},
    {445, "ri_5", "/korvane/zir04/Riazi/f5.zip", "Riazi/f5", "p6_5", "r_f5", "ri_f5_download"},
    {446, "ri_6", "/korvane/zir04/Riazi/f6.zip", "Riazi/f6", "p6_6", "r_f6", "ri_f6_download"},
    {447, "ri_7", "/korvane/zir04/Riazi/f7.zip", "Riazi/f7", "p6_7", "r_f7", "ri_f7_download"},
    {421, "mo_1", "/korvane/zir04/ejtemai/f1.zip", "ejtemai/f1", "p7_1", "ej_f1", "mo_f1_download"},
    {422, "mo_2", "/korvane/zir04/ejtemai/f2.zip", "ejtemai/f2", "p7_2", "ej_f2", "mo_f2_download"},
    {423, "mo_3", "/korvane/zir04/ejtemai/f3.zip", "ejtemai/f3", "p7_3", "ej_f3", "mo_f3_download"},
    {424, "mo_4", "/korvane/zir04/ejtemai/f4.zip", "ejtemai/f4", "p7_4", "ej_f4", "mo_f4_download"},
    {425, "mo_5", "/korvane/zir04/ejtemai/f5.zip", "ejtemai/f5", "p7_5", "ej_f5", "mo_f5_download"},
    {426, "mo_6", "/korvane/zir04/ejtemai/f6.zip", "ejtemai/f6", "p7_6", "ej_f6", "mo_f6_download"},
    {427, "mo_7", "/korvane/zir04/ejtemai/f7.zip", "ejtemai/f7", "p7_7", "ej_f7", "mo_f7_download"},
    {428, "mo_8", "/korvane/zir04/ejtemai/f8.zip", "ejtemai/f8", "p7_8", "ej_f8", "mo_f8_download"},
    {429, "mo_9", "/korvane/zir04/ejtemai/f9.zip", "ejtemai/f9", "p7_9", "ej_f9", "mo_f9_download"},
    {4210, "mo_10", "/korvane/zir04/ejtemai/f10.zip", "ejtemai/f10", "p7_10", "ej_f10", "mo_f10_download"},
    {4211, "mo_11", "/korvane/zir04/ejtemai/f11.zip", "ejtemai/f11", "p7_11", "ej_f11", "mo_f11_download"},
    {4212, "mo_12", "/korvane/zir04/ejtemai/f12.zip", "ejtemai/f12", "p7_12", "ej_f12", "mo_f12_download"},
    {4213, "mo_13", "/korvane/zir04/ejtemai/f13.zip", "ejtemai/f13", "p7_13", "ej_f13", "mo_f13_download"},
    {4214, "mo_14", "/korvane/zir04/ejtemai/f14.zip", "ejtemai/f14", "p7_14", "ej_f14", "mo_f14_download"},
    {4215, "mo_15", "/korvane/zir04/ejtemai/f15.zip", "ejtemai/f15", "p7_15", "ej_f15", "mo_f15_download"},
    {4216, "mo_16", "/korvane/zir04/ejtemai/f16.zip", "ejtemai/f16", "p7_16", "ej_f16", "mo_f16_download"},
    {4217, "mo_17", "/korvane/zir04/ejtemai/f17.zip", "ejtemai/f17", "p7_17", "ej_f17", "mo_f17_download"},
    {4218, "mo_18", "/korvane/zir04/ejtemai/f18.zip", "ejtemai/f18", "p7_18", "ej_f18", "mo_f18_download"},
    {4219, "mo_19", "/korvane/zir04/ejtemai/f19.zip", "ejtemai/f19", "p7_19", "ej_f19", "mo_f19_download"},
    {4220, "mo_20", "/korvane/zir04/ejtemai/f20.zip", "ejtemai/f20", "p7_20", "ej_f20", "mo_f20_download"},
    {4221, "mo_21", "/korvane/zir04/ejtemai/f21.zip", "ejtemai/f21", "p7_21", "ej_f21", "mo_f21_download"},
    {4222, "mo_22", "/korvane/zir04/ejtemai/f22.zip", "ejtemai/f22", "p7_22", "ej_f22", "mo_f22_download"},
    {481, "gh_1", "/korvane/zir04/littlefox/lf_f1_a1.kmv.zip", "littlefox/lf_f1_a1.kmv", "p8_1", "lf_f1",
     "g_f1_download"},
    {482, "gh_2", "/korvane/zir04/littlefox/lf_f2_a1.kmv.zip", "littlefox/lf_f2_a1.kmv", "p8_2", "lf_f2",
     "g_f2_download"},
    {483, "gh_3", "/korvane/zir04/littlefox/lf_f3_a1.kmv.zip", "littlefox/lf_f3_a1.kmv", "p8_3", "lf_f3",
     "g_f3_download"},
    {484, "gh_4", "/korvane/zir04/littlefox/lf_f4_a1.kmv.zip", "littlefox/lf_f4_a1.kmv", "p8_4", "lf_f4",
     "g_f4_download"},
    {485, "gh_5", "/korvane/zir04/littlefox/lf_f5_a1.kmv.zip", "littlefox/lf_f5_a1.kmv", "p8_5", "lf_f5",
     "g_f5_download"},
    {486, "gh_6", "/korvane/zir04/littlefox/lf_f6_a1.kmv.zip", "littlefox/lf_f6_a1.kmv", "p8_6", "lf_f6",
     "g_f6_download"},
    {487, "gh_7", "/korvane/zir04/littlefox/lf_f7_a1.kmv.zip", "littlefox/lf_f7_a1.kmv", "p8_7", "lf_f7",
     "g_f7_download"},
    {488, "gh_8", "/korvane/zir04/littlefox/lf_f8_a1.kmv.zip", "littlefox/lf_f8_a1.kmv", "p8_8", "lf_f8",
     "g_f8_download"},
    {489, "gh_9", "/korvane/zir04/littlefox/lf_f9_a1.kmv.zip", "littlefox/lf_f9_a1.kmv", "p8_9", "lf_f9",
     "g_f9_download"},
    {4810, "gh_10", "/korvane/zir04/littlefox/lf_f10_a1.kmv.zip", "littlefox/lf_f10_a1.kmv", "p8_10", "lf_f10",
     "g_f10_download"},
};

TEST(CatalogueTable, EveryLessonRow) {
  ASSERT_EQ(std::size(kRows), 114u);
  ASSERT_EQ(kh::lessons().size(), std::size(kRows));
  std::set<int> seen;
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    const Row& r = kRows[i];
    SCOPED_TRACE(r.id);
    const kh::Lesson& l = kh::lessons()[i];
    EXPECT_EQ(l.id, r.id) << "lessons are listed book by book in planet order";
    EXPECT_EQ(kh::findLesson(r.id), &l);
    EXPECT_EQ(l.idField(), r.idField);
    EXPECT_EQ(l.urlPath(".kmv"), r.url);
    EXPECT_EQ(l.presencePath(".kmv"), r.presence);
    EXPECT_EQ(l.screenLabel().value_or(""), r.screen);
    EXPECT_EQ(l.tileName(), r.tile);
    EXPECT_EQ(l.tapHandlerName(), std::string(r.tile) + "_Clicked");
    EXPECT_EQ(l.downloadHandlerName(), r.download);
    EXPECT_EQ(l.downloadButtonName(), "dl_" + std::to_string(r.id));
    EXPECT_EQ(l.progressControlName(), "prog_" + std::to_string(r.id));
    // The package lies at its server path below the content root while it is unpacked,
    // and puts exactly its presence path in place.
    EXPECT_EQ("/korvane/zir04/" + l.zipPath(".kmv"), r.url);
    EXPECT_EQ(l.packageFolder() + "/" + l.packageTopLevel(".kmv"), r.presence);
    EXPECT_TRUE(seen.insert(r.id).second);
  }
}

TEST(CatalogueTable, LoadRefreshesEveryRowOfTheBookAndSwitchesFollowTheirOrder) {
  EXPECT_EQ(kh::loadedLessonIds(*kh::findBookByCode("qu")).back(), 4617);
  EXPECT_EQ(kh::loadedLessonIds(*kh::findBookByCode("qu")).size(), 17u);
  EXPECT_EQ(kh::loadedLessonIds(*kh::findBookByCode("o")),
            (std::vector<int>{411, 412, 413, 414, 415, 416, 417, 418, 419, 4110, 4111, 4112, 4113, 4115, 4116, 4117}));
  std::string order;
  for (const kh::Book* b : kh::switchOrder()) order += std::string(b->code) + " ";
  EXPECT_EQ(order, "mo o qu ri di fa sh gh ");
  EXPECT_EQ(kh::findBookByCode("o")->operationName("dl_switch"), "o_dl_switch");
  ASSERT_EQ(kh::startupPackages().size(), 2u);
  EXPECT_EQ(kh::startupPackages()[0].urlPath(), "/korvane/zir04/tashvigh.zip");
  EXPECT_EQ(kh::startupPackages()[1].zipFileName(), "tizer.zip");
  EXPECT_EQ(kh::findStartupPackage("tizer.zip"), &kh::startupPackages()[1]);
  EXPECT_EQ(kh::findStartupPackage("f1.zip"), nullptr);
}

}  // namespace
