// What the tests that run the real program on a pseudo-terminal of their own
// share: reading what the terminal is sent.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace mvk::test {

// Reads what the pseudo-terminal's `master` is sent onto `out` until `text`
// stands in it at `from` or after; false once `limit` has passed, or the
// terminal is closed, without it.
inline bool ReadPtyUntil(int master, std::string& out, const std::string& text, size_t from,
                         std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (out.find(text, from) != std::string::npos) return true;
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buf[65536];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) return false;
    out.append(buf, static_cast<size_t>(n));
  }
  return false;
}

}  // namespace mvk::test
