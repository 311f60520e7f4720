// The report upload as the receivers take it: a URL-encoded form of exactly three fields,
// each once: `id1` (the pupil's identifier, possibly empty), `kar1` (86 marks 0 to 4 joined
// by ",") and `grade1` (the grade). Anything else is a bad form, stored nowhere. Only the
// decoded, checked fields are kept: never the body as it came.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kh::reports {

inline constexpr std::size_t kReportMarks = 86;
inline constexpr std::size_t kMaxIdBytes = 64;
inline constexpr std::size_t kMaxGradeBytes = 16;
// A whole upload is a few hundred bytes; a longer body is refused before it is read.
inline constexpr std::size_t kMaxReportBodyBytes = 4096;

struct ReportForm {
  std::string id1, kar1, grade1;
  std::vector<std::int16_t> marks;  // kar1's 86 marks, in the upload's order
};

// Why the body is no report form (the empty text when it is one, then form is filled).
// contentType is the request's Content-Type header.
std::string checkReportForm(const std::string& contentType, const std::string& body, ReportForm& form);

// Percent-encodes a text for a form reply ("a b" -> "a%20b").
std::string formEncode(const std::string& text);

}  // namespace kh::reports
