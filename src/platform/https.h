#pragma once
// One HTTPS GET of a whole page, with the server's certificate and host name always
// checked against the system's trusted authorities. libcurl (loaded when first used) on
// Linux, WinHTTP on Windows.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace platform {

enum class FetchFailure {
  None,
  BadAddress,      // not an https:// address, or not a valid one
  NoClient,        // the HTTPS client library is missing
  NoConnection,    // name not resolved, connection refused or broken
  ConnectTimeout,  // no secure connection (TCP and the TLS handshake) within connectTimeout
  Timeout,         // the whole fetch took longer than totalTimeout
  Certificate,     // the server's certificate or host name was not accepted
  SecureChannel,   // no secure connection: the client does not tell whether the
                   // certificate or the TLS negotiation failed
  HttpStatus,      // the server answered with a status other than 200
  TooLarge,        // the page is longer than the limit
  Cancelled,       // the cancel check said so
  Other,
};

struct FetchOptions {
  // For the secure connection (TCP and the TLS handshake); the whole fetch, connecting
  // included, ends at totalTimeout.
  std::chrono::milliseconds connectTimeout{10000};
  std::chrono::milliseconds totalTimeout{40000};
  std::size_t maxBytes = 8 * 1024 * 1024;
  // A PEM file of one more authority to trust besides the system's, for tests against a
  // local server; empty for none. Only the libcurl client honours it.
  std::string extraCaFile;
  // Asked every few tenths of a second while the fetch runs; true ends it.
  std::function<bool()> cancelled;
};

struct FetchResult {
  FetchFailure failure = FetchFailure::None;
  long status = 0;     // the HTTP status, when an answer came
  std::string body;    // the page as received, when failure is None
  std::string detail;  // the client's own words about a failure
};

// Fetches `url` (https:// only; redirects are followed to https:// addresses only). Sends
// no range or other extra request header. Never throws for a failure of the fetch.
FetchResult httpsGet(const std::string& url, const FetchOptions& options);

}  // namespace platform
