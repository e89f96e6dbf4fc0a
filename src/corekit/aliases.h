#pragma once
// Alias expansion: the first word of a line may name an alias, whose expansion takes
// its place, optionally with numbered parameters (%1, %2-, %0 ...) filled from the rest.
#include <optional>
#include <string>
#include <vector>

#include "corekit/inifile.h"

namespace corekit {

// The configuration section that holds the aliases, one key a name.
inline constexpr const char* kAliasSection = "Aliases";

// Expansions in a row that a line may take; the next one fails the line.
inline constexpr int kMaxAliasExpansions = 14;
// How much longer than typed expansion may make a line (bytes). An alias that repeats
// its parameters grows the line on every pass; this bound stops it long before memory.
inline constexpr size_t kMaxAliasGrowth = 64 * 1024;

// The expansion of the alias whose name equals `word` ignoring letter case (the entry
// stored under the folded name first); nullopt when `aliases` is null or has no such entry.
std::optional<std::string> findAlias(const IniSection* aliases, const std::string& word);

// The line with aliases expanded pass by pass. Throws SyntaxError "Too many levels of
// alias expansion" when the expansion does not settle or makes the line more than
// kMaxAliasGrowth longer than `line`, and ValueError when the rest of a line cannot be
// split for a parameterised alias.
std::string expandAliases(const std::string& line, const IniSection* aliases);

// "Aliased to " and the expansion when the line's first word is an alias; else the line.
std::string aliasHelp(const std::string& line, const IniSection* aliases);

// One parameter reference: argument `n` (1-based, 0 = the last) as split, or with
// `toEnd` arguments n.. joined by shell quoting. nullopt when the argument is missing.
std::optional<std::string> getArg(size_t n, bool toEnd, const std::vector<std::string>& args);

// The expansion with every parameter reference replaced; nullopt when one is missing.
// Once the text grows longer than `limit` it is returned as far as it got, so a caller
// that bounds the length sees a text longer than its limit without building it whole.
std::optional<std::string> substituteParams(const std::string& expansion,
                                            const std::vector<std::string>& args,
                                            size_t limit = std::string::npos);

// True when the expansion holds a parameter reference ("%" and a digit).
bool hasParams(const std::string& expansion);

}  // namespace corekit
