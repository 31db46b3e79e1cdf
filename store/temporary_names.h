// The names the store gives what it has not finished. Each begins with
// kTemporaryPrefix: a hidden name, so searches for replaced files never see
// it, and one no ticket may name.
#ifndef KORVEN_STORE_TEMPORARY_NAMES_H_
#define KORVEN_STORE_TEMPORARY_NAMES_H_

#include <array>
#include <cstddef>

constexpr char kTemporaryPrefix[] = ".korven-tmp.";

// kTemporaryPrefix followed by kind, zero-terminated.
template <std::size_t N>
constexpr std::array<char, sizeof kTemporaryPrefix + N - 1> TemporaryName(const char (&kind)[N]) {
  std::array<char, sizeof kTemporaryPrefix + N - 1> name{};
  for (std::size_t i = 0; i + 1 < sizeof kTemporaryPrefix; ++i) name[i] = kTemporaryPrefix[i];
  for (std::size_t i = 0; i < N; ++i) name[sizeof kTemporaryPrefix - 1 + i] = kind[i];
  return name;
}

inline constexpr auto kListTemporaryName = TemporaryName("list");
inline constexpr auto kCopyTemporaryName = TemporaryName("copy");
inline constexpr auto kAreaTemporaryName = TemporaryName("area");
inline constexpr auto kRunMarkName = TemporaryName("run");

// A list or a copy, in the directory of the file it becomes.
inline constexpr const char* kListTemporary = kListTemporaryName.data();
inline constexpr const char* kCopyTemporary = kCopyTemporaryName.data();
// A new area is made under this name in the fileecho root, with its
// descriptor in it, and renamed into place whole.
inline constexpr const char* kAreaTemporary = kAreaTemporaryName.data();
// Made in the fileecho root while a run may leave temporary files behind.
inline constexpr const char* kUnfinishedRunMark = kRunMarkName.data();

#endif  // KORVEN_STORE_TEMPORARY_NAMES_H_
