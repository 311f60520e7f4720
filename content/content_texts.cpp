/*
 * Each function builds its string through glyphBytes on its first call and keeps it in a
 * function-local static, so later calls return a reference to the same object.
 */
#include "content/content_texts.h"

#include "platform/base/cp1252.h"

namespace kh {

const std::string& unreachableText() {
  static const std::string t = glyphBytes("!SvÃº toTwj nj SºoT¹ÄH");
  return t;
}

const std::string& downloadFailedText() {
  static const std::string t = glyphBytes("!I‰i");
  return t;
}

const std::string& panelDownloadingText() {
  static const std::string t = glyphBytes("... IÀ pIÃº yÃQ j¼±ºHj ÏIe nj");
  return t;
}

const std::string& panelFailedText() {
  static const std::string t = glyphBytes("!IÀ pIÃº yÃQ j¼±ºHj nj I‰i");
  return t;
}

}  // namespace kh
