// Reading the comment marker back from a SoX argument list.
#include <algorithm>

#include "corekit/errors.h"
#include "sox/soxdevice.h"
#include "sox/soxoptions.h"

namespace ondix {

namespace {

size_t readIndex(const std::string& field, const std::string& payload) {
  // At most nine digits, so the value stays at or below 999999999 and std::stoul cannot overflow
  // even where unsigned long has 32 bits. Signs and blanks, which std::stoul would accept, fail
  // here too.
  bool digits = !field.empty() && field.size() < 10 &&
                field.find_first_not_of("0123456789") == std::string::npos;
  if (!digits) throw corekit::ValueError("Invalid endpoint index in SoX comment: " + payload);
  return static_cast<size_t>(std::stoul(field));
}

// A device endpoint stands right after "-t" and this system's device type.
bool followsDeviceType(const std::vector<std::string>& list, size_t index) {
  return index >= 2 && list[index - 2] == "-t" && list[index - 1] == soxDeviceType();
}

// The preceding words count before the spelling: a device named "card.monitor" has a file
// extension, yet is a Device when "-t" and the device type stand before it. `index` must lie
// within the list.
EndpointKind kindAt(const std::vector<std::string>& list, size_t index) {
  if (followsDeviceType(list, index)) return EndpointKind::Device;
  return SoXOptions::isNonDeviceEndpoint(list[index]) ? EndpointKind::NonDevice
                                                      : EndpointKind::Device;
}

// Puts the marker word in place of the endpoint at `index`, removing the "-t" and device
// type before a device; returns whether two elements were removed.
bool replaceEndpoint(std::vector<std::string>& list, size_t& index, const std::string& word) {
  bool removed = false;
  if (followsDeviceType(list, index)) {
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index) - 2,
               list.begin() + static_cast<std::ptrdiff_t>(index));
    // `index` is the caller's variable; it moves back with the endpoint, whose two preceding words
    // are gone.
    index -= 2;
    removed = true;
  } else if (!SoXOptions::isNonDeviceEndpoint(list[index])) {
    // Tells a missing "-t" from a "-t" that is followed by another type than this system's.
    if (index < 2 || list[index - 2] != "-t")
      throw corekit::ValueError("-t for " + word + " not found");
    throw corekit::ValueError("Audio driver for " + word + " not found");
  }
  list[index] = word;
  return removed;
}

}  // namespace

SoXMarker SoXOptions::marker() const {
  auto found = std::find_if(elements_.begin(), elements_.end(),
                            [](const std::string& e) { return e.starts_with(kMarkerPrefix); });
  if (found == elements_.end()) throw corekit::LookupError("No SoX comment marker found");
  std::string payload = found->substr(kMarkerPrefix.size());
  std::vector<std::string> fields;
  size_t start = 0;
  // At most four bars split the payload, so a command may hold "|" itself: "Ondix|mic|3|7|vol 0.5"
  // gives five fields, "Ondix|mic|3|7" four and an empty cmd.
  for (int n = 0; n < 4; ++n) {
    size_t bar = payload.find('|', start);
    if (bar == std::string::npos) break;
    fields.push_back(payload.substr(start, bar - start));
    start = bar + 1;
  }
  // The last field takes the rest, "|" included.
  fields.push_back(payload.substr(start));
  if (fields.size() < 4) throw corekit::ValueError("Incomplete SoX comment: " + payload);
  SoXMarker m;
  m.appname = fields[0];
  m.name = fields[1];
  m.idxIn = readIndex(fields[2], payload);
  m.idxOut = readIndex(fields[3], payload);
  if (fields.size() == 5) m.cmd = fields[4];
  return m;
}

const std::string& SoXOptions::elementAt(size_t index) const {
  if (index >= elements_.size())
    throw corekit::LookupError("Endpoint index " + std::to_string(index) +
                               " lies beyond the SoX command line");
  return elements_[index];
}

std::string SoXOptions::source() const { return elementAt(marker().idxIn); }
std::string SoXOptions::destination() const { return elementAt(marker().idxOut); }

EndpointKind SoXOptions::sourceKind() const {
  size_t i = marker().idxIn;
  // Called only for its range check, since kindAt indexes the list unchecked.
  elementAt(i);
  return kindAt(elements_, i);
}

EndpointKind SoXOptions::destinationKind() const {
  size_t i = marker().idxOut;
  elementAt(i);
  return kindAt(elements_, i);
}

std::string SoXOptions::effects() const {
  SoXMarker m = marker();
  if (!m.cmd.empty()) return m.cmd;
  elementAt(m.idxIn);
  elementAt(m.idxOut);
  if (m.idxIn >= m.idxOut)
    throw corekit::ValueError("The SoX comment's input index is not before its output index");
  std::vector<std::string> list = elements_;
  size_t in = m.idxIn, out = m.idxOut;
  // The output goes first: it lies behind the input, so removing its "-t" and type leaves `in`
  // valid. A removal at the input then shifts `out` by two.
  replaceEndpoint(list, out, "waveOut");
  if (replaceEndpoint(list, in, "waveIn")) out -= 2;
  // Only one element is left between the endpoints, so their markers are dropped; otherwise they
  // stay to show the places. With devices at 3 and 7, `out` becomes 5, then `in` 1 and `out` 3.
  if (out == in + 2) {
    // The later element is erased first, so that `in` still points at the input.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(out));
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(in));
  }
  std::string text;
  bool first = true;
  for (const std::string& e : list) {
    if (e == "-q" || e.starts_with(kMarkerPrefix)) continue;
    if (!first) text += ' ';
    text += e;
    first = false;
  }
  return text;
}

}  // namespace ondix
