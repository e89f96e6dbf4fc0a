#include "repeaters/savedrepeaters.h"

#include "corekit/conf.h"
#include "corekit/inifile.h"

namespace ondix {

void saveRepeater(const std::string& name, const std::string& type,
                  const std::vector<std::pair<std::string, std::string>>& items) {
  corekit::conf().changeUserFile([&](corekit::IniSection& user) {
    corekit::IniSection& entry = user.setdefault(kRepeatersSection).setdefault(name);
    entry.set("Type", type);
    for (const auto& [key, value] : items) entry.set(key, value);
  });
}

}  // namespace ondix
