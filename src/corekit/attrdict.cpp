/*
 * Holds the entries in a vector searched from the front, so a lookup is a linear scan and
 * insertion order survives. The methods that fold the key do so before the scan, and set stores
 * the folded form; the others compare the key as given. After set("Host", v) the stored key is
 * "host": get("HOST") finds it, contains("Host") does not.
 */
#include "corekit/attrdict.h"

#include <algorithm>

#include "corekit/casefold.h"
#include "corekit/errors.h"

namespace corekit {

const std::string* AttrDict::find(const std::string& storedKey) const {
  for (const auto& [k, v] : entries_)
    if (k == storedKey) return &v;
  return nullptr;
}

// The reference points into entries_; a later set of a new key or a remove can invalidate it.
const std::string& AttrDict::get(const std::string& key) const {
  if (const std::string* v = find(casefold(key))) return *v;
  throw LookupError(key);
}

void AttrDict::set(const std::string& key, const std::string& value) {
  std::string folded = casefold(key);
  for (auto& [k, v] : entries_)
    if (k == folded) {
      v = value;
      return;
    }
  entries_.emplace_back(std::move(folded), value);
}

std::optional<std::string> AttrDict::field(const std::string& name) const {
  if (const std::string* v = find(casefold(name))) return *v;
  return std::nullopt;
}

bool AttrDict::contains(const std::string& key) const { return find(key) != nullptr; }

bool AttrDict::remove(const std::string& key) {
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const Entry& e) { return e.first == key; });
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

std::vector<std::string> AttrDict::keys() const {
  std::vector<std::string> result;
  for (const auto& e : entries_) result.push_back(e.first);
  return result;
}

}  // namespace corekit
