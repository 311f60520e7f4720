/*
 * Writes four fixed pages as complete HTML documents, each as index.html in a folder of its own.
 * writeLinkPages walks the page table, makes room for the folder, has render build the text in
 * memory and then writes it out. The same table feeds the links at the foot of the pages, so
 * changing an entry's name or title changes all four files.
 */
#include "tools/studio/studio_link_pages.h"

#include <array>
#include <fstream>
#include <system_error>

namespace kh::studio {

namespace {

// Our own text, in Persian (UTF-8; \u200c is the zero-width non-joiner of words such as
// "می‌شود").
struct Page {
  // Serves as both the folder name and the last part of the link, so it must suit both.
  const char* name;
  const char* title;
  // Goes into the page as raw HTML, like the title, so markup characters take effect.
  const char* body;
};

const std::array<Page, 4> kPages = {{
    {"friend", "معرفی به دوستان",
     "<p>کهکشان را به همکلاسی\u200cهایت معرفی کن. هر درس فقط یک بار بارگیری می\u200cشود و بعد از آن "
     "بدون اینترنت هم تماشا می\u200cشود.</p>"},
    {"help", "راهنما",
     "<p>در صفحهٔ اصلی سیاره\u200cها را به چپ و راست بکش تا کتاب دلخواهت را پیدا کنی. روی سیاره "
     "بزن تا درس\u200cهای آن کتاب را ببینی و با دکمهٔ بارگیری کنار هر درس، آن را روی دستگاهت بیاوری.</p>"
     "<p>در هر درس روی پویانمایی بزن تا آن را تماشا کنی، یا روی تمرین بزن تا آن را حل کنی. "
     "ستاره\u200cها نشان می\u200cدهند هر تمرین را چقدر سریع حل کرده\u200cای.</p>"},
    {"sokhan", "سخنی با پدران، مادران و آموزگاران",
     "<p>این درس\u200cها همراه کتاب\u200cهای پایهٔ چهارم دبستان است. پویانمایی\u200cهای کوتاه هر موضوع "
     "را توضیح می\u200cدهند و تمرین\u200cهای زمان\u200cدار به دانش\u200cآموزان کمک می\u200cکنند تمرین کنند و "
     "پیشرفت خود را در کارنامه ببینند.</p>"},
    {"about", "دربارهٔ کهکشان",
     "<p>کهکشان برنامه\u200cای آموزشی برای دانش\u200cآموزان پایهٔ چهارم دبستان است: هشت کتاب، درس\u200cهای "
     "کوتاه با پویانمایی و تمرین\u200cهایی که با یک تا چهار ستاره نمره می\u200cگیرند.</p>"},
}};

std::string render(const Page& p) {
  std::string html = "<!DOCTYPE html>\n<html lang=\"fa\" dir=\"rtl\">\n<head>\n<meta charset=\"utf-8\">\n";
  html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  html += std::string("<title>") + p.title + "</title>\n";
  html +=
      "<style>body{font-family:\"Noto Naskh Arabic\",\"Noto Sans Arabic\",sans-serif;margin:2em;"
      "background:#f4f7fb;color:#223;line-height:1.8}h1{color:#3a6ea5}nav a{display:block;margin:.3em 0}"
      "</style>\n</head>\n<body>\n";
  html += std::string("<h1>") + p.title + "</h1>\n" + p.body + "\n<nav>\n";
  for (const auto& other : kPages)
    html += std::string("<a href=\"/panel/") + other.name + "\">" + other.title + "</a>\n";
  html += "</nav>\n</body>\n</html>\n";
  return html;
}

}  // namespace

// Stops at the first failure with error set; pages written before it stay on disk. On success
// error is left as it was.
bool writeLinkPages(const std::filesystem::path& dir, std::string& error) {
  for (const auto& p : kPages) {
    const auto folder = dir / p.name;
    std::error_code ec;
    // An output folder of an older build may hold the page as a file where its folder goes.
    if (std::filesystem::is_regular_file(folder, ec)) std::filesystem::remove(folder, ec);
    // A folder that already exists is no error, and this call resets ec, so what the check above
    // left in it does not count.
    std::filesystem::create_directories(folder, ec);
    if (ec) {
      error = "cannot create " + folder.string() + ": " + ec.message();
      return false;
    }
    const auto path = folder / "index.html";
    const std::string html = render(p);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(html.data(), static_cast<std::streamsize>(html.size()));
    out.close();
    // Closing first flushes the buffer, so this one test catches a failed open, write or flush.
    if (!out) {
      error = "cannot write " + path.string();
      return false;
    }
  }
  return true;
}

}  // namespace kh::studio
