#pragma once
// The release check: one HTTPS fetch of the release-notes page, its revisions newer than
// a limit printed as plain text.
#include <string>

#include "corekit/conf.h"

namespace corekit {

// The keys of section [Global] that hold the two page addresses.
inline constexpr const char* kReleaseNotesKey = "ReleaseNotesURL";
inline constexpr const char* kBetaNotesKey = "BetaNotesURL";

// Fetches the release-notes page set in the configuration (the beta page with "-b" in
// `line`) and prints the revisions newer than the limit that `line` sets (by default the
// running version, conf.version). An address not set fails with where to set it.
void checkReleases(const Conf& conf, const std::string& line);

}  // namespace corekit
