// The form is decoded here rather than by the server library: the library merges the
// query's parameters into the body's, and a receiver must know which fields the body
// carried and how often.
#include "tools/reports/store/report_form.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>

#include "platform/base/utf8.h"

namespace kh::reports {

namespace {

// "+" is a space and %XX a byte; a stray "%" makes the text undecodable.
std::optional<std::string> decode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      if (i + 2 >= text.size()) return std::nullopt;
      unsigned byte = 0;
      const char* first = text.data() + i + 1;
      auto [end, ec] = std::from_chars(first, first + 2, byte, 16);
      if (ec != std::errc() || end != first + 2) return std::nullopt;
      out += static_cast<char>(byte);
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// Well-formed UTF-8 without control characters.
bool plainText(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  return kh::validUtf8(s);
}

bool marksList(const std::string& kar1) {
  // "d,d,...,d": 86 digits 0 to 4 and 85 commas.
  if (kar1.size() != kReportMarks * 2 - 1) return false;
  for (std::size_t i = 0; i < kar1.size(); ++i) {
    if (i % 2 == 1 ? kar1[i] != ',' : (kar1[i] < '0' || kar1[i] > '4')) return false;
  }
  return true;
}

bool isFormType(const std::string& contentType) {
  static const std::string kType = "application/x-www-form-urlencoded";
  if (contentType.size() < kType.size()) return false;
  for (std::size_t i = 0; i < kType.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(contentType[i])) != kType[i]) return false;
  return contentType.size() == kType.size() || contentType[kType.size()] == ';' || contentType[kType.size()] == ' ';
}

}  // namespace

std::string checkReportForm(const std::string& contentType, const std::string& body, ReportForm& form) {
  if (!isFormType(contentType)) return "not a URL-encoded form";
  if (body.size() > kMaxReportBodyBytes) return "form too long";
  std::optional<std::string> id1, kar1, grade1;
  std::size_t start = 0;
  while (start <= body.size()) {
    std::size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    const std::string pair = body.substr(start, end - start);
    const std::size_t eq = pair.find('=');
    if (eq == std::string::npos) return "a field without a value";
    auto name = decode(pair.substr(0, eq)), value = decode(pair.substr(eq + 1));
    if (!name || !value) return "a field that is not URL-encoded";
    // contract names: id1, kar1, grade1
    std::optional<std::string>* slot = *name == "id1"      ? &id1
                                       : *name == "kar1"   ? &kar1
                                       : *name == "grade1" ? &grade1
                                                           : nullptr;
    if (!slot) return "an unknown field";
    if (*slot) return "field " + *name + " given twice";
    *slot = std::move(*value);
    start = end + 1;
  }
  if (!id1) return "field id1 missing";
  if (!kar1) return "field kar1 missing";
  if (!grade1) return "field grade1 missing";
  if (!marksList(*kar1)) return "kar1 is not 86 marks 0 to 4 joined by commas";
  // An empty id1 is a device whose stored identifier is empty: its report is still taken.
  if (id1->size() > kMaxIdBytes || !plainText(*id1)) return "id1 is too long or not plain text";
  if (grade1->empty() || grade1->size() > kMaxGradeBytes || !plainText(*grade1))
    return "grade1 is empty, too long or not plain text";
  std::vector<std::int16_t> marks;
  marks.reserve(kReportMarks);
  for (std::size_t i = 0; i < kar1->size(); i += 2) marks.push_back(static_cast<std::int16_t>((*kar1)[i] - '0'));
  form = ReportForm{std::move(*id1), std::move(*kar1), std::move(*grade1), std::move(marks)};
  return std::string();
}

std::string formEncode(const std::string& text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace kh::reports
