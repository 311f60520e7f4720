/*
 * Turns a libcurl result into a short text to show and a coarse kind to branch on. The two
 * functions are separate switches over the same codes and share no state, so a case added to one
 * does nothing for the other. Each has a default, so a code without a case still gets a text and a
 * kind.
 */
#include "platform/net/net_errors.h"

#include <curl/curl.h>

namespace kh::net {

std::string describeFailure(int curlCode, long httpStatus, const std::string& detail) {
  auto code = static_cast<CURLcode>(curlCode);
  // Only some texts carry the number: CURLE_SSL_CONNECT_ERROR gives "TLS handshake failed (35)", a
  // timeout just "timed out".
  auto n = " (" + std::to_string(curlCode) + ")";
  switch (code) {
    case CURLE_OK:
      // curl reports a completed exchange as OK whatever its status, so a 404 is caught here;
      // anything below 400, a 302 included, gives "no error".
      if (httpStatus >= 400) return "HTTP " + std::to_string(httpStatus);
      return "no error";
    case CURLE_HTTP_RETURNED_ERROR:
      return "HTTP " + std::to_string(httpStatus);
    case CURLE_COULDNT_CONNECT:
      return "connection refused";
    case CURLE_COULDNT_RESOLVE_HOST:
      return "host not found";
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "proxy not found";
    case CURLE_PROXY:
      return "the proxy refused the connection" + n;
    case CURLE_OPERATION_TIMEDOUT:
      return "timed out";
    case CURLE_PEER_FAILED_VERIFICATION:
      return "TLS peer verification failed" + n;
    case CURLE_SSL_CONNECT_ERROR:
      return "TLS handshake failed" + n;
    case CURLE_SSL_CACERT_BADFILE:
      return "CA file could not be read" + n;
    case CURLE_PARTIAL_FILE:
      return "transfer cut short";
    case CURLE_GOT_NOTHING:
      return "no answer from server";
    case CURLE_RECV_ERROR:
      return "connection lost while receiving" + n;
    case CURLE_SEND_ERROR:
      return "connection lost while sending" + n;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return "unsupported address" + n;
    case CURLE_URL_MALFORMAT:
      return "bad address" + n;
    case CURLE_OUT_OF_MEMORY:
      return "out of memory" + n;
    default:
      break;
  }
  std::string text = "network error" + n;
  // Code 23 with the detail "x" gives "network error (23): x"; without a detail the colon goes
  // too.
  if (!detail.empty()) text += ": " + detail;
  return text;
}

FailureKind failureKindOf(int curlCode) {
  switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_USE_SSL_FAILED:
      return FailureKind::Security;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_FAILED_INIT:
    case CURLE_URL_MALFORMAT:
    case CURLE_NOT_BUILT_IN:
    case CURLE_OUT_OF_MEMORY:
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_UNKNOWN_OPTION:
      return FailureKind::Request;
    case CURLE_HTTP_RETURNED_ERROR:
    case CURLE_TOO_MANY_REDIRECTS:
      return FailureKind::Answer;
    // CURLE_OK would land here as well, so a caller rules out success first.
    default:
      return FailureKind::Connection;
  }
}

}  // namespace kh::net
