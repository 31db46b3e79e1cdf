// Korven: handles every ticket waiting in the node's inbound directory.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "driver/arguments.h"
#include "driver/exit_code.h"
#include "driver/start.h"
#include "version/build_info.h"

namespace {

// Memory that runs out after the start's check has nowhere to go but here:
// the run ends with the code for it rather than an abort. Whatever was done
// so far is safe, as after a kill.
template <typename Start>
int StartedWithinMemory(Start start) {
  try {
    return start();
  } catch (const std::bad_alloc&) {
    std::fputs("korven: not enough memory, the run ends here\n", stderr);
    return kExitNotEnoughMemory;
  }
}

}  // namespace

#ifdef _WIN32
#include "dos/cp866.h"
#include "dos/windows_dos.h"

// The wide command line, so that arguments reach Korven in its own code
// page whatever the system's ANSI code page is.
int wmain(int argc, wchar_t** argv) {
  return StartedWithinMemory([&] {
    WindowsDos dos;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) words.push_back(LossyCp866(argv[i]));
    return StartKorven(dos, ParseArguments(words), kSystemConfigDirectory);
  });
}
#else
#include "dos/posix_dos.h"

int main(int argc, char** argv) {
  return StartedWithinMemory([&] {
    PosixDosOptions options = PosixDosOptions::Everything();
    options.hand_off_watch_close = true;
    PosixDos dos(options);
    std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
    return StartKorven(dos, ParseArguments(words), kSystemConfigDirectory);
  });
}
#endif
