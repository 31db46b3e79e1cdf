// Korven: handles every ticket waiting in the node's inbound directory.
#include <string>
#include <vector>

#include "config/build_info.h"
#include "dos/posix_dos.h"
#include "driver/arguments.h"
#include "driver/start.h"

int main(int argc, char** argv) {
  PosixDos dos;
  std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  return StartKorven(dos, ParseArguments(words), kSystemConfigDirectory);
}
