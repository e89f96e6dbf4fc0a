/*
 * Splits the arguments into a selection of repeaters and an optional volume change, then has
 * applyAction run one callback on the repeaters selected. The callback changes or just reads the
 * volume and prints the result, so showing and setting share one path.
 */
#include "commands/volumecommand.h"

#include <optional>
#include <vector>

#include "commands/repeateractions.h"
#include "corekit/argsplit.h"
#include "corekit/message.h"
#include "repeaters/repeatervolume.h"

namespace ondix {

namespace {

std::string shownName(const Repeater& r) {
  std::string name = r.name();
  return name.empty() ? r.description() : name;
}

}  // namespace

corekit::CommandResult do_volume(corekit::CommandShell&, const std::string& args) {
  std::vector<std::string> words = corekit::splitArgs(args);
  std::optional<VolumeChange> change;
  // The last of two or more words is the volume; a single word picks the repeaters whose
  // volume is shown.
  if (words.size() >= 2) {
    // The split goes by position alone: "volume my loop" takes "loop" as the volume, so a name
    // with a blank must be quoted even to show it.
    change = parseVolumeChange(words.back());
    words.pop_back();
  }
  std::string selection;
  // Quoting each word again keeps a name such as "my loop" one word when the selection is split
  // later.
  for (const auto& w : words) selection += (selection.empty() ? "" : " ") + corekit::quoteWord(w);
  applyAction(
      selection,
      [&](Repeater& r) {
        // When setting, the line printed comes from what changeVolume returns, not from the text
        // typed.
        platform::StreamVolume v = change ? changeVolume(r, *change) : currentVolume(r);
        corekit::msg(shownName(r) + ": " + volumeText(v));
      },
      "");
  return {};
}

const char* const kVolumeHelp =
    "Show or set the playback volume of loaded repeaters.\n"
    "volume NAME shows it; volume NAME VOLUME sets it, where VOLUME is a level (50%, 0dB),\n"
    "a change (+10%, -6dB, +3dB: a sign changes the volume by that much), mute or unmute.\n"
    "Levels go from 0% to 200%; 100% (0dB) leaves the sound as it is.\n"
    "The volume belongs to the repeater's own playback stream in the sound server, whose\n"
    "stream memory keeps it with the repeater's name when it is launched again. A loop's\n"
    "mute is its stop. VAC repeaters, and the Windows build, have no such volume.\n"
    "NAME picks repeaters as close does: \"all\", words that match, or a numbered choice.";

}  // namespace ondix
