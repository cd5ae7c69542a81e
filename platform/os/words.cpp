#include "platform/os/words.h"

#include <vector>

namespace mvk {

std::string FillIn(std::string_view pattern, std::initializer_list<std::string_view> values) {
  const std::vector<std::string_view> given(values);
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const std::string_view rest = pattern.substr(i + 1);
    if (pattern[i] != '%') {
      out += pattern[i];
    } else if (rest.starts_with('%')) {
      out += '%';
      ++i;
    } else if (rest.starts_with('s')) {
      if (next < given.size()) out += given[next];
      ++next;
      ++i;
    } else if (rest.size() >= 3 && rest[0] >= '1' && rest[0] <= '9' && rest.substr(1, 2) == "$s") {
      // "%N$s": a pattern has fewer than ten values.
      const auto n = static_cast<size_t>(rest[0] - '1');
      if (n < given.size()) out += given[n];
      i += 3;
    } else {
      out += '%';
    }
  }
  return out;
}

}  // namespace mvk
