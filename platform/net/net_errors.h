// Short, clear failure texts for transfers ("HTTP 404", "connection refused", ...).
#pragma once
#include <string>

namespace kh::net {

// curlCode is a CURLcode; httpStatus the answer's status (0 if none came); detail is
// curl's own error buffer (may be empty), used only for codes without a text of ours.
std::string describeFailure(int curlCode, long httpStatus, const std::string& detail);

// What kind of failure a transfer met: the connection (refused, reset, timed out, cut
// short, no answer), TLS (the peer not verified or the handshake refused), the answer (a
// status that is not the one asked for, a redirect included), or the request itself (a bad
// address, an option or protocol curl cannot use, no memory). failureKindOf sorts a curl
// result that is not CURLE_OK.
enum class FailureKind { Connection, Security, Answer, Request };
FailureKind failureKindOf(int curlCode);

}  // namespace kh::net
