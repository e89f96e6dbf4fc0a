// HTTPS through libcurl, loaded on the first fetch so that the program neither starts
// slower nor needs the library until a page is fetched. Peer and host-name verification
// are libcurl's defaults and are set on again explicitly; the trusted authorities are
// libcurl's built-in bundle and folder (the system's, ca-certificates on Debian).
#define CURL_DISABLE_TYPECHECK
// The bit-mask protocol options, deprecated since 7.85, serve a libcurl older than that.
#define CURL_DISABLE_DEPRECATION
#include <curl/curl.h>

#include <optional>

#include "platform/dynlib.h"
#include "platform/https.h"

namespace platform {

namespace {

// The library functions used here, without their "curl_" prefix.
#define ONDIX_CURL_FUNCTIONS(X) \
  X(global_init)                \
  X(easy_init) X(easy_setopt) X(easy_perform) X(easy_getinfo) X(easy_cleanup) X(easy_strerror)

struct CurlApi {
#define ONDIX_CURL_MEMBER(name) decltype(&::curl_##name) name = nullptr;
  ONDIX_CURL_FUNCTIONS(ONDIX_CURL_MEMBER)
#undef ONDIX_CURL_MEMBER
};

std::optional<CurlApi> loadCurlApi() {
  void* library = openLibrary("libcurl.so.4");
  if (!library) return std::nullopt;
  CurlApi api;
#define ONDIX_CURL_BIND(name) \
  if (!bindSymbol(library, "curl_" #name, api.name)) return std::nullopt;
  ONDIX_CURL_FUNCTIONS(ONDIX_CURL_BIND)
#undef ONDIX_CURL_BIND
  // Once per process, on the main thread, before any handle exists.
  if (api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return std::nullopt;
  return api;
}

const CurlApi* curlApi() {
  static const std::optional<CurlApi> api = loadCurlApi();
  return api ? &*api : nullptr;
}

struct Transfer {
  const FetchOptions* options = nullptr;
  std::string body;
  bool tooLarge = false;
  bool cancelled = false;
};

size_t onData(char* data, size_t size, size_t count, void* userdata) {
  auto* t = static_cast<Transfer*>(userdata);
  size_t n = size * count;
  if (t->body.size() + n > t->options->maxBytes) {
    t->tooLarge = true;
    return 0;  // ends the transfer with a write error
  }
  t->body.append(data, n);
  return n;
}

int onProgress(void* userdata, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(userdata);
  if (t->options->cancelled && t->options->cancelled()) {
    t->cancelled = true;
    return 1;  // aborts the transfer
  }
  return 0;
}

FetchFailure failureOf(CURLcode code) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return FetchFailure::BadAddress;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_SSL_CONNECT_ERROR: return FetchFailure::NoConnection;
    case CURLE_OPERATION_TIMEDOUT: return FetchFailure::Timeout;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS: return FetchFailure::Certificate;
    case CURLE_ABORTED_BY_CALLBACK: return FetchFailure::Cancelled;
    default: return FetchFailure::Other;
  }
}

}  // namespace

FetchResult httpsGet(const std::string& url, const FetchOptions& options) {
  FetchResult result;
  const CurlApi* curl = curlApi();
  if (!curl) {
    result.failure = FetchFailure::NoClient;
    result.detail = "libcurl (libcurl.so.4) could not be loaded";
    return result;
  }
  CURL* h = curl->easy_init();
  if (!h) {
    result.failure = FetchFailure::NoClient;
    result.detail = "libcurl could not start a transfer";
    return result;
  }
  Transfer transfer;
  transfer.options = &options;
  char errorText[CURL_ERROR_SIZE] = "";
  // Every option must take: a libcurl that refuses one (an older or a reduced build)
  // would otherwise fetch with a check or a limit silently missing.
  std::string refused;
  auto set = [&](const char* name, CURLoption option, auto value) {
    if (!refused.empty()) return;
    CURLcode code = curl->easy_setopt(h, option, value);
    if (code != CURLE_OK) refused = std::string(name) + ": " + curl->easy_strerror(code);
  };
#define ONDIX_SET(option, value) set(#option, CURLOPT_##option, value)
  ONDIX_SET(URL, url.c_str());
  // Only https://, also where a redirect leads. libcurl before 7.85 knows only the
  // bit-mask forms of these two options; one that takes neither is refused.
  auto httpsOnly = [&](const char* name, CURLoption byName, CURLoption byMask) {
    if (refused.empty() && curl->easy_setopt(h, byName, "https") != CURLE_OK)
      set(name, byMask, static_cast<long>(CURLPROTO_HTTPS));
  };
  httpsOnly("PROTOCOLS", CURLOPT_PROTOCOLS_STR, CURLOPT_PROTOCOLS);
  httpsOnly("REDIR_PROTOCOLS", CURLOPT_REDIR_PROTOCOLS_STR, CURLOPT_REDIR_PROTOCOLS);
  ONDIX_SET(FOLLOWLOCATION, 1L);
  ONDIX_SET(MAXREDIRS, 5L);
  ONDIX_SET(SSL_VERIFYPEER, 1L);
  ONDIX_SET(SSL_VERIFYHOST, 2L);
  // libcurl keeps its default folder of authorities (CURLOPT_CAPATH) beside this file.
  if (!options.extraCaFile.empty()) ONDIX_SET(CAINFO, options.extraCaFile.c_str());
  ONDIX_SET(NOSIGNAL, 1L);
  ONDIX_SET(CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
  ONDIX_SET(TIMEOUT_MS, static_cast<long>(options.totalTimeout.count()));
  ONDIX_SET(ACCEPT_ENCODING, "");  // any encoding libcurl can decode
  ONDIX_SET(USERAGENT, "Ondix");
  ONDIX_SET(ERRORBUFFER, errorText);
  ONDIX_SET(WRITEFUNCTION, &onData);
  ONDIX_SET(WRITEDATA, static_cast<void*>(&transfer));
  ONDIX_SET(XFERINFOFUNCTION, &onProgress);
  ONDIX_SET(XFERINFODATA, static_cast<void*>(&transfer));
  ONDIX_SET(NOPROGRESS, 0L);
#undef ONDIX_SET
  if (!refused.empty()) {
    curl->easy_cleanup(h);
    result.failure = FetchFailure::NoClient;
    result.detail = "this libcurl refuses a setting that the fetch needs, CURLOPT_" + refused;
    return result;
  }

  CURLcode code = curl->easy_perform(h);
  long status = 0, redirects = 0;
  curl_off_t secured = 0;  // microseconds until the TLS handshake was done; 0: never
  curl->easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  curl->easy_getinfo(h, CURLINFO_REDIRECT_COUNT, &redirects);
  curl->easy_getinfo(h, CURLINFO_APPCONNECT_TIME_T, &secured);
  curl->easy_cleanup(h);
  result.status = status;
  if (transfer.cancelled) {
    result.failure = FetchFailure::Cancelled;
  } else if (transfer.tooLarge) {
    result.failure = FetchFailure::TooLarge;
  } else if (code == CURLE_OPERATION_TIMEDOUT && secured == 0) {
    // libcurl's connect timeout covers TCP and the TLS handshake.
    result.failure = FetchFailure::ConnectTimeout;
  } else if (code == CURLE_UNSUPPORTED_PROTOCOL && redirects > 0) {
    result.failure = FetchFailure::BadAddress;
    result.detail = "the server redirected to an address that is not https://";
  } else if (code != CURLE_OK) {
    result.failure = failureOf(code);
    result.detail = errorText[0] ? errorText : curl->easy_strerror(code);
  } else if (status != 200) {
    result.failure = FetchFailure::HttpStatus;
  } else {
    result.body = std::move(transfer.body);
  }
  return result;
}

}  // namespace platform
