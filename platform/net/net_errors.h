// Short, clear failure texts for transfers ("HTTP 404", "connection refused", ...).
#pragma once
#include <string>

namespace kh::net {

// curlCode is a CURLcode; httpStatus the answer's status (0 if none came); detail is
// curl's own error buffer (may be empty), used only for codes without a text of ours.
std::string describeFailure(int curlCode, long httpStatus, const std::string& detail);

}  // namespace kh::net
