/*
 * Builds a picture's file name from a broken-down time, and reads a folder setting by cutting
 * matched text off the front of its line, giving nothing at the first mismatch.
 */
#include "platform/files/picturefile.h"

#include "platform/os/digits.h"

namespace mvk {

std::string PictureName(const std::tm& local, int count) {
  const auto two = [](int field) { return Digits(static_cast<uint32_t>(field), 2); };
  // tm_year counts from 1900 and tm_mon from 0, so 127 and 0 give "202701".
  return "morvikanta-" + Digits(static_cast<uint32_t>(local.tm_year + 1900), 4) + two(local.tm_mon + 1) +
         two(local.tm_mday) + "-" + two(local.tm_hour) + two(local.tm_min) + two(local.tm_sec) +
         (count > 1 ? "-" + std::to_string(count) : "") + ".png";
}

std::optional<std::string> PicturesFolderIn(std::string_view line, const std::string& home) {
  const auto skipSpaces = [&] {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  };
  skipSpaces();
  constexpr std::string_view kName = "XDG_PICTURES_DIR";
  if (!line.starts_with(kName)) return std::nullopt;
  line.remove_prefix(kName.size());
  skipSpaces();
  // A longer name such as XDG_PICTURES_DIRS stops here, at its S.
  if (!line.starts_with('=')) return std::nullopt;
  line.remove_prefix(1);
  skipSpaces();
  if (!line.starts_with('"')) return std::nullopt;
  line.remove_prefix(1);
  std::string folder;
  // $HOME must be the whole first component: "$HOMEWORK/x" falls to the branch below and is
  // refused.
  if (line.starts_with("$HOME") && (line.size() == 5 || line[5] == '/' || line[5] == '"')) {
    if (home.empty()) return std::nullopt;
    folder = home;
    line.remove_prefix(5);
  } else if (!line.starts_with('/')) {
    return std::nullopt;
  }
  // Up to the closing quote; a backslash takes the character after it.
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') return folder;
    // So \" adds a quote to the folder instead of ending it.
    if (line[i] == '\\' && i + 1 < line.size()) ++i;
    folder += line[i];
  }
  // Without a closing quote, the partly read folder is dropped.
  return std::nullopt;
}

}  // namespace mvk
