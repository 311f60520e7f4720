// The banner name read from USERS becomes a URL path part and a file path, so only plain
// file names pass; everything else falls back to the shipped "default.jpg".
#include <gtest/gtest.h>

#include "store/banner_name.h"
#include "store_fixture.h"

namespace kh::test {
namespace {

struct NameCase {
  std::string stored;
  std::string expected;
};

const std::vector<NameCase> kNames = {
    {"b1.jpg", "b1.jpg"},
    {"banner 2.png", "banner 2.png"},
    {"nowruz-1403_v2.JPG", "nowruz-1403_v2.JPG"},
    {".hidden.jpg", ".hidden.jpg"},
    {"\xd8\xa8\xd9\x86\xd8\xb1.jpg", "\xd8\xa8\xd9\x86\xd8\xb1.jpg"},
    {"", "default.jpg"},
    {".", "default.jpg"},
    {"..", "default.jpg"},
    {"../evil.jpg", "default.jpg"},
    {"..\\evil.jpg", "default.jpg"},
    {"sub/b.jpg", "default.jpg"},
    {"/etc/passwd", "default.jpg"},
    {"sub\\b.jpg", "default.jpg"},
    {"b.jpg/..", "default.jpg"},
    {std::string("b.jpg\0.png", 10), "default.jpg"},
    {"b\n.jpg", "default.jpg"},
    {std::string(256, 'a'), "default.jpg"},
};

TEST(BannerName, OnlyPlainFileNamesPass) {
  for (const auto& c : kNames) EXPECT_EQ(safeBannerName(c.stored), c.expected) << "stored: " << c.stored;
  EXPECT_EQ(safeBannerName(std::nullopt), "default.jpg");
  EXPECT_EQ(safeBannerName(std::string(255, 'a')), std::string(255, 'a'));
}

// The same table through the database: the name is bound into USERS byte for byte (NUL
// included) and read back by fetchBanner.
TEST_F(StoreTest, FetchBannerUsesOnlyPlainNamesFromTheFirstUsersRow) {
  placeWorkingCopy();
  for (const auto& c : kNames) {
    exec("DELETE FROM USERS");
    exec("INSERT INTO USERS (id, banner) VALUES ('1', ?1)", {c.stored});
    store_->fetchBanner();
    EXPECT_EQ(store_->banner(), c.expected) << "stored: " << c.stored;
    EXPECT_EQ(store_->imageFile(), storage_ / "banner" / c.expected);
    EXPECT_EQ(log_.lines().back(), "Banner : " + c.expected);
  }
  EXPECT_EQ(logCount(ScoreStore::kErrorLine), 0);
}

TEST_F(StoreTest, NoUsersRowOrNoBannerValueMeansDefault) {
  store_->fetchBanner();
  EXPECT_EQ(store_->banner(), "default.jpg");
  EXPECT_EQ(store_->imageFile(), storage_ / "banner/default.jpg");
  EXPECT_EQ(logCount("Banner : default.jpg"), 1);

  exec("INSERT INTO USERS (id, banner) VALUES ('5', NULL)");
  store_->fetchBanner();
  EXPECT_EQ(store_->banner(), "default.jpg");
  EXPECT_EQ(store_->username(), "5");
}

TEST_F(StoreTest, FetchBannerReadsScoresAndUserOnTheWay) {
  placeWorkingCopy();
  exec("INSERT INTO TESTS (TestID, ID, Score, Date) VALUES ('o_f2_i1', '8', '2', 'x')");
  exec("INSERT INTO USERS (id, banner) VALUES ('8', 'spring.jpg')");
  store_->fetchBanner();
  EXPECT_EQ(slotOr("o_f2_i1v"), "2");
  EXPECT_EQ(store_->username(), "8");
  EXPECT_EQ(store_->banner(), "spring.jpg");
}

}  // namespace
}  // namespace kh::test
