// The release check: one HTTPS fetch of the release-notes page, its revisions newer than
// a limit printed as plain text.
#include "corekit/releasecheck.h"

#include <string_view>

#include "corekit/commandshell.h"
#include "corekit/errors.h"
#include "corekit/message.h"
#include "corekit/releasenotes.h"
#include "corekit/terminal.h"
#include "platform/console.h"
#include "platform/https.h"
#include "platform/system.h"

namespace corekit {

namespace {

// A PEM file of one more certificate authority to trust besides the system's, for tests
// against a local server. It only adds an authority; every check stays on.
constexpr const char* kTestCaVariable = "ONDIX_TEST_CA_FILE";

// A revision number is 1 to 15 digits, a length that fits a long long, so the sum needs no
// overflow check. v doubles as the error mark: -1 for a bad length or character ends the loop and
// leads to the throw.
long long runningRevision(const std::string& version) {
  long long v = 0;
  if (version.empty() || version.size() > 15) v = -1;
  for (char c : version) {
    if (c < '0' || c > '9') v = -1;
    if (v < 0) break;
    v = v * 10 + (c - '0');
  }
  if (v < 0) throw ValueError("The program's version is not a revision number: " + version);
  return v;
}

// The text of a failed fetch, after "Unable to fetch <address>: ".
std::string fetchFailureText(const platform::FetchResult& r, const platform::FetchOptions& o) {
  using platform::FetchFailure;
  // Adds the fetch's detail in parentheses when there is one; the cases that quote a limit or a
  // status do without it.
  auto withDetail = [&](const std::string& what) {
    return r.detail.empty() ? what : what + " (" + r.detail + ")";
  };
  // The limits quoted below come from o, so it has to be the options object the fetch ran with.
  switch (r.failure) {
    case FetchFailure::BadAddress: return withDetail("not a valid https:// address");
    case FetchFailure::NoClient: return withDetail("no HTTPS client");
    case FetchFailure::NoConnection: return withDetail("no connection to the server");
    case FetchFailure::ConnectTimeout:
      return "no connection within " + std::to_string(o.connectTimeout.count() / 1000) + " seconds";
    case FetchFailure::Timeout:
      return "no complete answer within " + std::to_string(o.totalTimeout.count() / 1000) +
             " seconds";
    case FetchFailure::Certificate: return withDetail("the server's certificate was not accepted");
    case FetchFailure::SecureChannel:
      return withDetail(
          "no secure connection could be made (the server's certificate or its TLS version "
          "was refused)");
    case FetchFailure::HttpStatus:
      return "the server answered with HTTP status " + std::to_string(r.status);
    case FetchFailure::TooLarge:
      return "the page is longer than " + std::to_string(o.maxBytes / (1024 * 1024)) + " MiB";
    default: return withDetail("the fetch failed");
  }
}

bool isHttps(const std::string& url) {
  static const std::string scheme = "https://";
  if (url.size() <= scheme.size()) return false;
  for (size_t i = 0; i < scheme.size(); ++i) {
    char c = url[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != scheme[i]) return false;
  }
  return true;
}

}  // namespace

void checkReleases(const Conf& conf, const std::string& line) {
  // The running version is checked even when the line sets a limit of its own, so a version that
  // is not a number stops the command before an address is looked up.
  RelRequest request = parseRelArgs(line, runningRevision(conf.version));
  bool beta = request.page == NotesPage::Beta;
  const char* key = beta ? kBetaNotesKey : kReleaseNotesKey;
  const std::string url = conf.get(CommandShell::GlobalSect, key).value_or("");
  if (url.empty())
    throw CommandError(std::string("No ") + (beta ? "beta" : "release") +
                       "-notes address is set: set " + key + " in section [" +
                       CommandShell::GlobalSect + "] of " + conf.confFile);
  if (!isHttps(url))
    throw ValueError("Only https:// addresses are fetched, not " + url + " (" + key + ")");

  platform::FetchOptions options;
  options.extraCaFile = platform::getEnv(kTestCaVariable).value_or("");
  options.cancelled = [] { return platform::interruptPending(); };
  platform::FetchResult page = platform::httpsGet(url, options);
  // Cancelled is handled ahead of the other failures, as fetchFailureText has no case for it.
  // Should checkInterrupt return, the throw after it still keeps a cancelled page from being read.
  if (page.failure == platform::FetchFailure::Cancelled) {
    checkInterrupt();
    throw KeyboardInterrupt();
  }
  if (page.failure != platform::FetchFailure::None)
    throw IOError("Unable to fetch " + url + ": " + fetchFailureText(page, options));
  if (!isUtf8(page.body)) throw IOError("Unable to read " + url + ": the page is not UTF-8 text");

  std::vector<std::string> lines = releaseNoteLines(page.body, request.limit);
  // Empty when the first heading is already at or below the limit: limit 120 and a list starting
  // with revision 120 give no lines.
  if (lines.empty()) {
    msg(kNoNewRevisions);
    return;
  }
  std::string text;
  // The line break goes between lines, not after the last: "a", "" and "b" become "a\n\nb".
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  msg(Indents{"", "  "}, text);
}

}  // namespace corekit
