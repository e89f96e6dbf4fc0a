#include "sox/soxfx.h"

#include "corekit/casefold.h"
#include "corekit/errors.h"
#include "sox/numbertext.h"

namespace ondix {

namespace {

// More notches than this in one eqs word are refused: such a comb would not fit any
// command line, and a base of almost nothing would never end.
constexpr double kMaxNotches = 10000;

std::vector<std::string> splitAtBlanks(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (i < text.size()) {
    while (i < text.size() && blank(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !blank(text[i])) ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

std::string join(const std::vector<std::string>& words, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i) out += sep;
    out += words[i];
  }
  return out;
}

double toDouble(const std::string& number, const std::string& word) {
  if (auto d = parseDouble(number)) return *d;
  throw corekit::ValueError("Invalid number \"" + number + "\" in effect word " + word);
}

// Shortcut patterns, matched against a whole word: literal characters and captured
// runs, written %n for [\d.]+, %d for \d+, %z for 0\d+, %w for [\d.]+[a-zA-Z], %t for
// [\d.:=]+ and %r for the rest of the word. A run takes all the characters it can and
// gives none back; in every pattern here a run is followed by the end of the word or by
// a character outside its class, so that is the match a backtracking engine would find.
// Matching is linear and does not recurse, whatever the length of the word (the
// standard library's regular expressions recurse once per character and overflow the
// stack on long words).
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isNumberChar(char c) { return isDigit(c) || c == '.'; }
bool isTimeChar(char c) { return isNumberChar(c) || c == ':' || c == '='; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The groups of a match, the whole word first; empty when the word does not match. The
// groups are copied out only for a match: most words are tried against every rule.
std::vector<std::string> matchWord(std::string_view pattern, std::string_view word) {
  constexpr size_t kMaxRuns = 4;  // the patterns here have at most three
  std::string_view runs[kMaxRuns];
  size_t runCount = 0;
  size_t w = 0;
  auto run = [&](bool (*inClass)(char)) {
    size_t start = w;
    while (w < word.size() && inClass(word[w])) ++w;
    return w > start;
  };
  for (size_t p = 0; p < pattern.size(); ++p) {
    if (pattern[p] != '%') {
      if (w >= word.size() || word[w] != pattern[p]) return {};
      ++w;
      continue;
    }
    const size_t start = w;
    bool matched = false;
    switch (pattern[++p]) {
      case 'n': matched = run(isNumberChar); break;
      case 'd': matched = run(isDigit); break;
      case 'z': matched = w < word.size() && word[w++] == '0' && run(isDigit); break;
      case 'w': matched = run(isNumberChar) && w < word.size() && isLetter(word[w++]); break;
      case 't': matched = run(isTimeChar); break;
      case 'r':
        w = word.size();
        matched = true;
        break;
    }
    if (!matched || runCount == kMaxRuns) return {};
    runs[runCount++] = word.substr(start, w - start);
  }
  if (w != word.size()) return {};
  std::vector<std::string> groups{std::string(word)};
  for (size_t i = 0; i < runCount; ++i) groups.emplace_back(runs[i]);
  return groups;
}

// A pattern and its replacement, in which \1, \2, \3 stand for the groups.
struct Rule {
  std::string_view pattern;
  std::string_view replacement;
};

std::string fillGroups(std::string_view replacement, const std::vector<std::string>& groups) {
  std::string out;
  for (size_t i = 0; i < replacement.size(); ++i) {
    char c = replacement[i];
    if (c == '\\' && i + 1 < replacement.size() && replacement[i + 1] >= '1' &&
        replacement[i + 1] <= '9') {
      size_t g = static_cast<size_t>(replacement[i + 1] - '0');
      if (g < groups.size()) out += groups[g];
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

void applyRules(const std::vector<Rule>& rules, std::string& word) {
  for (const Rule& r : rules) {
    std::vector<std::string> groups = matchWord(r.pattern, word);
    if (!groups.empty()) word = fillGroups(r.replacement, groups);
  }
}

// The filter stage: high-pass and low-pass filters and the quick compressors.
const std::vector<Rule>& filterRules() {
  static const std::vector<Rule> rules = {
      {"h%n", R"(highpass \1)"},
      {"l%n", R"(lowpass \1)"},
      {"comp%n", R"(compand .01,.01 -\1,-20,0,-10)"},
      {"comp%ns", R"(compand .01,.01,.01,.01 -\1,-20,0,-10)"},
  };
  return rules;
}

// The gate stage: noise gates and level-based cut-outs.
const std::vector<Rule>& gateRules() {
  static const std::vector<Rule> rules = {
      {"sil%z", R"(silence 1 0 .\1% -1 0 .\1%)"},
      {"sil%n", R"(silence 1 0 \1% -1 0 \1%)"},
      {"nv%d@%n/%n",
       R"(vol .01 equalizer \2 \3h 55 compand .0001,.05 6:-\1.0001,-\1,-inf,0,-inf 0 0 .0015 silence 1 0 .001% -1 0 .001% -1 .022 .001% equalizer \2 \3h -55 vol 100)"},
      {"nv%d@%n",
       R"(vol .01 equalizer \2 400h 55 compand .0001,.05 6:-\1.0001,-\1,-inf,0,-inf 0 0 .0015 silence 1 0 .001% -1 0 .001% -1 .022 .001% equalizer \2 400h -55 vol 100)"},
      {"nv%d",
       R"(compand .0001,.05 6:-\1.0001,-\1,-inf,0,-inf 0 0 .0015 silence 1 0 .001% -1 0 .001%)"},
      {"ov%d@%n/%n",
       R"(vol .01 equalizer \2 \3h 55 compand .01,.1 -\1.01,-inf,-\1,-\1 0 0 .012 silence -l 1 .022 .001% -1 .7 .001% equalizer \2 \3h -55 vol 100)"},
      {"ov%d@%n",
       R"(vol .01 equalizer \2 400h 55 compand .01,.1 -\1.01,-inf,-\1,-\1 0 0 .012 silence -l 1 .022 .001% -1 .7 .001% equalizer \2 400h -55 vol 100)"},
      {"ov%d", R"(compand .01,.1 -\1.01,-inf,-\1,-\1 0 0 .012 silence -l 1 .022 .01% -1 .7 .01%)"},
  };
  return rules;
}

// The notch-comb stage: notch equalizers at the multiples of a base frequency.
void expandNotchComb(std::string& word) {
  std::string base, end, width = ".0005h";
  if (auto m = matchWord("eqs%n-%n/%w", word); !m.empty()) {
    base = m[1], end = m[2], width = m[3];
  } else if (auto m = matchWord("eqs%n-%n", word); !m.empty()) {
    base = m[1], end = m[2];
  } else if (auto m = matchWord("eqs%n", word); !m.empty()) {
    base = end = m[1];
  } else {
    return;
  }
  double b = toDouble(base, word), e = toDouble(end, word);
  if (b <= 0) throw corekit::ValueError("Base frequency must be above zero in effect word " + word);
  if (e / b > kMaxNotches)
    throw corekit::ValueError("More than " + std::to_string(static_cast<int>(kMaxNotches)) +
                              " notches in effect word " + word);
  std::vector<std::string> effects;
  for (double k = 1; k * b <= e; k += 1)
    effects.push_back("equalizer " + shortestDouble(k * b) + " " + width + " -180");
  word = join(effects, " ");
}

// The FM stage: the FM-radio simulation, as SoX arguments; "fmr" adds a final low-pass.
std::vector<std::string> fmChain(bool withLowpass) {
  std::vector<std::string> args = {"gain",     "-3",
                                   "treble",   "-12",
                                   "8000",     ".4",
                                   "gain",     "-15",
                                   "mcompand", "0.005,0.1 -47,-40,-34,-34,-17,-33",
                                   "100",      "0.003,0.05 -47,-40,-34,-34,-17,-33",
                                   "400",      "0.000625,0.0125 -47,-40,-34,-34,-15,-33",
                                   "1600",     "0.0001,0.025 -47,-40,-34,-34,-31,-31,-0,-30",
                                   "6400",     "0,0.025 -38,-31,-28,-28,-0,-25",
                                   "gain",     "12",
                                   "highpass", "22",
                                   "highpass", "22",
                                   "sinc",     "-n",
                                   "255",      "-b",
                                   "16",       "-17500",
                                   "gain",     "9"};
  if (withLowpass) args.insert(args.end(), {"lowpass", "-1", "17801"});
  return args;
}

std::string fmText(const std::vector<std::string>& args) {
  std::string out;
  for (const std::string& a : args) {
    if (!out.empty()) out += ' ';
    out += a.find(' ') == std::string::npos ? a : "\"" + a + "\"";
  }
  return out;
}

// The DTMF stage, one occurrence: the tones of the keys, then the closing silence.
std::string dtmfChain(const std::string& group, const std::string& word) {
  static constexpr std::string_view keys = "123a456b789c*0#d";
  static const char* const lowTones[] = {"697", "770", "852", "941"};
  static const char* const highTones[] = {"1209", "1336", "1477", "1633"};
  std::vector<std::string> pieces;
  size_t start = 0;
  std::string g = corekit::casefold(group);
  for (size_t slash; (slash = g.find('/', start)) != std::string::npos; start = slash + 1)
    pieces.push_back(g.substr(start, slash - start));
  pieces.push_back(g.substr(start));
  // Tone length, gap after each tone, fade length, silence at the end.
  std::string values[4] = {"0.2", "0.1", "0.02", "1"};
  for (size_t i = 1; i < pieces.size() && i <= 4; ++i)
    if (!pieces[i].empty()) values[i - 1] = sixDecimals(toDouble(pieces[i], word) / 1000);
  const std::string &tone = values[0], &gap = values[1], &fade = values[2], &end = values[3];
  std::string total = shortestDouble(toDouble(tone, word) + 2 * toDouble(fade, word));
  std::vector<std::string> tones;
  for (char key : pieces[0]) {
    size_t at = keys.find(key);
    if (at == std::string_view::npos)
      throw corekit::ValueError("Invalid DTMF key \"" + std::string(1, key) + "\" in effect word " +
                                word);
    tones.push_back("synth " + total + " sine " + lowTones[at / 4] + " sine " + highTones[at % 4] +
                    " channels 1 vol .9 fade " + fade + " " + tone + " " + fade +
                    " : trim 0:0 0:" + gap);
  }
  if (tones.empty()) return "";
  return join(tones, " : ") + " : trim 0 " + end;
}

bool isDtmfChar(char c) {
  c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return isDigit(c) || (c >= 'a' && c <= 'd') || c == '#' || c == '*' || c == '/' || c == '.';
}

// Every occurrence of "dtmf" (any case) followed by keys and values, anywhere in the word,
// from the left and without overlaps.
void expandDtmf(std::string& word) {
  // ASCII lower case keeps every byte in place, so positions found in it hold in the word;
  // no letter outside ASCII folds to one of "dtmf" or the keys.
  std::string lower = word;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::string out;
  size_t tail = 0;
  bool any = false;
  for (size_t at = lower.find("dtmf"); at != std::string::npos; at = lower.find("dtmf", at)) {
    size_t end = at + 4;
    while (end < word.size() && isDtmfChar(word[end])) ++end;
    if (end == at + 4) {
      ++at;
      continue;
    }
    any = true;
    out.append(word, tail, at - tail);
    out += dtmfChain(word.substr(at + 4, end - at - 4), word);
    tail = at = end;
  }
  if (!any) return;
  out.append(word, tail);
  word = std::move(out);
}

}  // namespace

SoXFX::SoXFX(std::string_view text) : given_(text) {
  std::vector<std::string> done;
  for (std::string word : splitAtBlanks(text)) {
    std::string original = word;
    // Each word passes the stages once, in this order: filters, notch comb, FM, gates,
    // DTMF, noise reduction.
    applyRules(filterRules(), word);
    expandNotchComb(word);
    // Simple case folding keeps one code point for one, each of one to four bytes, so a
    // longer word cannot fold to "fmr" or "fms".
    const std::string lower = word.size() <= 12 ? corekit::casefold(word) : std::string();
    if (lower == "fmr" || lower == "fms") {
      std::vector<std::string> fm = fmChain(lower == "fmr");
      done.push_back(fmText(fm));
      arguments_.insert(arguments_.end(), fm.begin(), fm.end());
      continue;
    }
    applyRules(gateRules(), word);
    expandDtmf(word);
    if (auto m = matchWord("nr%t,%t%r", word); !m.empty()) {
      std::string rest = m[3];
      double factor = rest.empty() ? 0.0 : toDouble(rest.substr(1), original);
      double volume = 1.0;
      if (factor >= 1.0) volume = factor, factor = 0.0;
      std::string effect = "noisered - " + shortestDouble(factor);
      if (volume != 1.0) effect = "vol " + shortestDouble(volume) + " " + effect;
      profEffects_ = "trim " + m[1] + " " + m[2] + " " + join(done, " ") + " noiseprof -";
      word = effect;
    }
    for (std::string& a : splitAtBlanks(word)) arguments_.push_back(std::move(a));
    done.push_back(std::move(word));
  }
  expanded_ = join(done, " ");
}

}  // namespace ondix
