// The host keys' names.
#include "pc/host_keys.h"

#include <algorithm>
#include <cctype>

namespace qv::pc {

namespace {

// Looks host keys up both ways, code to name and name to code, by walking one table built from
// QV_HOST_KEYS, whose order decides between keys that share a name.
struct NamedKey {
  HostKey key;
  std::string_view name;
};

constexpr NamedKey kNamedKeys[] = {
#define QV_HOST_KEY_ENTRY(id, code, name) {HostKey::id, name},
    QV_HOST_KEYS(QV_HOST_KEY_ENTRY)
#undef QV_HOST_KEY_ENTRY
};

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values, which a plain char may hold, so each
           // character goes through unsigned char first.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string_view hostKeyName(HostKey key) {
  for (const NamedKey& k : kNamedKeys) {
    if (k.key == key) return k.name;
  }
  return {};
}

HostKey hostKeyNamed(std::string_view name) {
  if (name.empty()) return HostKey::None;
  // "return" matches Return (40) before the walk reaches Return2 (158).
  for (const NamedKey& k : kNamedKeys) {
    if (sameName(k.name, name)) return k.key;
  }
  return HostKey::None;
}

}  // namespace qv::pc
