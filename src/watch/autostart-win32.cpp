// Logon start on Windows: the Task Scheduler task "Ondix watch", created by schtasks.exe
// from a task definition in a temporary file (UTF-16 with a byte order mark).
#include <filesystem>
#include <fstream>

#include "failures/failures.h"
#include "platform/process.h"
#include "platform/system.h"
#include "platform/utf16.h"
#include "platform/wincmdline.h"
#include "watch/autostart.h"

namespace ondix::watch {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTaskName = "Ondix watch";

// The exit status of schtasks.exe. Its output is not read: where a program it wakes
// inherits the pipe (as under Wine), reading to the end would never return.
int schtasks(const std::vector<std::string>& args) {
  std::string program = platform::findOnPath("schtasks.exe");
  if (program.empty()) throw failures::IOError("Cannot find schtasks.exe on PATH");
  platform::SpawnRequest request;
  request.program = program;
  request.commandLine = platform::joinWindowsCommandLine(program, args);
  return platform::spawnWithOutputPipe(request)->wait();
}

// What was registered, kept beside the user's settings (the task's own definition would
// have to be read from schtasks's output).
fs::path rememberedPath() {
  auto base = platform::perUserBaseFolder();
  if (!base) throw failures::IOError("Cannot find the per-user settings folder");
  return platform::toPath(*base) / "ondix" / "autostart-task.txt";
}

std::string userId() {
  std::string user = platform::getEnv("USERNAME").value_or("");
  std::string domain = platform::getEnv("USERDOMAIN").value_or("");
  if (user.empty()) throw failures::IOError("Cannot tell the user: USERNAME is not set");
  return domain.empty() ? user : domain + "\\" + user;
}

}  // namespace

std::vector<std::string> registerAutostart(const Registration& r) {
  std::string definition = taskDefinition(r, userId());
  fs::path file = fs::temp_directory_path() / "ondix-watch-task.xml";
  {
    std::u16string wide = platform::utf8ToUtf16(definition);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write("\xFF\xFE", 2);
    for (char16_t c : wide) {
      char bytes[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
      out.write(bytes, 2);
    }
    if (!out)
      throw failures::IOError("Cannot write the task definition " + platform::fromPath(file));
  }
  int status = schtasks({"/Create", "/TN", kTaskName, "/XML", platform::fromPath(file), "/F"});
  std::error_code ec;
  fs::remove(file, ec);
  if (status != 0)
    throw failures::IOError("schtasks could not create the task \"" + std::string(kTaskName) +
                            "\" (exit status " + std::to_string(status) + ")");
  fs::create_directories(rememberedPath().parent_path(), ec);
  std::ofstream(rememberedPath(), std::ios::binary | std::ios::trunc)
      << "# Program: " << r.program << "\n# File: " << r.file << "\n";
  return {"Registered the task \"" + std::string(kTaskName) + "\": 15 s after logon it runs " +
          r.program + " watch " + r.file};
}

std::vector<std::string> removeAutostart() {
  std::error_code ec;
  bool remembered = fs::remove(rememberedPath(), ec);
  if (schtasks({"/Delete", "/TN", kTaskName, "/F"}) != 0 && !remembered)
    return {"Nothing is registered to start at logon"};
  return {"Removed the task \"" + std::string(kTaskName) + "\""};
}

std::vector<std::string> describeAutostart() {
  if (schtasks({"/Query", "/TN", kTaskName}) != 0)
    return {"Nothing is registered to start at logon"};
  std::ifstream in(rememberedPath(), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto r = readRegistration(text);
  if (!r) return {"Nothing is registered to start at logon"};
  return {"At logon: " + r->program + " watch " + r->file + " (Task Scheduler task \"" +
          std::string(kTaskName) + "\")"};
}

}  // namespace ondix::watch
