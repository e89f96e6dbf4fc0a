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

struct Outcome {
  int status = -1;
  std::string output;
};

Outcome schtasks(const std::vector<std::string>& args) {
  std::string program = platform::findOnPath("schtasks.exe");
  if (program.empty()) throw failures::IOError("Cannot find schtasks.exe on PATH");
  platform::SpawnRequest request;
  request.program = program;
  request.commandLine = platform::joinWindowsCommandLine(program, args);
  auto child = platform::spawnWithOutputPipe(request);
  Outcome o;
  while (auto line = child->readLine()) {
    std::string text = *line;
    std::erase(text, '\0');  // UTF-16 output read as bytes
    o.output += text + "\n";
  }
  o.status = child->wait();
  return o;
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
  Outcome o = schtasks({"/Create", "/TN", kTaskName, "/XML", platform::fromPath(file), "/F"});
  std::error_code ec;
  fs::remove(file, ec);
  if (o.status != 0)
    throw failures::IOError("schtasks could not create the task \"" + std::string(kTaskName) +
                            "\": " + o.output);
  return {"Registered the task \"" + std::string(kTaskName) + "\": 15 s after logon it runs " +
          r.program + " watch " + r.file};
}

std::vector<std::string> removeAutostart() {
  Outcome o = schtasks({"/Delete", "/TN", kTaskName, "/F"});
  if (o.status != 0) return {"Nothing is registered to start at logon"};
  return {"Removed the task \"" + std::string(kTaskName) + "\""};
}

std::vector<std::string> describeAutostart() {
  Outcome o = schtasks({"/Query", "/TN", kTaskName, "/XML"});
  if (o.status != 0) return {"Nothing is registered to start at logon"};
  auto r = readRegistration(o.output);
  std::string what = r ? r->program + " watch " + r->file : "(not written by Ondix)";
  return {"At logon: " + what + " (Task Scheduler task \"" + std::string(kTaskName) + "\")"};
}

}  // namespace ondix::watch
