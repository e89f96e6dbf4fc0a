#include "repeaters/savedrepeaters.h"

#include "corekit/conf.h"
#include "corekit/errors.h"
#include "corekit/inifile.h"

namespace ondix {

void saveRepeater(const std::string& name, const std::string& type,
                  const std::vector<std::pair<std::string, std::string>>& items) {
  try {
    corekit::conf().changeUserFile([&](corekit::IniSection& user) {
      corekit::IniSection& entry = user.setdefault(kRepeatersSection).setdefault(name);
      entry.set("Type", type);
      for (const auto& [key, value] : items) entry.set(key, value);
    });
  } catch (const corekit::Error& e) {
    throw corekit::IOError("The repeater " + name + " runs, but it was not saved: " + e.what());
  }
}

}  // namespace ondix
