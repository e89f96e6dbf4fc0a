// A kind defined here alone, registered beside another, reaches every place a user reads
// of kinds: the help texts (launch, defaults, edit, its shortcut and its own command),
// the defaults, the listing, JSON, the editor's lines and apply. Nothing outside this file
// names it: what a kind costs is its own code and its registration.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "commands/repeaterjson.h"
#include "corekit/conf.h"
#include "corekit/errors.h"
#include "corekit/inifile.h"
#include "editor/applytext.h"
#include "editor/repeaterlines.h"
#include "fakes.h"
#include "ondixcmd.h"
#include "repeaters/launchline.h"
#include "repeaters/repeater.h"
#include "repeaters/typewords.h"

namespace {

using Log = std::vector<std::string>;

// Declared ahead because the two classes need each other: a Widget refers to its kind, and the
// kind keeps a list of its Widgets.
class WidgetKind;

// A widget: it turns sound from a source to a sink at a spin; the system knows it as a
// "gadget" by a number.
class Widget : public ondix::Repeater {
 public:
  // The kind and the log are held by reference and belong to the WidgetKind, so a widget must not
  // be used after its kind is gone.
  Widget(const WidgetKind& kind, ondix::LaunchLine line, std::uint64_t id, Log& log)
      : kind_(kind), line_(std::move(line)), id_(id), log_(log) {}

  const ondix::RepeaterKind& kind() const override;
  std::string type() const override { return "Wid"; }
  std::string name() const override { return closed_ ? "" : line_.name; }
  // Closed comes first: close() leaves running_ as it was, so a closed widget would otherwise
  // still pass for running.
  ondix::RepeaterStatus status() const override {
    if (closed_) return ondix::RepeaterStatus::Closed;
    return running_ ? ondix::RepeaterStatus::Running : ondix::RepeaterStatus::Stopped;
  }
  std::string rawSource() const override { return line_.source; }
  std::string rawDestination() const override { return line_.destination; }
  // Only marks and logs. The widget stays in the kind's list, and findAll leaves it out from then
  // on.
  void close() override {
    log_.push_back("close " + line_.name);
    closed_ = true;
  }
  // Logs every call, even one that changes nothing, so a needless start or stop shows up in the
  // log that the tests compare.
  void setRunning(bool wantRunning) override {
    log_.push_back((wantRunning ? "start " : "stop ") + line_.name);
    running_ = wantRunning;
  }
  std::string userCommand() const override {
    ondix::LaunchLine line = line_;
    // The state is set on a copy, so a stopped widget gives the same command as a running one, for
    // example "Wid a b --spin 2 :w1".
    line.state = ondix::LineState::Running;
    return ondix::writeLaunchLine(line, ondix::NamePlace::End);
  }
  // Index 1 is the number after "--spin". This relies on launchLine, which never makes a widget
  // without options.
  std::string info() const override { return description() + "\n    Spin: " + line_.options[1]; }
  // The word and number end up in the JSON listing as {"kind": "gadget", "id": 7}.
  std::optional<ondix::RepeaterHandle> handle() const override {
    return ondix::RepeaterHandle{"gadget", id_};
  }

 private:
  const WidgetKind& kind_;
  ondix::LaunchLine line_;
  std::uint64_t id_;
  Log& log_;
  // A widget runs from the moment it is made; one wanted stopped is launched first and then
  // stopped with setRunning.
  bool running_ = true;
  bool closed_ = false;
};

// Widgets of type word "Wid"; "--spin N" is their one option, 1 unless a line or the
// defaults give it; the kind adds the command "wiggle".
class WidgetKind : public ondix::RepeaterKind {
 public:
  std::vector<std::string> typeWords() const override { return {"Wid"}; }
  // Goes through the list in launch order, which is therefore the order of the listing, the JSON
  // and the editor's lines.
  std::vector<ondix::RepeaterPtr> findAll() const override {
    std::vector<ondix::RepeaterPtr> loaded;
    for (const auto& w : widgets)
      if (w->status() != ondix::RepeaterStatus::Closed) loaded.push_back(w);
    return loaded;
  }
  // Says how many words the option starting at this position takes, 0 if none does. In {"Wid",
  // "a", "b", "--spin", "2"} position 3 gives 2; a "--spin" with no word after it gives 0.
  std::size_t optionLength(const std::vector<std::string>& words, std::size_t at, std::size_t,
                           std::size_t) const override {
    return words[at] == "--spin" && at + 1 < words.size() ? 2 : 0;
  }
  std::vector<std::string> sourceDevices() const override { return {}; }
  std::vector<std::string> destinationDevices() const override { return {}; }
  // Makes the widget from a copy of the line and logs that copy, so the log shows the options
  // actually used and not just those typed.
  void launchLine(const ondix::LaunchLine& line, ondix::IncludeDefaults defaults) const override {
    ondix::LaunchLine made = line;
    // Options on the line win: "--spin 9" is kept even when the defaults say 3.
    if (made.options.empty()) {
      // The stored default comes back as "--spin 3", and the part after the first space is the
      // number. With nothing stored, or with defaults not wanted, the spin is 1.
      std::string text = defaultsText(corekit::conf().merged(), "Wid");
      made.options = {"--spin", defaults == ondix::IncludeDefaults::Yes && !text.empty()
                                    ? text.substr(text.find(' ') + 1)
                                    : "1"};
    }
    // A line that asks for a stopped widget is launched running all the same; stopping it is a
    // separate step for the caller, and the log shows it as one.
    made.state = ondix::LineState::Running;
    log.push_back("launch " + ondix::writeLaunchLine(made, ondix::NamePlace::End));
    widgets.push_back(std::make_shared<Widget>(*this, made, nextId++, log));
  }
  void launchSaved(const std::string&, const std::string&, const corekit::IniSection&,
                   const std::vector<std::string>&) const override {
    throw corekit::UnsupportedError("widgets are never saved");
  }
  // An empty result means that nothing is stored, whether the section or just its "spin" is
  // missing. launchLine depends on this to fall back to 1.
  std::string defaultsText(const corekit::IniSection& config,
                           const std::string& type) const override {
    const corekit::IniSection* section = config.section(ondix::defaultsSection(type));
    auto spin = section ? section->value("spin") : std::nullopt;
    return spin ? "--spin " + *spin : "";
  }
  // The count is tested first, so words[0] exists when it is read, and a refusal is thrown before
  // the user's settings are touched. The returned text is what the command shows after the type:
  // "Defaults Wid --spin 3".
  std::string changeDefaults(corekit::IniSection& user, const corekit::IniSection&,
                             const std::string& type,
                             const std::vector<std::string>& words) const override {
    if (words.size() != 2 || words[0] != "--spin")
      throw corekit::SyntaxError("defaults Wid takes --spin N");
    user.setdefault(ondix::defaultsSection(type)).set("spin", words[1]);
    return "--spin " + words[1];
  }
  std::string shortcutHelp(const std::string&) const override { return "Launch a widget."; }
  std::string launchHelp() const override {
    // The tab is printed as spaces; the help test looks for "   Turns a widget."
    return "For widgets:\n[launch] Wid <source> <dest> [--spin N] [:<name>]\n\tTurns a widget.";
  }
  // Each piece goes to its own place in the help of "defaults": the first into the list in
  // parentheses, the form above "defaults <type> -", the examples under "Examples:".
  ondix::DefaultsHelp defaultsHelp() const override {
    return {.repeaters = "Wid widgets",
            .form = "defaults Wid [--spin N]",
            .words = "--spin after Wid is how fast new widgets turn.",
            .examples = "defaults Wid --spin 3"};
  }
  std::string stopHelp() const override { return "Wid: the widget stops turning."; }
  // The function captures this, so the kind has to outlive the interpreter that holds the command.
  // In the fixture the members' order sees to that.
  std::vector<ondix::KindCommand> commands() const override {
    return {{"wiggle", "Wiggle every loaded widget.", [this](const std::string& args) {
               return corekit::CommandResult(std::to_string(findAll().size()) +
                                             " widgets wiggled " + args);
             }}};
  }

  // These three are mutable because the interface's launching and finding methods are const.
  // Closed widgets stay in the list, so an index is the launch order and does not shift.
  mutable std::vector<std::shared_ptr<Widget>> widgets;
  // The first widget gets 7 and the second 8, numbers the JSON test expects.
  mutable std::uint64_t nextId = 7;
  // One log for the kind and all its widgets, so the order of actions across different widgets can
  // be compared.
  mutable Log log;
};

// Defined down here because returning kind_ as a RepeaterKind needs the complete WidgetKind.
const ondix::RepeaterKind& Widget::kind() const { return kind_; }

// The widget kind registered after a window-like kind of its own test fakes, a
// configuration in a fresh folder, a captured terminal and the program's interpreter.
class KindFromTest : public ::testing::Test {
 protected:
  // Runs after all members, cmd included, are built; the shared configuration is pointed at this
  // test's folder only here. Both INI files are empty, so no test starts with stored defaults.
  KindFromTest() {
    exe = dir.write("app/ondix", "");
    dir.write("app/ondix_defaults.ini", "");
    dir.write("app/ondix.ini", "");
    corekit::conf().init({exe, ""});
  }
  // What one command line printed.
  std::string run(const std::string& line) {
    // Clearing first limits the returned text to this one line. The command's result is kept as
    // well, because "wiggle" is checked through it and not through the output.
    term.clearOutput();
    lastResult = cmd.onecmd(line);
    return term.output();
  }
  // Launches a widget through the prompt's grammar, as typed.
  void launchWidget(const std::string& words) {
    // Keeps stored defaults out, so the spin is 1 unless the words give one. The setting goes back
    // to Yes for later lines, as tests that call run directly expect.
    cmd.launchDefaults = ondix::IncludeDefaults::No;
    run("launch " + words);
    cmd.launchDefaults = ondix::IncludeDefaults::Yes;
  }

  fakes::TempFolder dir;
  std::string exe;
  std::shared_ptr<fakes::FakeKind> vac =
      std::make_shared<fakes::FakeKind>("VACRepeater", std::vector<std::string>{"MME", "KS"});
  std::shared_ptr<WidgetKind> widgets = std::make_shared<WidgetKind>();
  // Registered before the interpreter is made, as the program does.
  ondix::RepeaterRegistry registry = [this] {
    ondix::RepeaterRegistry r;
    r.registerClass(vac);
    r.registerClass(widgets);
    return r;
  }();
  // Stands between registry and cmd because members are built in order and destroyed in reverse:
  // the registry is in effect before the interpreter is made and until after it is gone.
  ondix::ScopedRegistry scope{registry};
  fakes::ScriptedTerminal term;
  ondix::OndixCmd cmd{corekit::conf()};
  corekit::CommandResult lastResult;
};

TEST_F(KindFromTest, HelpTextsSpeakOfTheKindInItsOwnWords) {
  std::string listing = run("help");
  // The leading space makes each word count only where an entry starts, not inside a longer word.
  for (const char* word : {" wid", " wiggle", " launch", " mme"})
    EXPECT_NE(listing.find(word), std::string::npos) << word << " in\n" << listing;

  struct Case {
    std::string topic;
    std::vector<std::string> parts;
  };
  // The type words are joined in registration order, the two of the first kind before "Wid", and
  // each kind's own help pieces must appear word for word.
  const std::vector<Case> cases = {
      {"launch",
       {"should not be named MME, KS, or Wid (case insensitive)",
        "For VACRepeater:", "For widgets:", "[launch] Wid <source> <dest> [--spin N] [:<name>]",
        "   Turns a widget.", "See also the MME, KS, and Wid shortcut commands."}},
      {"defaults",
       {"(VACRepeaters, Wid widgets)", "defaults Wid [--spin N]\ndefaults <type> -",
        "--spin after Wid is how fast new widgets turn.", "Examples:\ndefaults Wid --spin 3"}},
      {"edit",
       {"stops or starts its repeater:\n", "   VACRepeater: stops\n",
        "   Wid: the widget stops turning.\n"}},
      {"wid", {"Launch a widget."}},
      {"wiggle", {"Wiggle every loaded widget."}},
  };
  for (const Case& c : cases) {
    std::string text = run("help " + c.topic);
    for (const std::string& part : c.parts)
      EXPECT_NE(text.find(part), std::string::npos) << part << "\nin help " << c.topic << ":\n"
                                                    << text;
  }
  // The sections come in registration order, after what every type shares.
  std::string launch = run("help launch");
  // find gives the largest number for a missing text, so a missing right side would pass these
  // comparisons; the loop above has already shown that both kinds' headings are there.
  EXPECT_LT(launch.find("Any default options"), launch.find("For VACRepeater:"));
  EXPECT_LT(launch.find("For VACRepeater:"), launch.find("For widgets:"));

  launchWidget("Wid a b");
  run("wiggle hard");
  EXPECT_EQ(std::get<std::string>(lastResult), "1 widgets wiggled hard");
}

TEST_F(KindFromTest, DefaultsAreShownStoredAndTakenByALaunch) {
  EXPECT_EQ(run("defaults"), "Defaults MME\nDefaults KS\nDefaults Wid\n");
  // The type is typed in lower case, yet it is stored and shown under the kind's own spelling.
  EXPECT_EQ(run("defaults wid --spin 3"), "Defaults Wid --spin 3\n");
  EXPECT_EQ(dir.read(dir / "app/ondix.ini").find("[DefaultWidOptions]") != std::string::npos, true)
      << dir.read(dir / "app/ondix.ini");
  EXPECT_EQ(run("defaults Wid"), "Defaults Wid --spin 3\n");
  run("wid a b :fast");
  run("launch Wid c d --spin 9 :own");
  // The first launch took the stored 3, the second kept its own 9.
  EXPECT_EQ(widgets->log, (Log{"launch Wid a b --spin 3 :fast", "launch Wid c d --spin 9 :own"}));
  // The SyntaxError thrown by changeDefaults does not leave the interpreter; its message arrives
  // as printed output.
  EXPECT_NE(run("defaults Wid --turn").find("defaults Wid takes --spin N"), std::string::npos);
  EXPECT_EQ(run("defaults Wid -"), "Wid defaults cleared\n");
  EXPECT_EQ(run("defaults Wid"), "Defaults Wid\n");
  EXPECT_NE(run("defaults gizmo").find("Must specify a repeater type (MME, KS, Wid)"),
            std::string::npos);
}

TEST_F(KindFromTest, ListingAndJsonShowItsTypeAndHandleWord) {
  vac->add({.name = "hall", .rawIn = "l1", .rawOut = "mapper"});
  launchWidget("Wid a b --spin 2 :w1");
  launchWidget("Wid c d");
  std::string ls = run("ls");
  EXPECT_NE(ls.find("Running   Wid  w1"), std::string::npos) << ls;
  EXPECT_LT(ls.find("hall"), ls.find("w1")) << ls;

  auto list = nlohmann::json::parse(ondix::jsonListing("--json").value());
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1]["type"], "Wid");
  EXPECT_EQ(list[1]["name"], "w1");
  EXPECT_EQ(list[1]["handle"], nlohmann::json({{"kind", "gadget"}, {"id", 7}}));
  EXPECT_EQ(list[2]["handle"], nlohmann::json({{"kind", "gadget"}, {"id", 8}}));
  // The first entry is the fake of the kind registered first. It has no handle, and the key is
  // there with null.
  EXPECT_EQ(list[0]["handle"], nullptr);

  auto info = nlohmann::json::parse(ondix::jsonInfo("--json w1").value());
  EXPECT_EQ(info["command"], "Wid a b --spin 2 :w1");
  // The info text is split into lines, and the widget's own line comes last with its indent kept.
  EXPECT_EQ(info["info"].back(), "    Spin: 2");
}

TEST_F(KindFromTest, TheEditorsLinesAndApplyWorkItsRepeaters) {
  fakes::ScopedConfFolder locks;
  launchWidget("Wid a b --spin 2 :keep");
  launchWidget("Wid c d :halt");
  launchWidget("Wid e f :gone");
  widgets->widgets[1]->setRunning(false);
  // Drops the launches and the stop made while setting up, so the log holds just what applyText
  // does.
  widgets->log.clear();

  std::vector<std::string> lines;
  for (const auto& w : registry.findAll()) lines.push_back(ondix::editorLine(*w));
  EXPECT_EQ(lines, (std::vector<std::string>{"keep: Wid a b --spin 2", "!halt: Wid c d --spin 1",
                                             "gone: Wid e f --spin 1"}));

  // Kept as it is though written otherwise; halt started; new launched without defaults
  // and stopped (before the closes: it shares nothing with gone); gone closed.
  ondix::ApplyResult result = ondix::applyText(cmd,
                                               "Wid  a b :keep --spin \"2\"\n"
                                               "halt: Wid c d --spin 1\n"
                                               "!new: Wid g h --spin 4\n",
                                               ondix::ApplyMode::Act);
  EXPECT_EQ(result.failed, 0) << term.output();
  // "keep" has no entry, so a line that differs only in spacing, quoting and the place of its name
  // caused no action. "new" has two, since launchLine starts every widget.
  EXPECT_EQ(widgets->log,
            (Log{"start halt", "launch Wid g h --spin 4 :new", "stop new", "close gone"}))
      << term.output();
  lines.clear();
  for (const auto& w : registry.findAll()) lines.push_back(ondix::editorLine(*w));
  // "new" is third although it was launched fourth: "gone", the third, is closed and left out.
  EXPECT_EQ(lines, (std::vector<std::string>{"keep: Wid a b --spin 2", "halt: Wid c d --spin 1",
                                             "!new: Wid g h --spin 4"}));
}

}  // namespace
