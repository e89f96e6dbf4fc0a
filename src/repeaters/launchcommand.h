#pragma once
// The launch command and its shortcuts: new SoX, MME and KS repeaters from typed words, saved
// repeaters by name, and the effect chain that shortcuts expand to.
#include <string>
#include <vector>

#include "corekit/mycmd.h"
#include "repeaters/launchline.h"

namespace ondix {

class OndixCmd;

// Whether a launch of a new repeater first takes the per-type default options.
enum class IncludeDefaults { No, Yes };

// The launch grammar (parseLaunchLine): a leading type word (MME, KS, SoX in any case)
// launches a new repeater of that type; otherwise every word names a saved repeater, each
// followed by its temporary options. A "!" typed in front belongs to the first word.
void launch(const std::string& argText, IncludeDefaults defaults);
// The same for a line already read; its state is not looked at.
void launch(const LaunchLine& line, IncludeDefaults defaults);

// A new SoX repeater from the line's source, destination, options, effects and name; a
// name saves it in section Repeaters of the user file.
void launchSoX(const LaunchLine& line, IncludeDefaults defaults);

// A new loop repeater (the sound server's loopback) from the line's source, sink, latency
// and name; UnsupportedError where the system has no loop kind.
void launchLoop(const LaunchLine& line, IncludeDefaults defaults);

// A new MME or KS repeater: the line's options; one endpoint alone, or a third word
// without a colon, names the window. With devices, the new window's own lists are chosen
// from, it is started, and a name saves it; any failure after its launch closes it again.
// UnsupportedError where the system has no VAC kind.
void launchVAC(const LaunchLine& line, IncludeDefaults defaults);

// Saved repeaters by name, each name followed by its temporary options ("/..." words);
// with no words, the saved repeaters that are not loaded are offered for choice.
void launchSaved(const std::vector<std::string>& words);

// One saved repeater. Throws CommandError "No saved repeater named <name>" when missing.
void launchByName(const std::string& name, const std::vector<std::string>& temporaryOptions);

// Writes the expanded chain to standard output, and the profile effects when there are some.
void showEffectChain(const std::string& chain);

// Handlers and help texts for the interpreter's command table.
corekit::CommandResult do_launch(OndixCmd& cmd, const std::string& args);
corekit::CommandResult do_mme(OndixCmd& cmd, const std::string& args);
corekit::CommandResult do_ks(OndixCmd& cmd, const std::string& args);
corekit::CommandResult do_sox(OndixCmd& cmd, const std::string& args);
corekit::CommandResult do_loop(OndixCmd& cmd, const std::string& args);
corekit::CommandResult do_sfx(OndixCmd& cmd, const std::string& args);

extern const char* const kLaunchHelp;
extern const char* const kMmeHelp;
extern const char* const kKsHelp;
extern const char* const kSoxHelp;
extern const char* const kLoopHelp;
extern const char* const kSfxHelp;

}  // namespace ondix
