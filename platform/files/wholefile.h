// Reading a whole file that the user names (a key script file, a recording),
// and writing all of a text to a file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/os/result.h"

namespace mvk {

// The whole of the file at `path`, at most `limit` bytes (`what` names the
// file in the one-line failure: "the key script file"). The file is read in pieces, so a FIFO or a
// pipe works as a file does; a FIFO opens once something writes to it. An
// ending signal stops the read, which then fails.
Result<std::string> ReadWholeFile(const std::string& path, const std::string& what, size_t limit);

// Writes all of `bytes` to `fd` at its offset (ENOSPC where the file takes
// no more).
Result<Done, SystemError> WriteAll(int fd, std::string_view bytes);

}  // namespace mvk
