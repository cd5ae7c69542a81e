#include "platform/frontends/window/remembered.h"

#include <charconv>

#include "platform/files/statefile.h"

namespace mvk {

namespace {

// Reads a whole number at `at`, and the one space after it.
std::optional<int> Number(std::string_view text, size_t& at) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
  if (error != std::errc() || end == text.data() + at || end == text.data() + text.size() || *end != ' ') {
    return std::nullopt;
  }
  at = static_cast<size_t>(end - text.data()) + 1;
  return value;
}

}  // namespace

bool Rememberable(int width, int height) {
  return width >= kRememberedMinWidth && height >= kRememberedMinHeight && width <= kRememberedMax &&
         height <= kRememberedMax;
}

std::string WindowStateFile() { return StateFile("window"); }

std::optional<WindowState> ParseWindowState(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  size_t at = 0;
  const auto width = Number(text, at);
  if (!width) return std::nullopt;
  const auto height = Number(text, at);
  if (!height || !Rememberable(*width, *height)) return std::nullopt;
  const std::string_view mode = text.substr(at);
  if (mode != "window" && mode != "full-screen") return std::nullopt;
  return WindowState{*width, *height, mode == "full-screen"};
}

std::string FormatWindowState(const WindowState& state) {
  return std::to_string(state.width) + " " + std::to_string(state.height) +
         (state.fullScreen ? " full-screen\n" : " window\n");
}

std::optional<WindowState> ReadWindowState(const std::string& path) {
  const auto text = ReadStateFile(path);
  return text ? ParseWindowState(*text) : std::nullopt;
}

bool WriteWindowState(const std::string& path, const WindowState& state) {
  return WriteStateFile(path, FormatWindowState(state));
}

}  // namespace mvk
