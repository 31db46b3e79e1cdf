#include "driver/testing_run.h"

#include "driver/inbound_lock.h"
#include "driver/run.h"
#include "driver/start.h"
#include "testing/test_hosts.h"

int RunInProcess(TestNode& node, const Arguments& arguments) {
  HostDos real;
  return RunInProcess(node, real, arguments);
}

int RunInProcess(TestNode& node, Dos& host, const Arguments& arguments) {
  ProgramDos dos(host, node.root() + "korven");
  const int code = StartKorven(dos, arguments, node.system_directory());
  for (const std::string& line : dos.console) node.console += line + "\n";
  for (const std::string& line : dos.errors) node.errors += line + "\n";
  return code;
}

RunOutcome HandleInbounds(SessionNode& node) {
  FixedClockDos clock(node.host, kTestTime);
  InboundLock lock(clock);
  return HandleInbounds(clock, node.log, node.settings, lock);
}
