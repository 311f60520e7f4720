// The book table and the naming rules of each kind of lesson.
#include "catalogue/catalogue.h"

#include <algorithm>

namespace kh {

namespace {

// Both ends are included; from above to gives an empty list.
std::vector<int> range(int from, int to) {
  std::vector<int> out;
  for (int n = from; n <= to; ++n) out.push_back(n);
  return out;
}

// Takes a by value and appends to that copy. Nothing is sorted or merged, so the lower range must
// come first to keep the numbers in order.
std::vector<int> join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The rows stand in planet order, which lessons() inherits. The second number is the id digit, not
// the planet: "qu" is planet 1 but digit 6. The lists hold 17 + 15 + 12 + 15 + 16 + 7 + 22 + 10 =
// 114 lessons.
std::vector<Book> makeBooks() {
  return {
      {1, "qu", 6, "qoran", "q", "q", range(1, 17)},
      {2, "fa", 3, "farsi", "ns", "f", join(range(1, 7), range(10, 17))},
      {3, "sh", 7, "sher", "sh", "s", range(1, 12)},
      {4, "di", 5, "dikte", "d", "d", join(range(1, 7), range(10, 17))},
      {5, "o", 1, "olum", "o", "o", join(range(1, 13), range(15, 17))},
      {6, "ri", 4, "Riazi", "r", "ri", range(1, 7)},
      {7, "mo", 2, "ejtemai", "ej", "mo", range(1, 22)},
      {8, "gh", 8, "littlefox", "lf", "g", range(1, 10)},
  };
}

// The special numbers are tested first; whatever no rule claims is a lesson folder, such as olum
// 13 or qoran 15.
LessonKind kindOf(const Book& book, int n) {
  if (book.folder == "qoran" && (n == 16 || n == 17)) return LessonKind::NamedQoran;
  if (book.folder == "olum" && n >= 15) return LessonKind::Poem;
  if (book.folder == "sher" || book.folder == "littlefox") return LessonKind::SingleMovie;
  return LessonKind::LessonFolder;
}

// Joins the decimal digits instead of adding: digit 6 and lesson 16 give "4" "6" "16", so 4616.
// Ids stay unique because the book digit is a single character at a fixed place.
int lessonIdOf(const Book& book, int n) { return std::stoi("4" + std::to_string(book.digit) + std::to_string(n)); }

// Each lesson keeps a pointer to its book inside the given vector, so that vector must outlive the
// lessons and never reallocate.
std::vector<Lesson> makeLessons(const std::vector<Book>& books) {
  std::vector<Lesson> out;
  for (const auto& b : books)
    for (int n : b.lessonNumbers) out.push_back({&b, n, lessonIdOf(b, n), kindOf(b, n)});
  return out;
}

}  // namespace

std::string_view bookTitle(const Book& b) {
  switch (b.planet) {
    case 1:
      return "قرآن";
    case 2:
      return "فارسی";
    case 3:
      return "شعر";
    case 4:
      return "دیکته";
    case 5:
      return "علوم";
    case 6:
      return "ریاضی";
    case 7:
      return "مطالعات اجتماعی";
    case 8:
      return "داستان انگلیسی";
    default:
      return b.folder;
  }
}

std::string Book::screenLabel() const { return "PLANET" + std::to_string(planet); }
std::string Book::idListName() const { return std::string(code) + "_id"; }
std::string Book::operationName(std::string_view operation) const {
  return std::string(code) + "_" + std::string(operation);
}

std::string Lesson::idField() const { return std::string(book->code) + "_" + std::to_string(number); }

// Poems are numbered from 1 in their file names: lesson 15 gives 15 - 14 = 1, "sh_olum1". The
// extension is left to the caller.
std::string Lesson::movieName() const {
  switch (kind) {
    case LessonKind::SingleMovie:
      return std::string(book->itemPrefix) + "_f" + std::to_string(number) + "_a1";
    case LessonKind::Poem:
      return "sh_olum" + std::to_string(number - 14);
    default:
      return {};
  }
}

std::string Lesson::lessonFolderName() const {
  switch (kind) {
    case LessonKind::LessonFolder:
      return "f" + std::to_string(number);
    case LessonKind::NamedQoran:
      return number == 16 ? "vozu" : "namaz";
    default:
      return {};
  }
}

// movieExt carries its own dot: olum 16 with ".kmv" gives "sh_olum2.kmv.zip". The folder kinds
// ignore it.
std::string Lesson::packageFileName(const std::string& movieExt) const {
  switch (kind) {
    case LessonKind::LessonFolder:
    case LessonKind::NamedQoran:
      return lessonFolderName() + ".zip";
    default:
      return movieName() + movieExt + ".zip";
  }
}

std::string Lesson::packageFolder() const {
  if (kind == LessonKind::Poem) return std::string(book->folder) + "/sher";
  return std::string(book->folder);
}

// Built on zipPath, so the layout below the server prefix and below the content root is the same.
std::string Lesson::urlPath(const std::string& movieExt) const {
  return std::string(kContentUrlPrefix) + zipPath(movieExt);
}

std::string Lesson::zipPath(const std::string& movieExt) const {
  return packageFolder() + "/" + packageFileName(movieExt);
}

// Must stay equal to packageFileName without its ".zip", since presencePath relies on it to find
// what the package unpacked.
std::string Lesson::packageTopLevel(const std::string& movieExt) const {
  switch (kind) {
    case LessonKind::LessonFolder:
    case LessonKind::NamedQoran:
      return lessonFolderName();
    default:
      return movieName() + movieExt;
  }
}

std::string Lesson::presencePath(const std::string& movieExt) const {
  return packageFolder() + "/" + packageTopLevel(movieExt);
}

// Uses the planet, not the id digit: olum 1 is "p5_1" although its id is 411.
std::optional<std::string> Lesson::screenLabel() const {
  if (kind == LessonKind::Poem) return std::nullopt;
  return "p" + std::to_string(book->planet) + "_" + std::to_string(number);
}

std::string Lesson::tileName() const {
  switch (kind) {
    case LessonKind::NamedQoran:
      return lessonFolderName();
    case LessonKind::Poem:
      return movieName();
    default:
      return std::string(book->itemPrefix) + "_f" + std::to_string(number);
  }
}

std::string Lesson::tapHandlerName() const { return tileName() + "_Clicked"; }

// Uses the number for every kind, so qoran 16 is "q_f16_download" while its tile is "vozu".
std::string Lesson::downloadHandlerName() const {
  return std::string(book->downloadPrefix) + "_f" + std::to_string(number) + "_download";
}

std::string Lesson::downloadButtonName() const { return "dl_" + std::to_string(id); }
std::string Lesson::progressControlName() const { return "prog_" + std::to_string(id); }

// Built once on first use and never changed, so pointers to its books stay valid and can serve as
// their identity.
const std::vector<Book>& books() {
  static const std::vector<Book> table = makeBooks();
  return table;
}

// Calling books() here makes sure the book table exists before the lessons point into it.
const std::vector<Lesson>& lessons() {
  static const std::vector<Lesson> table = makeLessons(books());
  return table;
}

// Gives null for an unknown id; a found pointer leads into the static table and stays valid.
const Lesson* findLesson(int id) {
  for (const auto& l : lessons())
    if (l.id == id) return &l;
  return nullptr;
}

const Book* findBookByCode(std::string_view code) {
  for (const auto& b : books())
    if (b.code == code) return &b;
  return nullptr;
}

const Book* findBookByPlanet(int planet) {
  for (const auto& b : books())
    if (b.planet == planet) return &b;
  return nullptr;
}

const Book* findBookByFolder(std::string_view folder) {
  for (const auto& b : books())
    if (b.folder == folder) return &b;
  return nullptr;
}

// Books are compared by address, so the argument must come from books(); a copy of a Book would
// get an empty list.
std::vector<const Lesson*> lessonsOfBook(const Book& book) {
  std::vector<const Lesson*> out;
  for (const auto& l : lessons())
    if (l.book == &book) out.push_back(&l);
  return out;
}

// An unknown id is simply not owned. The address comparison needs a book from books() here too.
bool bookOwnsLesson(const Book& book, int id) {
  const Lesson* l = findLesson(id);
  return l && l->book == &book;
}

std::vector<int> orderedLessonIds(const Book& book) {
  std::vector<int> out;
  for (const Lesson* l : lessonsOfBook(book))
    if (l->kind != LessonKind::NamedQoran && l->kind != LessonKind::Poem) out.push_back(l->id);
  return out;
}

// The two filters are exact opposites, so each lesson appears once, with the special ones at the
// end: qoran ends 4615, 4616, 4617.
std::vector<int> loadedLessonIds(const Book& book) {
  std::vector<int> out = orderedLessonIds(book);
  for (const Lesson* l : lessonsOfBook(book))
    if (l->kind == LessonKind::NamedQoran || l->kind == LessonKind::Poem) out.push_back(l->id);
  return out;
}

// Each code must match one in the book table, because a failed lookup would put a null pointer
// into the list.
const std::vector<const Book*>& switchOrder() {
  static const std::vector<const Book*> order = [] {
    std::vector<const Book*> out;
    for (std::string_view code : {"mo", "o", "qu", "ri", "di", "fa", "sh", "gh"}) out.push_back(findBookByCode(code));
    return out;
  }();
  return order;
}

std::string StartupPackage::zipFileName() const { return std::string(folder) + ".zip"; }
std::string StartupPackage::urlPath() const { return std::string(kContentUrlPrefix) + zipFileName(); }

const std::vector<StartupPackage>& startupPackages() {
  static const std::vector<StartupPackage> table = {{"tashvigh"}, {"tizer"}};
  return table;
}

// Expects the full file name with exact case: "tizer.zip" is found, "tizer" gives null.
const StartupPackage* findStartupPackage(std::string_view zipFileName) {
  for (const auto& p : startupPackages())
    if (p.zipFileName() == zipFileName) return &p;
  return nullptr;
}

}  // namespace kh
