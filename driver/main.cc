// Korven: handles every ticket waiting in the node's inbound directory.
#include "dos/posix_dos.h"
#include "driver/run.h"

int main() {
  PosixDos dos;
  return RunKorven(dos);
}
