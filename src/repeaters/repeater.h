#pragma once
// The abstract repeater, the kinds of repeater and their registry. A repeater object is
// a short-lived view on a window or process outside the program: it caches nothing.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "repeaters/kindhelp.h"
#include "repeaters/launchline.h"
#include "repeaters/repeaterhealth.h"

namespace corekit {
class IniSection;
}

namespace ondix {

// What a loaded repeater is doing: carrying sound, stopped by the user, unable to answer
// (a VAC dialog whose controls are disabled), or gone.
enum class RepeaterStatus { Running, Stopped, Frozen, Closed };

// "Running", "Stopped", "Frozen" or "Closed", as listings show the status.
std::string_view statusWord(RepeaterStatus status);
// The status of one of the four words (exactly as written), else nullopt.
std::optional<RepeaterStatus> statusOfWord(std::string_view word);

// What device selection asks of a kind or of one repeater object.
class DeviceLister {
 public:
  virtual ~DeviceLister() = default;
  // Short name to full device name (forward translation), by this source's own rule.
  virtual std::string translateSpecialDeviceNames(const std::string& spec) const = 0;
  // The allowed input and output device names, enumerated afresh at every call.
  virtual std::vector<std::string> sourceDevices() const = 0;
  virtual std::vector<std::string> destinationDevices() const = 0;
};

// What the system knows a loaded repeater by: the kind's word for what it is ("process"
// for a SoX repeater, "window" for a VAC one, "module" for a loop; JSON shows the word)
// and its number there (the process id, the window handle, the module index). Two
// handles are the same only with the same word and the same number.
struct RepeaterHandle {
  std::string kind;
  std::uint64_t id;
  bool operator==(const RepeaterHandle&) const = default;
};

// Whether a launch of a new repeater first takes its type's default options.
enum class IncludeDefaults { No, Yes };

// Whether a kind's repeaters can exist on this system. A kind registers everywhere, so
// that its words answer "<type> repeaters are not available on this system" where not.
enum class Availability { Here, NotHere };

// What `watch` makes of an endpoint of a line: a device it waits for; a device only once
// the device lists have shown it (a name that may be a file, a device the lists need not
// show); or no device at all (a file, a pipe, a null endpoint).
enum class EndpointWait { Device, DeviceOnceListed, NoDevice };

class Repeater;
using RepeaterPtr = std::shared_ptr<Repeater>;

// One kind of repeater ("SoXRepeater", "VACRepeater"): its class-level operations,
// everything the commands need to know of it. Adding a kind is a folder that implements
// this and one registration line.
class RepeaterKind : public DeviceLister {
 public:
  // Here unless the kind says otherwise.
  virtual Availability availability() const { return Availability::Here; }
  // The type words its repeaters report: {"SoX"}, or {"MME", "KS"}.
  virtual std::vector<std::string> typeWords() const = 0;
  // This kind's loaded repeaters, in the order the system enumerates them.
  virtual std::vector<RepeaterPtr> findAll() const = 0;

  // How a launch line of this kind reads: the number of words at words[at] that make one
  // option with its values, 0 when words[at] is no option; `endpointsRead` endpoints and
  // `othersRead` other words (effects) stand before it. The base knows no options.
  virtual std::size_t optionLength(const std::vector<std::string>& words, std::size_t at,
                                   std::size_t endpointsRead, std::size_t othersRead) const;
  // Option words in the form and order the kind keeps them, so that two lists that
  // launch the same repeater are equal. The base keeps them as they are.
  virtual std::vector<std::string> canonicalOptions(std::vector<std::string> words) const;
  // An endpoint of a line of type `type` in the form the kind's repeaters report it, as
  // far as the kind knows it without a device list. The base keeps it as it is.
  virtual std::string canonicalEndpoint(const std::string& type, const std::string& spec) const;
  // A line of this kind in the form that compares equal to every line launching the same
  // repeater. The base: canonicalOptions and canonicalEndpoint of each endpoint.
  virtual LaunchLine canonicalLine(LaunchLine line) const;

  // Defaults shared by the kinds: the system's device lists and the translation without
  // a type.
  std::string translateSpecialDeviceNames(const std::string& spec) const override;
  std::vector<std::string> sourceDevices() const override;
  std::vector<std::string> destinationDevices() const override;
  // Launches a new repeater from a line of one of this kind's types (`line.type`): the
  // type's defaults first when `defaults` says so, the line's options, endpoints chosen
  // among the kind's devices, and a line with a name saved in section Repeaters of the
  // user file (savedrepeaters.h). Throws when the line does not make a repeater of this
  // kind.
  virtual void launchLine(const LaunchLine& line, IncludeDefaults defaults) const = 0;
  // Launches the repeater saved as `name`, whose entry `entry` has type `type` (one of this
  // kind's words, in the entry's letter case), with temporary options typed after it.
  virtual void launchSaved(const std::string& name, const std::string& type,
                           const corekit::IniSection& entry,
                           const std::vector<std::string>& temporaryOptions) const = 0;
  // The defaults of `type` in `config` (the merged tree), as a launch takes them, in the
  // text form the defaults command shows.
  virtual std::string defaultsText(const corekit::IniSection& config,
                                   const std::string& type) const = 0;
  // Changes the defaults of `type` in the user tree by the words typed after the type
  // (`config` is the merged tree they start from); returns the text now in force.
  virtual std::string changeDefaults(corekit::IniSection& user, const corekit::IniSection& config,
                                     const std::string& type,
                                     const std::vector<std::string>& words) const = 0;
  // The help text of the command named by `type` in lower case ("sox"), a shortcut for
  // "launch <type> ...".
  virtual std::string shortcutHelp(const std::string& type) const = 0;
  // Its section of the launch help: a heading line, then its launch forms, each followed
  // by what it does and how its words read (a tab in front indents a nested line).
  virtual std::string launchHelp() const = 0;
  // Its part of the defaults help.
  virtual DefaultsHelp defaultsHelp() const = 0;
  // One line of the editor's help: what a "!" put in front of one of its lines, or taken
  // away, does to its repeater.
  virtual std::string stopHelp() const = 0;
  // The commands it adds to the program's; the base adds none.
  virtual std::vector<KindCommand> commands() const { return {}; }
  // What watch makes of endpoint `spec` of a line of type `type`; the base: a device.
  virtual EndpointWait endpointWait(const std::string& type, const std::string& spec) const;
  // The device name that endpoint `spec` of a line of type `type` stands for, as the
  // kind's device lists would show it; the base keeps it as it is.
  virtual std::string deviceNameOf(const std::string& type, const std::string& spec) const;

  // Throws UnsupportedError naming `repeaterText` (a line or a name) when this kind's
  // repeaters cannot be stopped and started; the base lets them.
  virtual void checkStoppable(const std::string& repeaterText) const;
};

// The ordered list of kinds. Filled at start-up; nothing is ever removed.
class RepeaterRegistry {
 public:
  // Appends a kind; registration order is the order of findAll.
  void registerClass(std::shared_ptr<RepeaterKind> kind);
  const std::vector<std::shared_ptr<RepeaterKind>>& kinds() const { return kinds_; }
  // The kind whose repeaters report this type word (letter case ignored), or nullptr.
  RepeaterKind* kindOfType(std::string_view type) const;
  // The kind of this type word, available here: throws UnsupportedError "<type> repeaters
  // are not available on this system" when its kind is not, ValueError when no kind has
  // the word.
  const RepeaterKind& usableKindOfType(std::string_view type) const;
  // The kind of this concrete class, or nullptr when it is not registered.
  template <typename Kind>
  Kind* find() const {
    for (const auto& k : kinds_)
      if (auto* p = dynamic_cast<Kind*>(k.get())) return p;
    return nullptr;
  }
  // Every loaded repeater of every kind available here, kind by kind in registration order.
  std::vector<RepeaterPtr> findAll() const;

 private:
  std::vector<std::shared_ptr<RepeaterKind>> kinds_;
};

// The program's registry (the one in use; see ScopedRegistry).
RepeaterRegistry& repeaterRegistry();

// Refuses a launch text ("SoX a b :name") that is to be stopped right after its launch
// when its type's repeaters cannot be stopped (RepeaterKind::checkStoppable); a text
// without a type word passes.
void checkLineStoppable(const std::string& launchText);

// Puts another registry in use for the lifetime of this object (tests).
class ScopedRegistry {
 public:
  explicit ScopedRegistry(RepeaterRegistry& r);
  ~ScopedRegistry();
  ScopedRegistry(const ScopedRegistry&) = delete;
  ScopedRegistry& operator=(const ScopedRegistry&) = delete;

 private:
  RepeaterRegistry* previous_;
};

// One loaded repeater of some kind. Every property is read afresh from the outside.
class Repeater : public DeviceLister {
 public:
  // Registry shortcuts: append a kind; every loaded repeater of every kind.
  static void registerClass(std::shared_ptr<RepeaterKind> kind);
  static std::vector<RepeaterPtr> findAll();

  virtual const RepeaterKind& kind() const = 0;
  // Its type word, one of its kind's typeWords(): "MME", "KS", "SoX" or "Loop".
  virtual std::string type() const = 0;
  // The user-given name; "" when it has none or is closed.
  virtual std::string name() const = 0;
  virtual RepeaterStatus status() const = 0;
  bool isRunning() const;
  // Source and destination as the repeater holds them.
  virtual std::string rawSource() const = 0;
  virtual std::string rawDestination() const = 0;
  // The same, shortened by the reverse translation ("l1", "mapper", ...).
  std::string source() const;
  std::string destination() const;
  // "status   type  name", with "source to destination" for an unnamed repeater.
  std::string description() const;

  // Closes the repeater and returns once it is gone.
  virtual void close() = 0;
  // Closing in two steps, so that several repeaters end together (closeTogether):
  // requestClose asks the repeater to end and returns without waiting; finishClose then
  // returns once it is gone, forcing it when it has not ended within its kind's grace
  // period counted from the request. The base asks nothing and does all in finishClose by
  // `close`, so a kind without the two steps is closed whole, one after the other.
  virtual void requestClose();
  virtual void finishClose();
  // Starts (true) or stops (false); nothing happens when already so. The base fails as
  // unsupported, as do show and hide.
  virtual void setRunning(bool wantRunning);
  virtual void show();
  virtual void hide();
  // A line that, typed at the prompt, launches this same repeater again.
  virtual std::string userCommand() const = 0;
  // A multi-line text that begins with the description line.
  virtual std::string info() const = 0;
  // The process or window behind the repeater; the base knows none.
  virtual std::optional<RepeaterHandle> handle() const { return std::nullopt; }
  // What the sound server knows this repeater's streams by and the devices they should be
  // on; the base knows none.
  virtual std::optional<StreamPlan> streamPlan() const { return std::nullopt; }
  // The bound on its delay in ms (repeaters/delaybound.h), nullopt when it has none or
  // its kind measures no delay. Throws failures::ValueError for a bad DelayBoundMs.
  virtual std::optional<int> delayBoundMs() const { return std::nullopt; }
  // What `info` says of it once its delay is over its bound; "" for nothing.
  virtual std::string lateNote() const { return ""; }
  // Whether sound gets through: the base reads the server by streamPlan(), and answers
  // alive by the status and the rest "not measured" when there is no plan.
  virtual RepeaterHealth health(HealthDepth depth) const;

  // Per-object device source; the base asks the kind. A kind may replace these.
  std::string translateSpecialDeviceNames(const std::string& spec) const override;
  std::vector<std::string> sourceDevices() const override;
  std::vector<std::string> destinationDevices() const override;

 protected:
  // Throws UnsupportedError "Cannot <action> <name, or source to destination>: <why>".
  [[noreturn]] void noSupportFor(std::string_view action, std::string_view why) const;
};

// Closes several repeaters together: each in turn is announced (when `announce` is given,
// with its index) and asked to close, then each one asked is finished, so that all end
// within one grace period rather than one after the other. One repeater's failure (of its
// announcement, request or finish) never keeps the others from being closed: it is given
// back at the repeater's index, nullptr where the close succeeded. A failure that passes
// through (failures::passesThrough: Ctrl+C, an exit request) goes on at once.
std::vector<std::exception_ptr> closeTogether(
    const std::vector<RepeaterPtr>& repeaters,
    const std::function<void(std::size_t)>& announce = {});

}  // namespace ondix
