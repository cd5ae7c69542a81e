// What SDL's libraries write on standard error while SDL's video starts,
// held back so that the program says it in its own words: libxcb writes an
// X server's reason for refusing the connection there, as the server sent
// it (escape sequences and line ends included), and libwayland its own
// complaints. The window puts the text, made safe to show, into its one
// line when the video does not start, and says each line so where it does.
#pragma once

#include <string>

namespace mvk {

class LibraryWords {
 public:
  // From now on, standard error goes to a file of this object's (where one
  // can be made; else it stays where it was).
  LibraryWords();
  ~LibraryWords();
  LibraryWords(const LibraryWords&) = delete;
  LibraryWords& operator=(const LibraryWords&) = delete;

  // Standard error back where it was, and what was written meanwhile.
  std::string Take();

 private:
  int held_ = -1;   // the file that took standard error's place
  int saved_ = -1;  // standard error as it was
};

}  // namespace mvk
