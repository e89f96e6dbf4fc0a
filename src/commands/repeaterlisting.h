#pragma once
// The ls command: the loaded repeaters, optionally filtered by source, destination and
// words of their description lines.
#include <optional>
#include <string>
#include <vector>

#include "corekit/commandshell.h"
#include "repeaters/repeater.h"

namespace ondix {

// The line that stands for a repeater in every listing, choice and action message.
std::string repeaterLine(const Repeater& r);

// True when `word` occurs in `line`, letter case ignored.
bool lineHolds(const std::string& line, const std::string& word);

// The filters of one ls command.
struct ListFilter {
  std::optional<std::string> from;  // source device, as typed (short names allowed)
  std::optional<std::string> to;    // destination device, as typed
  std::vector<std::string> words;   // every one must occur in the line
  bool any() const { return from || to || !words.empty(); }
};

// Reads the ls words ("-f dev", "-t dev", filter words); throws CommandError on misuse.
ListFilter parseListFilter(const std::vector<std::string>& words);

// The repeater's line when it passes the filters. The devices are translated by the
// repeater's own rule and must equal its raw source or destination exactly.
std::optional<std::string> listingLineOf(const Repeater& r, const ListFilter& filter);

// The ls text for the typed argument text: "Loaded repeaters (N):" and the sorted lines.
std::string listRepeaters(const std::string& args);

extern const char* const kLsHelp;
corekit::CommandResult do_ls(corekit::CommandShell& cmd, const std::string& args);

}  // namespace ondix
