#include "tools/studio/studio_link_pages.h"

#include <array>
#include <fstream>
#include <system_error>

namespace kh::studio {

namespace {

struct Page {
  const char* file;
  const char* title;
  const char* body;
};

const std::array<Page, 4> kPages = {{
    {"friend", "Share with a friend",
     "<p>Tell a classmate about the app. Every lesson can be downloaded once and then "
     "watched without a network.</p>"},
    {"help", "Help",
     "<p>Swipe the planets on the main menu to choose a book, tap a planet to see its "
     "lessons, and tap the download button beside a lesson to fetch it.</p>"
     "<p>In a lesson, tap an animation to watch it or an exercise to try it. Your stars "
     "show how quickly you solved each exercise.</p>"},
    {"sokhan", "A word to parents and teachers",
     "<p>These lessons follow the fourth-grade books. Short animations explain each "
     "topic; timed exercises let pupils practise and see their progress on the report "
     "card.</p>"},
    {"about", "About",
     "<p>A learning app for fourth-grade pupils: eight books, short animated lessons and "
     "exercises graded with one to four stars.</p>"},
}};

std::string render(const Page& p) {
  std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  html += std::string("<title>") + p.title + "</title>\n";
  html += "<style>body{font-family:sans-serif;margin:2em;background:#f4f7fb;color:#223}"
          "h1{color:#3a6ea5}nav a{margin-right:1em}</style>\n</head>\n<body>\n";
  html += std::string("<h1>") + p.title + "</h1>\n" + p.body + "\n<nav>";
  for (const auto& other : kPages)
    html += std::string("<a href=\"/panel/") + other.file + "\">" + other.title + "</a>";
  html += "</nav>\n</body>\n</html>\n";
  return html;
}

}  // namespace

bool writeLinkPages(const std::filesystem::path& dir, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    error = "cannot create " + dir.string() + ": " + ec.message();
    return false;
  }
  for (const auto& p : kPages) {
    const auto path = dir / p.file;
    const std::string html = render(p);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(html.data(), static_cast<std::streamsize>(html.size()));
    out.close();
    if (!out) {
      error = "cannot write " + path.string();
      return false;
    }
  }
  return true;
}

}  // namespace kh::studio
