#pragma once
// The argument list of one SoX process, and the comment marker in it that ties a running
// SoX process to this program: its name, the positions of its two endpoints and the
// options as the user typed them.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondix {

// Options: built from the user's options, to start a process. CommandLine: built from
// the command line of a running process, whose first word is the program.
enum class OptionsMode { Options, CommandLine };

// A device is named after "-t" and the system's device type; anything else (a file, a
// URL, a pipe, "-d", "-n") stands alone.
enum class EndpointKind { Device, NonDevice };

// The source or destination of a SoX process.
struct Endpoint {
  std::string spec;
  EndpointKind kind;
};

// The option word that carries the comment marker, up to the marker's fields.
inline constexpr std::string_view kMarkerPrefix = "--comment=";

// The fields of a comment marker "--comment=app|name|idxIn|idxOut|cmd".
struct SoXMarker {
  std::string appname;
  std::string name;
  std::size_t idxIn = 0;
  std::size_t idxOut = 0;
  std::string cmd;  // empty for a four-field marker
};

class SoXOptions {
 public:
  // The program's name as written into every marker.
  static constexpr std::string_view appname = "Ondix";

  SoXOptions() = default;
  // Adds `opts` with add(); in CommandLine mode the first word then becomes path().
  explicit SoXOptions(std::string_view opts, OptionsMode mode = OptionsMode::Options);
  explicit SoXOptions(const std::vector<std::string>& opts,
                      OptionsMode mode = OptionsMode::Options);

  // The elements, one SoX argument each (the program not included).
  const std::vector<std::string>& elements() const { return elements_; }
  std::size_t size() const { return elements_.size(); }
  bool empty() const { return elements_.empty(); }
  const std::string& operator[](std::size_t i) const { return elements_.at(i); }
  std::string& operator[](std::size_t i) { return elements_.at(i); }
  auto begin() const { return elements_.begin(); }
  auto end() const { return elements_.end(); }

  // Splits the text by shell rules (corekit::splitArgs) and merges the words.
  void add(std::string_view text);
  // Merges the words as they are: SoX options before the first endpoint or effect
  // (soxOptionAt) replace the held option of the same setting or go after the held options,
  // before the held endpoints and effects; the rest is appended. Throws
  // corekit::ValueError for an option whose value is missing when none of its setting is
  // held and endpoints or effects are.
  void add(const std::vector<std::string>& words);
  // Throws corekit::ValueError naming the first option whose value is missing.
  void checkOptionValues() const;
  void add(const SoXOptions& other) { add(other.elements_); }

  // Each element through corekit::quoteWord, each with one blank in front: "" or " a b".
  std::string stringForm() const;

  // After prepareCommandLine the SoX folder; in CommandLine mode the program as started.
  const std::optional<std::string>& path() const { return path_; }

  // Turns the user's options into the process's arguments, once: expands effect shortcut
  // words, places the endpoints (at the markers "waveIn"/"waveOut" or the default place),
  // a device endpoint after "-t" and the device type, the comment marker right before
  // the output, "-q" first. Throws corekit::ValueError for misplaced markers, a name
  // holding "|", a failed expansion or a second call; the object is then unchanged.
  SoXOptions& prepareCommandLine(const std::string& soxFolder, const Endpoint& in,
                                 const Endpoint& out, const std::string& name = "");
  // The same with each endpoint's kind decided by isNonDeviceEndpoint.
  SoXOptions& prepareCommandLine(const std::string& soxFolder, const std::string& in,
                                 const std::string& out, const std::string& name = "");

  // The program's full path: the SoX folder joined with the program's file name, or in
  // CommandLine mode the program as started. Throws corekit::ValueError "Path not set".
  std::string program() const;
  // The argument vector to start the process with: program() first, then the elements.
  std::vector<std::string> arguments() const;
  // The same as one Windows command-line text: the program in double quotes, then each
  // element quoted by the Windows rules.
  std::string commandLine() const;

  // The effect shortcuts of the options' string form, expanded (SoXFX::expanded).
  static std::string expandCustomEffects(const SoXOptions& opts);
  // True for a pipe ("|..."), "-d", "-n", a name with a file extension, a URL ("://")
  // or an "ftp:" name; false for what looks like a device name.
  static bool isNonDeviceEndpoint(std::string_view s);
  // True for a non-device endpoint that is one only by its file extension (not a pipe,
  // "-d", "-n" or URL) and holds no folder separator: where device names hold dots, such a
  // spec may name a device.
  static bool isFileShapedEndpoint(std::string_view s);
  // The endpoint with its kind decided by isNonDeviceEndpoint.
  static Endpoint endpoint(const std::string& spec);

  // The marker's fields, read from the first element that begins with "--comment=".
  // Throws corekit::LookupError without such an element, corekit::ValueError for a
  // payload of fewer than four fields or an index that is not a number.
  SoXMarker marker() const;
  std::string name() const { return marker().name; }
  std::string cmd() const { return marker().cmd; }
  // The endpoints at the marker's indexes (corekit::LookupError when beyond the list).
  std::string source() const;
  std::string destination() const;
  // Device when the endpoint follows "-t" and the device type, else by isNonDeviceEndpoint.
  EndpointKind sourceKind() const;
  EndpointKind destinationKind() const;

  // The options and effects as the user might have typed them: the marker's command, or
  // when that is empty, the list without "-q", the marker and the endpoints.
  std::string effects() const;

 private:
  void merge(const std::vector<std::string>& words);
  const std::string& elementAt(std::size_t index) const;

  std::vector<std::string> elements_;
  std::optional<std::string> path_;
  OptionsMode mode_ = OptionsMode::Options;
  bool prepared_ = false;
};

}  // namespace ondix
