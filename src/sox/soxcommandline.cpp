// Building the argument list of a SoX process from the user's options.
#include <algorithm>
#include <optional>

#include "corekit/casefold.h"
#include "corekit/errors.h"
#include "platform/system.h"
#include "platform/wincmdline.h"
#include "repeaters/delaybound.h"
#include "sox/soxdevice.h"
#include "sox/soxfx.h"
#include "sox/soxinstall.h"
#include "sox/soxoptions.h"
#include "sox/soxoptionwords.h"

namespace ondix {

namespace {

const char* const kMarkerOrder =
    "Specify both \"waveIn\" and \"waveOut\" exactly once and in that order, or specify "
    "neither.";

bool isDigitsOnly(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool hasWhiteSpace(const std::string& s) { return s.find_first_of(" \t\r\n") != std::string::npos; }

// Effect shortcut words expanded element by element, so that elements holding blanks
// (device names, quoted groups) stay whole and the markers stay in place.
std::vector<std::string> expandShortcuts(const std::vector<std::string>& elements) {
  std::vector<std::string> out;
  for (const std::string& e : elements) {
    std::string lower = corekit::casefold(e);
    if (lower == "wavein" || lower == "waveout" || hasWhiteSpace(e)) {
      out.push_back(e);
      continue;
    }
    SoXFX fx(e);
    if (fx.expanded() == e)
      out.push_back(e);
    else
      out.insert(out.end(), fx.arguments().begin(), fx.arguments().end());
  }
  return out;
}

}  // namespace

SoXOptions& SoXOptions::prepareCommandLine(const std::string& soxFolder, const std::string& in,
                                           const std::string& out, const std::string& name) {
  return prepareCommandLine(soxFolder, endpoint(in), endpoint(out), name);
}

SoXOptions& SoXOptions::prepareCommandLine(const std::string& soxFolder, const Endpoint& in,
                                           const Endpoint& out, const std::string& name) {
  if (prepared_ || mode_ == OptionsMode::CommandLine)
    throw corekit::ValueError("The SoX command line is already prepared");
  // The marker's fields are separated by "|" and the name has no escaping.
  if (name.find('|') != std::string::npos)
    throw corekit::ValueError("A repeater name cannot contain \"|\": " + name);
  std::string cmd = stringForm();
  // The bound on the delay is Ondix's option: kept in the marker's command, not given SoX.
  auto optionEnd = elements_.begin() + static_cast<std::ptrdiff_t>(soxOptionPartEnd(elements_));
  std::vector<std::string> soxWords = withoutDelayBound({elements_.begin(), optionEnd});
  soxWords.insert(soxWords.end(), optionEnd, elements_.end());
  std::vector<std::string> list = expandShortcuts(soxWords);

  bool seenIn = false, seenOut = false;
  // Without markers the endpoints go after SoX's options (their values included), before
  // the first other word that is no number.
  const size_t optionsEnd = soxOptionPartEnd(list);
  std::optional<size_t> defaultPlace;
  size_t idxIn = 0, idxOut = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    std::string lower = corekit::casefold(list[i]);
    if (lower == "wavein") {
      if (seenIn || seenOut) throw corekit::ValueError(kMarkerOrder);
      list[i] = in.spec;
      idxIn = i;
      seenIn = true;
    } else if (lower == "waveout") {
      if (seenOut || !seenIn) throw corekit::ValueError(kMarkerOrder);
      list[i] = out.spec;
      idxOut = i;
      seenOut = true;
    } else if (!seenIn && !seenOut && !defaultPlace && i >= optionsEnd &&
               !list[i].starts_with("-") && !isDigitsOnly(list[i])) {
      defaultPlace = i;
    }
  }
  if (seenIn && !seenOut) throw corekit::ValueError(kMarkerOrder);
  if (!seenIn) {
    size_t place = defaultPlace.value_or(0);
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(place), {in.spec, out.spec});
    idxIn = place;
    idxOut = place + 1;
  }
  // The marker is read back as the first element that begins with "--comment=": no
  // option or endpoint may take its place.
  for (const std::string& e : list) {
    if (e.starts_with(kMarkerPrefix))
      throw corekit::ValueError("\"" + std::string(kMarkerPrefix) +
                                "\" is kept for Ondix's own marker: " + e);
  }
  size_t markerAt = idxOut;
  const std::string type = soxDeviceType();
  if (out.kind == EndpointKind::Device) {
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(idxOut), {"-t", type});
    idxOut += 2;
  }
  if (in.kind == EndpointKind::Device) {
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(idxIn), {"-t", type});
    idxIn += 2;
    idxOut += 2;
    markerAt += 2;
  }
  idxIn += 1;   // for "-q"
  idxOut += 2;  // for "-q" and the marker
  std::string marker = std::string(kMarkerPrefix) + std::string(appname) + "|" + name + "|" +
                       std::to_string(idxIn) + "|" + std::to_string(idxOut) + "|" + cmd;
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(markerAt), marker);
  list.insert(list.begin(), "-q");

  elements_ = std::move(list);
  path_ = soxFolder;
  prepared_ = true;
  return *this;
}

std::string SoXOptions::program() const {
  if (!path_ || path_->empty()) throw corekit::ValueError("Path not set");
  if (mode_ == OptionsMode::CommandLine) return *path_;
  return platform::fromPath(platform::toPath(*path_) / soxProgramName());
}

std::vector<std::string> SoXOptions::arguments() const {
  std::vector<std::string> args{program()};
  args.insert(args.end(), elements_.begin(), elements_.end());
  return args;
}

std::string SoXOptions::commandLine() const {
  return platform::joinWindowsCommandLine(program(), elements_);
}

}  // namespace ondix
