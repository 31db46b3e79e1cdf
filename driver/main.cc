// Korven: handles every ticket waiting in the node's inbound directory.
#include <string>
#include <vector>

#include "config/build_info.h"
#include "driver/arguments.h"
#include "driver/start.h"

#ifdef _WIN32
#include "dos/cp866.h"
#include "dos/windows_dos.h"

// The wide command line, so that arguments reach Korven in its own code
// page whatever the system's ANSI code page is.
int wmain(int argc, wchar_t** argv) {
  WindowsDos dos;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.push_back(LossyCp866(argv[i]));
  return StartKorven(dos, ParseArguments(words), kSystemConfigDirectory);
}
#else
#include "dos/posix_dos.h"

int main(int argc, char** argv) {
  PosixDos dos(PosixDosOptions::Everything());
  std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  return StartKorven(dos, ParseArguments(words), kSystemConfigDirectory);
}
#endif
