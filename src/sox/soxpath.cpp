/*
 * Works out which folder SoX is launched from and keeps the answer for the run. soxFolder calls
 * resolveSoXFolder while nothing is kept; that takes the configured path, else the last folder
 * findSoXInstances lists, else the system's fallback. Only a folder that was found is kept, so
 * after a failure the next call searches again.
 */
#include "sox/soxpath.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "corekit/casefold.h"
#include "corekit/conf.h"
#include "corekit/errors.h"
#include "platform/system.h"
#include "sox/soxinstall.h"

namespace ondix {

namespace {

bool containsSox(const std::string& name) { return corekit::containsIgnoringCase(name, "sox"); }

std::string lastComponent(const std::string& path) {
  // Both slashes count on every system, so "C:\Tools\sox-14" and "C:/Tools/sox-14" both give
  // "sox-14".
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string joinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  char last = folder.back();
  if (last == '/' || last == '\\') return folder + name;
  return folder + platform::pathSeparator() + name;
}

}  // namespace

std::vector<std::string> findSoXInstances(const std::vector<std::string>& roots,
                                          const std::string& programName) {
  namespace fs = std::filesystem;
  std::vector<std::string> found;
  for (const auto& root : roots) {
    std::error_code ec;
    fs::directory_iterator it(platform::toPath(root), ec);
    if (ec) continue;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      std::error_code entryEc;
      // The error-code form makes an entry that cannot be examined count as no directory, so it is
      // skipped instead of ending the search with an exception.
      if (!it->is_directory(entryEc)) continue;
      std::string name = platform::fromPath(it->path().filename());
      if (!containsSox(name)) continue;
      std::string folder = joinPath(root, name);
      if (!fs::exists(platform::toPath(joinPath(folder, programName)), entryEc)) continue;
      found.push_back(folder);
    }
  }
  // resolveSoXFolder takes the last element, so this order makes the choice: "sox-14-4-2" wins
  // over "sox-14-4-1" whichever root holds it, and of two equal names the one from the later root
  // wins.
  std::stable_sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
    return lastComponent(a) < lastComponent(b);
  });
  return found;
}

std::string resolveSoXFolder(const corekit::Conf& conf) {
  if (auto configured = conf.get("Global", "SoXPath"); configured && !configured->empty())
    return *configured;
  auto instances = findSoXInstances(soxSearchRoots(), soxProgramName());
  if (!instances.empty()) return instances.back();
  return soxFallbackFolder(conf.appFolder);
}

std::string soxFolder() {
  static std::mutex lock;
  static std::string folder;
  // Held during the search too, so threads that arrive together wait for one result.
  std::lock_guard<std::mutex> guard(lock);
  if (folder.empty()) {
    folder = resolveSoXFolder(corekit::conf());
    if (folder.empty())
      throw corekit::IOError(std::string("The SoX program was not found: put ") + soxProgramName() +
                             " on PATH or set SoXPath in section Global");
  }
  return folder;
}

}  // namespace ondix
