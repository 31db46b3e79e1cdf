// Test support for the driver's tests: Korven run in this process on the
// shared test node, as the program would run there.
#ifndef KORVEN_DRIVER_TESTING_RUN_H_
#define KORVEN_DRIVER_TESTING_RUN_H_

#include "dos/dos.h"
#include "driver/arguments.h"
#include "driver/exit_code.h"
#include "testing/test_node.h"

// Runs Korven as the program in node's root, over the real host or over a
// double wrapping it; the exit code. What it printed and wrote to standard
// error is added to node.console and node.errors.
int RunInProcess(TestNode& node, const Arguments& arguments = Arguments());
int RunInProcess(TestNode& node, Dos& host, const Arguments& arguments = Arguments());

// Every inbound's tickets handled under node.settings, on the test clock,
// as a run does once its session is open.
RunOutcome HandleInbounds(SessionNode& node);

#endif  // KORVEN_DRIVER_TESTING_RUN_H_
