// The built-in catalogue: the eight books and their 114 lessons, with every name and path
// derived from them (id fields, packages, server paths, presence paths, screen labels,
// lesson-row controls). Pure data and functions; nothing here touches app state or disk.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kh {

enum class LessonKind {
  LessonFolder,  // f<n>.zip unpacks the folder <book>/f<n> holding the lesson's movies
  NamedQoran,    // qoran 16 and 17: vozu.zip and namaz.zip, folders qoran/vozu, qoran/namaz
  SingleMovie,   // sher and littlefox: one movie file per lesson in the book folder
  Poem,          // olum 15..17: one movie in olum/sher, no lesson screen
};

struct Book {
  int planet;                       // position on the main-menu carousel, 1..8
  std::string_view code;            // prefix of id fields and row operations: "o", "mo", ...
  int digit;                        // second digit of every lesson id of the book
  std::string_view folder;          // case-sensitive folder on the server and on disk
  std::string_view itemPrefix;      // prefix of lesson tiles and item names: "o", "ej", ...
  std::string_view downloadPrefix;  // prefix of download handlers: "f" for farsi, ...
  std::vector<int> lessonNumbers;   // in order; gaps (8, 9, 14) name no lesson

  std::string screenLabel() const;  // "PLANET<planet>"
  std::string idListName() const;   // "<code>_id", e.g. "o_id"
  // A per-book operation: "<code>_<operation>" ("o_load", "qu_dl_switch", "gh_checkFile").
  std::string operationName(std::string_view operation) const;
};

struct Lesson {
  const Book* book;
  int number;  // the lesson number n within its book
  int id;      // "4", book digit, n: 411, 4110, 4222
  LessonKind kind;

  std::string idField() const;  // "<code>_<n>": "o_1", "mo_22", "qu_16"
  // Movie name of a single-movie or poem lesson ("sh_f10_a1", "sh_olum2"); empty otherwise.
  std::string movieName() const;
  // Folder the package creates inside its package folder ("f2", "vozu"); empty for
  // single-movie and poem lessons.
  std::string lessonFolderName() const;
  std::string packageFileName(const std::string& movieExt) const;  // "f1.zip", "sh_f10_a1.kmv.zip"
  std::string packageFolder() const;                               // "olum", "qoran", "olum/sher"
  std::string urlPath(const std::string& movieExt) const;          // "/korvane/zir04/<folder>/<file>"
  // Relative to the content root: where the zip lies while it is unpacked.
  std::string zipPath(const std::string& movieExt) const;
  // Relative to the content root: exists exactly when the lesson is on the device.
  std::string presencePath(const std::string& movieExt) const;
  std::optional<std::string> screenLabel() const;  // "p5_1"; none for poems
  std::string tileName() const;                    // "o_f1", "vozu", "sh_olum2", "ns_f14"
  std::string tapHandlerName() const;              // tile + "_Clicked"
  std::string downloadHandlerName() const;         // "o_f1_download", "f_f14_download", ...
  std::string downloadButtonName() const;          // "dl_<id>"
  std::string progressControlName() const;         // "prog_<id>"
  // The one top-level item the package puts into its package folder: the lesson folder
  // ("f2", "vozu") or the movie file ("sh_f10_a1.kmv"). Its path is the presence path.
  std::string packageTopLevel(const std::string& movieExt) const;
};

// The two start-up packages, unpacked straight into the content root.
struct StartupPackage {
  std::string_view folder;          // "tashvigh", "tizer": the top folder the package must hold
  std::string zipFileName() const;  // "tashvigh.zip"
  std::string urlPath() const;      // "/korvane/zir04/tashvigh.zip"
};

// The URL prefix of every package on the content server.
inline constexpr std::string_view kContentUrlPrefix = "/korvane/zir04/";
// The content root below the app-storage directory.
inline constexpr std::string_view kContentRoot = "norvik/zir04/";

// The book's name as its pupils know it, in Persian (UTF-8): shown on its planet, its book
// screen and its movies.
std::string_view bookTitle(const Book& book);

// Books in planet order (planet 1 first).
const std::vector<Book>& books();
// All 114 lessons, book by book in planet order, each book's lessons by number.
const std::vector<Lesson>& lessons();

const Lesson* findLesson(int id);
const Book* findBookByCode(std::string_view code);
const Book* findBookByPlanet(int planet);
const Book* findBookByFolder(std::string_view folder);  // exact case

std::vector<const Lesson*> lessonsOfBook(const Book& book);
// True when id is a lesson of this book; what the row operations of a book accept.
bool bookOwnsLesson(const Book& book, int id);
// The book's ordered id list (o_id, qu_id, ...): its lesson ids without the named qoran
// lessons and the poems.
std::vector<int> orderedLessonIds(const Book& book);
// The rows <code>_load refreshes: the ordered ids, then qoran's 4616 and 4617 or olum's
// poems 4115..4117 (every lesson of the book).
std::vector<int> loadedLessonIds(const Book& book);
// The order in which a caller holding only a lesson id offers it to the books' row
// switches: mo, o, qu, ri, di, fa, sh, gh.
const std::vector<const Book*>& switchOrder();

// tashvigh first, then tizer (the order of the start-up chain).
const std::vector<StartupPackage>& startupPackages();
const StartupPackage* findStartupPackage(std::string_view zipFileName);

}  // namespace kh
