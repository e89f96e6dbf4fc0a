#pragma once
// The release check's reading of a release-notes page and of the rel command's words.
// Pure functions: no network, no output.
#include <string>
#include <string_view>
#include <vector>

namespace corekit {

// The text printed when no revision is newer than the limit.
inline constexpr const char* kNoNewRevisions =
    "No new revisions available according to the online release notes.";

// The revision entries of `page` newer than `limit`, as the lines rel prints: "***** "
// and the heading for each revision, an empty line between revisions, paragraphs as they
// are, list items after "* " (top level) or "    - " (nested). The entries are the
// level-3 headings after the page's last "</h2>" and before its last "</body>"; reading
// stops at the first heading whose second word is not a revision number above the limit.
// Throws LookupError when the page has no "</h2>", no "<h3" after it, or a heading of a
// single word.
std::vector<std::string> releaseNoteLines(const std::string& page, long long limit);

enum class NotesPage { Release, Beta };

// What the rel command's argument text asks for.
struct RelRequest {
  NotesPage page = NotesPage::Release;
  long long limit = 0;  // revisions above this one are shown
};

// Reads the words of `args` in order: "-b" the beta page, digits a limit, "-" and digits
// the limit lowered by that much; other words are ignored. `running` is the starting
// limit. Throws ValueError for an empty word, a number too large or an unclosed quote.
RelRequest parseRelArgs(const std::string& args, long long running);

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF).
bool isUtf8(std::string_view text);

}  // namespace corekit
