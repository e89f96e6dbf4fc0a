/*
 * Selects loaded repeaters and prints them as text for ls. do_ls offers the argument text to
 * jsonListing, then to savedNamesListing, and goes on to listRepeaters when both return nullopt.
 * parseListFilter turns words into a ListFilter and listingLineOf tests one repeater against it;
 * the JSON listing uses the same pair, so both forms select alike. repeaterLine gives the text
 * that is both matched and shown.
 */
#include "commands/repeaterlisting.h"

#include <algorithm>
#include <optional>

#include "commands/repeaterjson.h"
#include "commands/savednames.h"
#include "corekit/argsplit.h"
#include "corekit/casefold.h"
#include "corekit/errors.h"
#include "corekit/message.h"
#include "platform/soundstreams.h"
#include "platform/utf8.h"

namespace ondix {

namespace {

// Takes the device word after "-f" or "-t" at `i`, advancing past it.
void takeDevice(const std::vector<std::string>& words, size_t& i, std::optional<std::string>& slot,
                const std::string& option, const std::string& what) {
  if (slot) throw corekit::CommandError(option + " may only be specified once");
  if (i + 1 >= words.size())
    throw corekit::CommandError("Must specify a " + what + " device after " + option);
  // Moves the caller's index onto the device word, so its loop goes on after it. The word is taken
  // as it stands: in "-f -t" the source is "-t".
  slot = words[++i];
}

}  // namespace

std::string repeaterLine(const Repeater& r) { return r.description(); }

bool lineHolds(const std::string& line, const std::string& word) {
  return corekit::containsIgnoringCase(line, word);
}

ListFilter parseListFilter(const std::vector<std::string>& words) {
  ListFilter f;
  for (size_t i = 0; i < words.size(); ++i) {
    // An empty word becomes a filter word; a lone "-" is an unrecognized option.
    const std::string& w = words[i];
    if (w == "-f")
      takeDevice(words, i, f.from, w, "source (from)");
    else if (w == "-t")
      takeDevice(words, i, f.to, w, "destination (to)");
    else if (!w.empty() && w[0] == '-')
      throw corekit::CommandError("Unrecognized option: " + w);
    else
      f.words.push_back(w);
  }
  return f;
}

std::optional<std::string> listingLineOf(const Repeater& r, const ListFilter& filter) {
  if (filter.from && r.rawSource() != r.translateSpecialDeviceNames(*filter.from))
    return std::nullopt;
  if (filter.to && r.rawDestination() != r.translateSpecialDeviceNames(*filter.to))
    return std::nullopt;
  std::string line = repeaterLine(r);
  for (const auto& w : filter.words)
    if (!lineHolds(line, w)) return std::nullopt;
  return line;
}

std::string listRepeaters(const std::string& args) {
  std::vector<std::string> words = corekit::splitArgs(args);
  // Taken out first, since parseListFilter would throw on it.
  bool health = takeOptionWord(words, kHealthOption);
  ListFilter filter = parseListFilter(words);
  // The loops and the health of all are read from the sound server once.
  std::optional<platform::SharedSoundReading> reading;
  // reading is declared outside this test so that it lasts through findAll and readHealth.
  if (health) reading.emplace();
  std::vector<std::string> lines;
  std::vector<RepeaterPtr> shown;
  for (const auto& r : Repeater::findAll()) {
    if (auto line = listingLineOf(*r, filter)) {
      lines.push_back(*line);
      shown.push_back(r);
    }
  }
  // Runs while lines[k] still belongs to shown[k], before lineList takes the lines.
  if (health)
    addHealthColumn(lines, readHealth(plainPointers(shown), HealthDepth::StreamsAndLevel));
  return corekit::lineList(filter.any() ? "Matching repeaters" : "Loaded repeaters", lines);
}

// Needs one health for each line, in the same order. Lines of 10 and 14 columns get 6 and 2
// spaces, so both words start after column 16.
void addHealthColumn(std::vector<std::string>& lines, const std::vector<RepeaterHealth>& healths) {
  // Columns as the wrapping counts them: one per code point, not per byte.
  std::vector<size_t> widths;
  for (const auto& line : lines) widths.push_back(platform::decodeUtf8Lossless(line).size());
  // max_element returns end for an empty vector, which must not be dereferenced.
  size_t width = widths.empty() ? 0 : *std::max_element(widths.begin(), widths.end());
  for (size_t k = 0; k < lines.size(); ++k)
    lines[k] += std::string(width - widths[k] + 2, ' ') + healthWord(healths[k]);
}

const char* const kLsHelp =
    "List currently loaded repeaters. Options:\n"
    "\t-f dev: Include only repeaters whose source (from) is dev.\n"
    "\t-t dev: Include only repeaters whose destination (to) is dev.\n"
    "\tfilter: Include only repeaters whose descriptions include the filter string. More "
    "than one may be given.\n"
    "-f and -t may each only appear once, but both can appear in the same command.\n"
    "--json: Print the matching repeaters as a JSON array, for scripts.\n"
    "--health: Add whether sound gets through each one (ok, moved, lost, stalled, suspended, "
    "silent or unmeasured), read from the sound server in about half a second; with --json, "
    "an object \"health\" with each layer, the delay, the level and the devices.\n"
    "--saved: Print the names of the saved repeaters, one a line.";

// The order matters: with --json and --saved together, jsonListing comes first and its
// parseListFilter throws on --saved. An empty list of saved names prints nothing and still ends
// the command.
corekit::CommandResult do_ls(corekit::CommandShell&, const std::string& args) {
  // The machine-readable forms go out as they are, without wrapping.
  if (auto json = jsonListing(args)) {
    corekit::safePrint(*json);
    return {};
  }
  if (auto names = savedNamesListing(args)) {
    for (const auto& name : *names) corekit::safePrint(name);
    return {};
  }
  corekit::msg(listRepeaters(args));
  return {};
}

}  // namespace ondix
