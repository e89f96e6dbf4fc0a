// HTTPS through WinHTTP. The requests are synchronous on a worker thread, so that the
// caller can give up at its deadline or when the cancel check says so: it then closes the
// request handle, which ends the worker's pending call, and returns without waiting for it.
// WinHTTP checks the certificate against the system's trusted authorities and the host
// name itself; no security flag is ever relaxed.
#include <windows.h>
#include <winhttp.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/https.h"
#include "platform/utf16.h"

namespace platform {

namespace {

constexpr auto kPollSlice = std::chrono::milliseconds(50);

// What the worker and the caller share; it lives until both are done with it.
struct Shared {
  std::mutex lock;
  HINTERNET session = nullptr;
  HINTERNET connection = nullptr;
  HINTERNET request = nullptr;
  bool abandoned = false;              // the caller gave up and closed the handles
  std::atomic<bool> connected{false};  // the secure connection is made, the request sent
  std::atomic<DWORD> secureFlags{0};   // WINHTTP_CALLBACK_STATUS_FLAG_* of a certificate failure
  std::atomic<bool> done{false};
  HANDLE finished = nullptr;  // set by the worker at its end
  FetchResult result;

  ~Shared() {
    closeHandles();
    if (finished) CloseHandle(finished);
  }
  void closeHandles() {
    if (request) WinHttpCloseHandle(request);
    if (connection) WinHttpCloseHandle(connection);
    if (session) WinHttpCloseHandle(session);
    request = connection = session = nullptr;
  }
};

void CALLBACK onStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
  if (status != WINHTTP_CALLBACK_STATUS_SECURE_FAILURE || !context || !info ||
      length < sizeof(DWORD))
    return;
  reinterpret_cast<Shared*>(context)->secureFlags |= *static_cast<DWORD*>(info);
}

std::string certificateReason(DWORD flags) {
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID)
    return "the certificate is for another host name";
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA)
    return "the certificate is not from a trusted authority";
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID)
    return "the certificate has expired or is not yet valid";
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED) return "the certificate was revoked";
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_WRONG_USAGE)
    return "the certificate is not one for a web server";
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED)
    return "the certificate's revocation could not be checked";
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CERT) return "the certificate is invalid";
  return "the certificate was not accepted";
}

// Sorts a WinHTTP failure into its kind with a short text.
void describe(DWORD error, const Shared& shared, FetchResult& r) {
  // A certificate failure reported through the callback names its reason, whatever the
  // error code of the call (some WinHTTP versions give a secure channel error then).
  if (DWORD flags = shared.secureFlags.load();
      flags && error != ERROR_WINHTTP_TIMEOUT && error != ERROR_WINHTTP_OPERATION_CANCELLED) {
    r.failure = FetchFailure::Certificate;
    r.detail = certificateReason(flags) + " (WinHTTP error " + std::to_string(error) + ")";
    return;
  }
  switch (error) {
    case ERROR_WINHTTP_INVALID_URL:
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
      r.failure = FetchFailure::BadAddress;
      r.detail = "not a valid https:// address";
      return;
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      r.failure = FetchFailure::NoConnection;
      r.detail = "the host name could not be resolved";
      return;
    case ERROR_WINHTTP_CANNOT_CONNECT:
      r.failure = FetchFailure::NoConnection;
      r.detail = "the server could not be reached";
      return;
    case ERROR_WINHTTP_CONNECTION_ERROR:
      r.failure = FetchFailure::NoConnection;
      r.detail = "the connection was reset or broken";
      return;
    case ERROR_WINHTTP_TIMEOUT:
      r.failure = shared.connected ? FetchFailure::Timeout : FetchFailure::ConnectTimeout;
      return;
    case ERROR_WINHTTP_SECURE_FAILURE:
      r.failure = FetchFailure::Certificate;
      r.detail = certificateReason(shared.secureFlags.load());
      return;
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
      r.failure = FetchFailure::Certificate;
      r.detail = certificateReason(WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID);
      return;
    case ERROR_WINHTTP_SECURE_INVALID_CA:
      r.failure = FetchFailure::Certificate;
      r.detail = certificateReason(WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA);
      return;
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
      r.failure = FetchFailure::Certificate;
      r.detail = certificateReason(WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID);
      return;
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
      r.failure = FetchFailure::Certificate;
      r.detail = "the certificate was not accepted (WinHTTP error " + std::to_string(error) + ")";
      return;
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR: r.failure = FetchFailure::SecureChannel; return;
    case ERROR_WINHTTP_REDIRECT_FAILED:
      r.failure = FetchFailure::BadAddress;
      r.detail = "the server redirected to an address that is not https://";
      return;
    default: r.failure = FetchFailure::Other; r.detail = "WinHTTP error " + std::to_string(error);
  }
}

// The whole request, on the worker thread. Handles are taken under the lock, so that an
// abandoning caller closes each one exactly once.
void perform(std::shared_ptr<Shared> shared, std::wstring host, INTERNET_PORT port,
             std::wstring path, FetchOptions options) {
  FetchResult r;
  auto fail = [&] { describe(GetLastError(), *shared, r); };
  auto withRequest = [&](auto call) {
    HINTERNET request;
    {
      std::lock_guard<std::mutex> g(shared->lock);
      if (shared->abandoned) return false;
      request = shared->request;
    }
    return static_cast<bool>(call(request));
  };
  [&] {
    HINTERNET session = WinHttpOpen(L"Ondix", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                    WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (!session) return fail();
    {
      std::lock_guard<std::mutex> g(shared->lock);
      shared->session = session;
      if (shared->abandoned) return;
    }
    int connectMs = static_cast<int>(options.connectTimeout.count());
    int totalMs = static_cast<int>(options.totalTimeout.count());
    WinHttpSetTimeouts(session, connectMs, connectMs, totalMs, totalMs);
    DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
#ifdef WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3
    DWORD withTls13 = protocols | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
    if (!WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &withTls13, sizeof withTls13))
#endif
      WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);

    HINTERNET connection = WinHttpConnect(session, host.c_str(), port, 0);
    if (!connection) return fail();
    HINTERNET request =
        WinHttpOpenRequest(connection, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                           WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE);
    {
      std::lock_guard<std::mutex> g(shared->lock);
      shared->connection = connection;
      shared->request = request;
      if (shared->abandoned) return;
    }
    if (!request) return fail();
    // WinHTTP's default, set so that a change of default cannot follow https:// to http://.
    DWORD redirects = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
    if (!WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &redirects, sizeof redirects))
      return fail();
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(shared.get());
    WinHttpSetOption(request, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
    WinHttpSetStatusCallback(request, onStatus, WINHTTP_CALLBACK_FLAG_SECURE_FAILURE, 0);

    if (!withRequest([](HINTERNET h) {
          return WinHttpSendRequest(h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0,
                                    0, 0);
        }))
      return fail();
    shared->connected = true;
    if (!withRequest([](HINTERNET h) { return WinHttpReceiveResponse(h, nullptr); })) return fail();
    DWORD status = 0, size = sizeof status;
    if (!withRequest([&](HINTERNET h) {
          return WinHttpQueryHeaders(h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                     WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                                     WINHTTP_NO_HEADER_INDEX);
        }))
      return fail();
    r.status = static_cast<long>(status);
    if (status != 200) {
      r.failure = FetchFailure::HttpStatus;
      return;
    }
    char buffer[16384];
    for (;;) {
      DWORD got = 0;
      if (!withRequest(
              [&](HINTERNET h) { return WinHttpReadData(h, buffer, sizeof buffer, &got); }))
        return fail();
      if (got == 0) break;
      if (r.body.size() + got > options.maxBytes) {
        r.failure = FetchFailure::TooLarge;
        r.body.clear();
        return;
      }
      r.body.append(buffer, got);
    }
  }();
  std::lock_guard<std::mutex> g(shared->lock);
  if (!shared->abandoned) shared->result = std::move(r);
  shared->done = true;
  SetEvent(shared->finished);
}

}  // namespace

FetchResult httpsGet(const std::string& url, const FetchOptions& options) {
  FetchResult result;
  std::wstring wide = toWide(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength =
      static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts) ||
      parts.nScheme != INTERNET_SCHEME_HTTPS || parts.dwHostNameLength == 0) {
    result.failure = FetchFailure::BadAddress;
    result.detail = "not a valid https:// address";
    return result;
  }
  std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  if (parts.lpszExtraInfo) path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";

  auto shared = std::make_shared<Shared>();
  shared->finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!shared->finished) {
    result.failure = FetchFailure::Other;
    result.detail = "no event for the worker thread";
    return result;
  }
  std::thread(perform, shared, host, parts.nPort, path, options).detach();

  // WinHTTP's own connect timeout covers TCP alone, its send and receive timeouts also
  // the TLS handshake: the secure connection's limit is kept here, as libcurl keeps it.
  const auto started = std::chrono::steady_clock::now();
  const auto connectDeadline = started + options.connectTimeout;
  const auto deadline = started + options.totalTimeout;
  FetchFailure stop = FetchFailure::None;
  while (WaitForSingleObject(shared->finished, static_cast<DWORD>(kPollSlice.count())) ==
         WAIT_TIMEOUT) {
    auto now = std::chrono::steady_clock::now();
    if (options.cancelled && options.cancelled())
      stop = FetchFailure::Cancelled;
    else if (now >= deadline)
      stop = FetchFailure::Timeout;
    else if (!shared->connected && now >= connectDeadline)
      stop = FetchFailure::ConnectTimeout;
    else
      continue;
    std::lock_guard<std::mutex> g(shared->lock);
    if (shared->done) break;
    shared->abandoned = true;
    shared->closeHandles();  // ends the worker's pending call; it returns on its own
    result.failure = stop;
    return result;
  }
  std::lock_guard<std::mutex> g(shared->lock);
  return std::move(shared->result);
}

}  // namespace platform
