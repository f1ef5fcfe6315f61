// The versions the two programs show: the game's on its title screen and
// after --version, the editor's in its caption, its info box and after
// --version.
#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <string_view>

namespace qv::rules {

inline constexpr char kGameVersion[] = "V0.65a";
inline constexpr char kEditorVersion[] = "0.6a";

// The length of a NUL-terminated text held in a fixed array.
template <class T>
struct TextLength;
template <std::size_t N>
struct TextLength<char[N]> {
  static constexpr std::size_t value = N - 1;
};
template <std::size_t N>
struct TextLength<std::array<char, N>> {
  static constexpr std::size_t value = N - 1;
};

// The texts (literals or earlier joins) joined at compile time into one
// NUL-terminated text.
template <class... T>
constexpr auto joinTexts(const T&... texts) {
  std::array<char, (TextLength<T>::value + ...) + 1> out{};
  std::size_t at = 0;
  const auto put = [&](std::string_view t) {
    for (char c : t) out[at++] = c;
  };
  (put(std::string_view(std::data(texts), TextLength<T>::value)), ...);
  return out;
}

// "Quarvel 2002 - Editor 0.6a": the editor's name with its version.
inline constexpr auto kEditorTitle = joinTexts("Quarvel 2002 - Editor ", kEditorVersion);

}  // namespace qv::rules
