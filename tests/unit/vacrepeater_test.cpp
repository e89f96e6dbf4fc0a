// Audio Repeater dialogs on a fake desktop: the title and status rules, the device lists,
// closing, the window search of a launch, and the command rebuilt from a command line.
#include "vac/vacrepeater.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "corekit/conf.h"
#include "corekit/errors.h"
#include "fakedesktop.h"
#include "fakes.h"
#include "vac/vacoptions.h"

namespace {

using fakes::FakeWindow;
using fakes::OnClose;
using platform::WindowHandle;

// ---- Title rules ------------------------------------------------------------------------

TEST(VACTitle, KindAndNameFromTheTitle) {
  // The program's own prefix is tested first, then the ":KS" or ":MME" ending. Only that last
  // ending is cut off, so "a:b:KS" gives kind KS and name "a:b". A title that fits neither rule
  // has an empty kind and is itself the name, whole.
  struct Case {
    std::string title, type, name;
  };
  for (const Case& c : std::vector<Case>{
           {"Audio Repeater (Kernel Streaming) 1.2", "KS", ""},
           {"Audio Repeater (Kernel Streaming)", "KS", ""},
           {"Audio Repeater (MME) 1.2", "MME", ""},
           {"Audio Repeater x:KS", "MME", ""},  // the program's own prefix wins
           {"radio:MME", "MME", "radio"},
           {"a:b:KS", "KS", "a:b"},
           {"my rep:KS", "KS", "my rep"},
           {":MME", "MME", ""},
           {"radio:mme", "", "radio:mme"},  // suffixes are case-sensitive
           {"Notepad", "", "Notepad"},
           {"", "", ""},
       }) {
    EXPECT_EQ(ondix::vacTitleType(c.title), c.type) << c.title;
    EXPECT_EQ(ondix::vacTitleName(c.title), c.name) << c.title;
  }
}

// A VAC kind on a fake system, with the waits shortened only where a test says so.
class VACTest : public ::testing::Test {
 protected:
  // Must stay declared before `desk` and `kind`: members are initialised in declaration order, and
  // both of those are made from it.
  std::shared_ptr<fakes::FakeVACSystem> sys = std::make_shared<fakes::FakeVACSystem>();
  fakes::FakeDesktop& desk = sys->desk;
  ondix::VACRepeaterKind kind{sys};

  ondix::VACRepeater repeater(WindowHandle h) { return ondix::VACRepeater(kind, h); }
  // A stopped dialog with nothing selected yet. The tests reach its parts by control id: 1000 is
  // the button, 1001 the source list and 1002 the destination list, with list items counted from
  // 0.
  WindowHandle dialog(const std::string& title = "hall:MME", int pid = 77) {
    return desk.addDialog(pid, title, {"Line 1 (Virtual Audio Cable)", "Mic A"},
                          {"Microsoft Sound Mapper", "Speakers (USB)"});
  }
  // Status is worked out from these enabled flags, so switching them is how a test puts a dialog
  // into a state without clicking.
  void enable(WindowHandle d, int id, bool on) { desk.at(desk.control(d, id)).enabled = on; }
};

// Each of the two strangers fails just one condition: the first has a valid title but the wrong
// class, the second the dialog class but no kind in its title. A search that dropped either check
// would return three entries.
TEST_F(VACTest, FindAllKeepsValidDialogsInDesktopOrder) {
  WindowHandle ks = dialog("Audio Repeater (Kernel Streaming) 1.0");
  desk.addTopLevel(fakes::fakeWindow("Notepad", "radio:MME"));  // other class
  desk.addTopLevel(fakes::fakeWindow("#32770", "Save As"));     // no kind in its title
  WindowHandle named = dialog("radio:MME");
  auto found = kind.findAll();
  // Has to be an ASSERT, because the lines below index into the result.
  ASSERT_EQ(found.size(), 2u);
  // The list holds pointers to a base type that offers type() and name(); the window handle is
  // reached only through the cast.
  EXPECT_EQ(std::dynamic_pointer_cast<ondix::VACRepeater>(found[0])->hwndRoot, ks);
  EXPECT_EQ(std::dynamic_pointer_cast<ondix::VACRepeater>(found[1])->hwndRoot, named);
  EXPECT_EQ(found[0]->type(), "KS");
  EXPECT_EQ(found[1]->name(), "radio");
}

// The button outranks the source list: if it is disabled or absent the answer is Frozen, whatever
// the list says. Only with a usable button does the list decide, disabled meaning Running and
// enabled Stopped. A missing list is Frozen too, not Running.
TEST_F(VACTest, StatusRules) {
  struct Case {
    std::string what;
    std::function<void(WindowHandle)> change;
    std::string status;
  };
  for (const Case& c : std::vector<Case>{
           {"controls enabled", [](WindowHandle) {}, "Stopped"},
           {"source list disabled", [&](WindowHandle d) { enable(d, 1001, false); }, "Running"},
           {"button disabled", [&](WindowHandle d) { enable(d, 1000, false); }, "Frozen"},
           {"button disabled while running",
            [&](WindowHandle d) {
              enable(d, 1000, false);
              enable(d, 1001, false);
            },
            "Frozen"},
           {"no button", [&](WindowHandle d) { desk.at(d).controls.erase(1000); }, "Frozen"},
           {"no source list", [&](WindowHandle d) { desk.at(d).controls.erase(1001); }, "Frozen"},
           {"window gone", [&](WindowHandle d) { desk.destroy(d); }, "Closed"},
       }) {
    // A new dialog for each row, so that controls disabled or erased by one row do not affect the
    // next.
    WindowHandle d = dialog();
    c.change(d);
    EXPECT_EQ(ondix::statusWord(repeater(d).status()), c.status) << c.what;
  }
}

TEST_F(VACTest, ClosedWindowAnswersEmptyAndDoesNothing) {
  WindowHandle d = dialog("radio:MME");
  // Made while the window still exists, so that what follows tests a handle that went stale, not
  // one that was never valid.
  auto r = repeater(d);
  desk.destroy(d);
  EXPECT_FALSE(r.isValid());
  EXPECT_EQ(r.name(), "");
  EXPECT_EQ(r.type(), "");
  EXPECT_EQ(r.rawSource(), "");
  // With no name to show, the description falls back to the "source to destination" form, and here
  // both sides are empty.
  EXPECT_EQ(r.description(), "Closed         to ");
  r.setRunning(true);
  r.toggleRunning();
  // Neither call may post anything to a dead handle, as the system can give the same value to
  // another window later.
  EXPECT_TRUE(desk.log.empty());
}

// A click toggles the repeater, so one sent when the state already fits would reverse it. Frozen
// counts as not running: asking it to run posts a click although the button is disabled, and
// asking it to stop posts nothing.
TEST_F(VACTest, SetRunningClicksOnlyWhenTheStateDiffers) {
  const std::string click = "post 245 to ";
  struct Case {
    std::string what;
    bool sourceEnabled, buttonEnabled, want;
    bool clicks;
  };
  for (const Case& c : std::vector<Case>{
           {"stopped, stop", true, true, false, false},
           {"stopped, run", true, true, true, true},
           {"running, run", false, true, true, false},
           {"running, stop", false, true, false, true},
           {"frozen, run", true, false, true, true},
           {"frozen, stop", true, false, false, false},
       }) {
    // The desktop and its log last for the whole test, so the click of the row before has to be
    // cleared for the exact comparison below.
    desk.log.clear();
    WindowHandle d = dialog();
    enable(d, 1001, c.sourceEnabled);
    enable(d, 1000, c.buttonEnabled);
    repeater(d).setRunning(c.want);
    std::vector<std::string> expected;
    if (c.clicks) expected.push_back(click + std::to_string(desk.control(d, 1000)));
    EXPECT_EQ(desk.log, expected) << c.what;
  }
}

// The same repeater object reports both changes, which shows that status is read from the window
// at each call and not remembered.
TEST_F(VACTest, ClickTogglesTheFakeDialog) {
  WindowHandle d = dialog();
  auto r = repeater(d);
  r.setRunning(true);
  EXPECT_EQ(ondix::statusWord(r.status()), "Running");
  r.setRunning(false);
  EXPECT_EQ(ondix::statusWord(r.status()), "Stopped");
}

TEST_F(VACTest, ShowRestoresAndHideMinimises) {
  WindowHandle d = dialog();
  repeater(d).show();
  repeater(d).hide();
  EXPECT_EQ(desk.log, (fakes::MessageLog{"show 9 at " + std::to_string(d),
                                         "show 6 at " + std::to_string(d)}));
}

// ---- Devices ------------------------------------------------------------------------

TEST_F(VACTest, DevicesAreTheSelectedItemsOfTheDialogsLists) {
  WindowHandle d = dialog();
  auto r = repeater(d);
  EXPECT_EQ(r.rawSource(), "");  // nothing selected
  EXPECT_EQ(r.sourceDevices(), (std::vector<std::string>{"Line 1 (Virtual Audio Cable)", "Mic A"}));
  EXPECT_EQ(r.destinationDevices(),
            (std::vector<std::string>{"Microsoft Sound Mapper", "Speakers (USB)"}));
  // The raw setters and getters use the full item text of the list, while source() and
  // destination() give the short names, here "l1" and "mapper".
  r.setRawSource("Line 1 (Virtual Audio Cable)");
  r.setRawDestination("Microsoft Sound Mapper");
  EXPECT_EQ(r.rawSource(), "Line 1 (Virtual Audio Cable)");
  EXPECT_EQ(r.source(), "l1");
  EXPECT_EQ(r.destination(), "mapper");
  // A named repeater is described by its name, and the devices selected above do not appear. The
  // status fills 10 columns and the kind 5, so names line up below each other for MME and KS.
  EXPECT_EQ(r.description(), "Stopped   MME  hall");
}

TEST_F(VACTest, SelectingNeedsTheExactItemText) {
  WindowHandle d = dialog();
  auto r = repeater(d);
  // A leading part, another letter case, a trailing blank and the empty text: each is near a real
  // item, and a lenient match could select the wrong device.
  for (const char* text : {"Line 1", "line 1 (virtual audio cable)", "Mic A ", ""})
    EXPECT_THROW(r.setRawSource(text), corekit::ValueError) << text;
  // -1 means no selection: a refused text must leave the list as it was.
  EXPECT_EQ(desk.at(desk.control(d, 1001)).selected, -1);
  r.setRawSource("Mic A");
  EXPECT_EQ(desk.at(desk.control(d, 1001)).selected, 1);
}

TEST_F(VACTest, LongItemTextsAreReadWhole) {
  // Long enough to overrun a fixed buffer of the usual sizes, so a read that does not ask for the
  // length first would return a shortened text.
  std::string longName(3000, 'x');
  WindowHandle d = desk.addDialog(5, "hall:MME", {longName}, {});
  auto r = repeater(d);
  r.setRawSource(longName);
  EXPECT_EQ(r.rawSource(), longName);
}

// What counts as text depends on the control's class: a Static gives its own text and a device
// list its selected item. An Edit gives "" even though it holds "typed", and so does an id that
// the dialog lacks.
TEST_F(VACTest, ControlTextByClass) {
  WindowHandle d = dialog();
  desk.addControl(d, 1003, fakes::fakeWindow("Static", "48000 Hz"));
  desk.addControl(d, 1004, fakes::fakeWindow("Edit", "typed"));
  auto r = repeater(d);
  EXPECT_EQ(r.windowText(1003), "48000 Hz");
  EXPECT_EQ(r.windowText(1004), "");
  EXPECT_EQ(r.windowText(1999), "");
  desk.at(desk.control(d, 1002)).selected = 1;
  EXPECT_EQ(r.windowText(1002), "Speakers (USB)");
}

TEST_F(VACTest, KSRepeaterTranslatesShortNamesByItsOwnType) {
  auto ks = repeater(dialog("hall:KS"));
  auto mme = repeater(dialog("hall:MME"));
  EXPECT_EQ(ks.translateSpecialDeviceNames("l1"), "Virtual Cable 1");
  EXPECT_EQ(ks.translateSpecialDeviceNames("v2"), "Virtual Cable 2");
  EXPECT_EQ(mme.translateSpecialDeviceNames("l1"), "Line 1 (Virtual Audio Cable)");
  EXPECT_EQ(mme.translateSpecialDeviceNames("v2"), "v2");
}

// The block begins with the description line. Item 0 of the source list has a short name and is
// shown as "l1"; item 1 of the destination list has none and keeps its full text.
TEST_F(VACTest, InfoBlock) {
  WindowHandle d = dialog("radio:KS", 4242);
  desk.at(desk.control(d, 1001)).selected = 0;
  desk.at(desk.control(d, 1002)).selected = 1;
  EXPECT_EQ(repeater(d).info(),
            "Stopped   KS   radio\nName radio, from l1 to Speakers (USB).\nWindow root " +
                std::to_string(d) + ", process ID 4242.\n");
}

// ---- Closing --------------------------------------------------------------------------

TEST_F(VACTest, CloseOfAWindowThatGoesChecksOnce) {
  WindowHandle d = dialog();
  repeater(d).close();
  EXPECT_FALSE(desk.isWindow(d));
  // Each check reads the window's class name once and comes before the pause, so a window that
  // goes at once costs one check and no waiting.
  EXPECT_EQ(desk.classNameCalls, 1);
  EXPECT_TRUE(sys->pauses.empty());
  EXPECT_TRUE(sys->terminated.empty());
}

TEST_F(VACTest, HungWindowIsTerminatedAfterTwentyChecks) {
  WindowHandle d = dialog("hall:MME", 4100);
  desk.at(d).onClose = OnClose::Ignores;
  repeater(d).close();
  // The polite close request comes first; the process is ended only after the window has ignored
  // it through all the checks.
  EXPECT_EQ(desk.log.front(), "post 16 to " + std::to_string(d));
  // As many checks as pauses: after the twentieth pause the process is ended without another look
  // at the class name. 20 times 200 ms makes 4000 ms.
  EXPECT_EQ(desk.classNameCalls, 20);
  EXPECT_EQ(sys->pauses, std::vector<int>(20, 200));  // about 4 seconds
  EXPECT_EQ(sys->terminated, std::vector<int>{4100});
}

TEST_F(VACTest, FailedTerminationIsReported) {
  WindowHandle d = dialog("hall:MME", 4100);
  desk.at(d).onClose = OnClose::Ignores;
  sys->failTerminate = true;
  // Two checks are enough to reach the termination step, which is all that this test is about.
  kind.waits.closeChecks = 2;
  try {
    repeater(d).close();
    ADD_FAILURE() << "no failure";
  } catch (const corekit::CommandError& e) {
    EXPECT_STREQ(e.what(), "Unable to terminate repeater, processId 4100");
  }
}

TEST_F(VACTest, WindowWithoutProcessOrOfAnotherProcessIsNotTerminated) {
  kind.waits.closeChecks = 2;
  // Process id 0 stands for a window that belongs to no process, so there is nothing that could be
  // ended.
  WindowHandle orphan = dialog("hall:MME", 0);
  desk.at(orphan).onClose = OnClose::Ignores;
  repeater(orphan).close();
  // While the checks wait, the dialog goes and its handle comes to name a window of
  // another program, which must not be ended.
  WindowHandle d = dialog("hall:MME", 4100);
  desk.at(d).onClose = OnClose::Ignores;
  // Runs during the first wait, between the close request and the termination. The window's
  // process is 4100 before and 9999 after, and close() must notice the difference: ending whatever
  // process owns the handle at the end would hit 9999.
  sys->onPause = [&] { desk.at(d).pid = 9999; };
  repeater(d).close();
  EXPECT_TRUE(sys->terminated.empty());
}

// ---- Launch: program, command line, window search ------------------------------------

TEST(VACLaunchText, ProgramPathByKindAndFolder) {
  // An empty folder selects the default one. Otherwise a backslash is added only if the folder
  // does not already end in a slash of either sort, so "D:\vac" and "D:\vac\" give the same path.
  struct Case {
    std::string folder, rtype, path;
  };
  for (const Case& c : std::vector<Case>{
           {"", "MME", "C:\\Program Files\\Virtual Audio Cable\\audiorepeater.exe"},
           {"", "KS", "C:\\Program Files\\Virtual Audio Cable\\audiorepeater_ks.exe"},
           {"D:\\vac", "MME", "D:\\vac\\audiorepeater.exe"},
           {"D:\\vac\\", "MME", "D:\\vac\\audiorepeater.exe"},
           {"Z:/tmp/vac/", "KS", "Z:/tmp/vac/audiorepeater_ks.exe"},
       })
    EXPECT_EQ(ondix::vacProgramPath(c.folder, c.rtype), c.path) << c.folder << " " << c.rtype;
  // The kind must match exactly, letter case included; there is no fallback to MME.
  for (const char* bad : {"mme", "SoX", "", "Ks"})
    EXPECT_THROW(ondix::vacProgramPath("", bad), corekit::ValueError) << bad;
}

TEST(VACLaunchText, QuotedProgramBlankAndOptionText) {
  std::string program = "C:\\Program Files\\Virtual Audio Cable\\audiorepeater.exe";
  // The program is quoted and followed by a blank even when there are no options, so the exact
  // comparisons of command lines below include that trailing blank.
  EXPECT_EQ(ondix::vacLaunchText(program, ondix::VACOptions()), "\"" + program + "\" ");
  ondix::VACOptions opts;
  opts.set("Input", "Line 1 (Virtual Audio Cable)");
  opts.set("Output", "Speakers");
  opts.set("WindowName", "my hall:MME");
  // Set after WindowName but written before it, since the options text follows the option table
  // and not the order of the calls. Only values that need quotes get them: Speakers stays bare.
  opts.set("BufferMs", "50");
  opts.set("AutoStart");
  EXPECT_EQ(ondix::vacLaunchText(program, opts),
            "\"" + program +
                "\" /Input:\"Line 1 (Virtual Audio Cable)\" /Output:Speakers /BufferMs:50 "
                "/WindowName:\"my hall:MME\" /AutoStart");
}

// A portable configuration with a VACPath (or none) for launches.
class VACLaunchTest : public VACTest {
 protected:
  // Gives each launch test a configuration without VACPath; a test that needs one calls
  // configure() again, which replaces it.
  VACLaunchTest() { configure(""); }
  void configure(const std::string& user) {
    // The files have to exist before init() is called, as it is given only the program's path and
    // reads the settings from there.
    exe = dir.write("app/ondix", "");
    dir.write("app/ondix_defaults.ini", "");
    dir.write("app/ondix.ini", user);
    corekit::conf().init({exe, ""});
  }
  fakes::TempFolder dir;
  std::string exe;
};

TEST_F(VACLaunchTest, LaunchStartsTheProgramAndFindsItsWindow) {
  // The folder ends in a backslash on purpose: the command line below must have just one before
  // the program name.
  configure("[Global]\nVACPath = D:\\vac\\\n");
  ondix::VACOptions opts("/BufferMs:50");
  auto r = kind.launch("KS", opts, ondix::LaunchShown::Minimised);
  ASSERT_EQ(sys->starts.size(), 1u);
  EXPECT_EQ(sys->starts[0].commandLine, "\"D:\\vac\\audiorepeater_ks.exe\" /BufferMs:50");
  EXPECT_EQ(sys->starts[0].window, platform::StartWindow::MinimisedNoActivate);
  EXPECT_EQ(r->hwndRoot, sys->lastDialog());
  EXPECT_EQ(r->type(), "KS");
  // The found window's program is given time to finish its dialog.
  EXPECT_EQ(sys->idleWaits, (std::vector<std::pair<int, int>>{{sys->starts[0].pid, 5000}}));

  kind.launch("MME", ondix::VACOptions(), ondix::LaunchShown::ProgramDefault);
  EXPECT_EQ(sys->starts[1].commandLine, "\"D:\\vac\\audiorepeater.exe\" ");
  EXPECT_EQ(sys->starts[1].window, platform::StartWindow::ProgramDefault);
}

TEST_F(VACLaunchTest, EmptyVACPathMeansTheDefaultFolder) {
  // The key is present but has no value, which must act like a missing key and not produce a path
  // that starts at the root.
  configure("[Global]\nVACPath =\n");
  kind.launch("MME", ondix::VACOptions(), ondix::LaunchShown::Minimised);
  EXPECT_EQ(sys->starts[0].commandLine,
            "\"C:\\Program Files\\Virtual Audio Cable\\audiorepeater.exe\" ");
}

TEST_F(VACLaunchTest, SearchWaitsForALateWindowAndPassesOverOwnedAndOtherWindows) {
  // Searches one to three find nothing and are each followed by a 500 ms pause; the fourth
  // succeeds. Hence three pauses but four enumerations.
  sys->pausesBeforeWindow = 3;
  sys->program = fakes::FakeProgram::OtherWindowsFirst;
  // A fully valid repeater dialog, so only its process id, which is not that of the started
  // program, can rule it out.
  WindowHandle stranger = dialog("other:MME", 1);  // another program's window
  auto r = kind.launch("MME", ondix::VACOptions(), ondix::LaunchShown::Minimised);
  EXPECT_EQ(r->hwndRoot, sys->lastDialog());
  EXPECT_NE(r->hwndRoot, stranger);
  // These two confirm the setup: both decoys stand ahead of the real dialog in desktop order, so a
  // search that took the first window of the process would return the wrong one.
  EXPECT_EQ(desk.className(desk.order[0]), "IME");          // not a dialog
  EXPECT_EQ(desk.owner(desk.order[1]), sys->lastDialog());  // owned
  EXPECT_EQ(sys->pauses, (std::vector<int>{500, 500, 500}));
  EXPECT_EQ(desk.enumerations, 4);
}

TEST_F(VACLaunchTest, NoWindowWithinTenSearchesFailsAndLeavesTheProcess) {
  sys->program = fakes::FakeProgram::NoWindow;
  try {
    kind.launch("MME", ondix::VACOptions(), ondix::LaunchShown::Minimised);
    ADD_FAILURE() << "no failure";
  } catch (const corekit::ValueError& e) {
    EXPECT_STREQ(e.what(), "Repeater not launched or window not found");
  }
  // Ten searches but nine pauses, because nothing is left to wait for after the last one.
  EXPECT_EQ(desk.enumerations, 10);
  EXPECT_EQ(sys->pausedMs(), 9 * 500);
  EXPECT_TRUE(sys->idleWaits.empty());
  // The started program is left running on failure; its command line is still registered below.
  EXPECT_TRUE(sys->terminated.empty());
  EXPECT_EQ(sys->commandLines.size(), 1u);
}

TEST_F(VACLaunchTest, StartFailureReachesTheCaller) {
  sys->failStart = true;
  EXPECT_THROW(kind.launch("MME", ondix::VACOptions(), ondix::LaunchShown::Minimised),
               corekit::IOError);
  // The start would still fail here, yet the error is ValueError: the kind is refused before any
  // start is tried.
  EXPECT_THROW(kind.launch("SoX", ondix::VACOptions(), ondix::LaunchShown::Minimised),
               corekit::ValueError);
}

// ---- The command that launches a repeater again --------------------------------------

TEST(VACUserOptions, LaunchSetOptionsAreLeftOut) {
  // The program word is dropped, the rest is read as an option set, and what a launch sets itself
  // is removed in any letter case: endpoints, window name and autostart. The remainder is written
  // in canonical form, so "/buffers:8" comes back as "/Buffers:8".
  struct Case {
    std::string commandLine, options;
  };
  for (const Case& c : std::vector<Case>{
           {"\"C:\\vac\\audiorepeater.exe\" ", ""},
           {"\"C:\\vac\\audiorepeater.exe\"", ""},
           {"\"C:\\vac\\audiorepeater.exe\" /Input:\"Line 1 (Virtual Audio Cable)\" "
            "/Output:Speakers /WindowName:\"my rep:MME\" /AutoStart /BufferMs:50",
            "/BufferMs:50"},
           {"audiorepeater.exe /autostart: /INPUT:x /buffers:8 /Priority:High",
            "/Buffers:8 /Priority:High"},
           // Endpoints without a value have no colon and stay.
           {"\"a.exe\" /Input /Output", "/Input /Output"},
           // Windows rules: backslashes stay, quotes group.
           {"\"a.exe\" /Config:\"C:\\my vac\\a.cfg\"", "/Config:\"C:\\my vac\\a.cfg\""},
       })
    EXPECT_EQ(ondix::vacUserOptions(c.commandLine), c.options) << c.commandLine;
  // Each word after the program must be a known option with its slash; an unknown name or a stray
  // word fails instead of being skipped.
  EXPECT_THROW(ondix::vacUserOptions("a.exe /Foo:1"), corekit::ValueError);
  EXPECT_THROW(ondix::vacUserOptions("a.exe stray"), corekit::ValueError);
}

TEST_F(VACTest, UserCommandFromTheProcessCommandLine) {
  struct Case {
    std::string title, commandLine;
    int in, out;
    std::string expected;
  };
  // The command is built from two places: kind, devices and name come from the live dialog, and
  // only the other options from the process's command line. So in the second row "/Input:x" gives
  // way to the selected "l1", and "/BufferMs:50" is kept. An unnamed repeater gets no ":name"
  // word.
  const std::string exe = "\"C:\\Program Files\\Virtual Audio Cable\\audiorepeater.exe\" ";
  for (const Case& c : std::vector<Case>{
           {"Audio Repeater (MME)", exe, 0, 0, "MME l1 mapper"},
           {"radio:MME", exe + "/Input:x /Output:y /BufferMs:50 /WindowName:radio:MME /AutoStart",
            0, 0, "MME l1 mapper /BufferMs:50 :radio"},
           // A name with a blank is one word, as the line grammar reads it back.
           {"my rep:KS", exe, 1, 1, "KS \"Mic A\" \"Speakers (USB)\" \":my rep\""},
       }) {
    // A process id of its own for each row, as the command lines are stored by process id.
    int pid = sys->nextPid++;
    sys->commandLines[pid] = c.commandLine;
    WindowHandle d = dialog(c.title, pid);
    desk.at(desk.control(d, 1001)).selected = c.in;
    desk.at(desk.control(d, 1002)).selected = c.out;
    EXPECT_EQ(repeater(d).userCommand(), c.expected) << c.title;
  }
}

TEST_F(VACTest, UserCommandRetrievalFailures) {
  struct Case {
    int pid;
    // No value and an empty text are different cases: the first means that the system gives no
    // command line for the process, the second that it gives an empty one. A text of blanks and
    // tabs alone counts as empty.
    std::optional<std::string> commandLine;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{
           {0, std::nullopt,
            "Cannot read the command line of the VAC repeater hall: its window belongs to no "
            "process"},
           {501, std::nullopt,
            "Cannot read the command line of the VAC repeater hall: the system does not give "
            "that of its process 501"},
           {502, std::string(""),
            "Cannot read the command line of the VAC repeater hall: its process 502 has an "
            "empty command line"},
           {503, std::string(" \t "),
            "Cannot read the command line of the VAC repeater hall: its process 503 has an "
            "empty command line"},
       }) {
    // Rows without a value store nothing, so process 501 stays unknown to the fake system.
    if (c.commandLine) sys->commandLines[c.pid] = *c.commandLine;
    try {
      repeater(dialog("hall:MME", c.pid)).userCommand();
      ADD_FAILURE() << c.text;
    } catch (const corekit::ValueError& e) {
      EXPECT_EQ(std::string(e.what()), c.text);
    }
  }
}

}  // namespace
