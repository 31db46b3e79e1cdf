#include "store/host_refusal.h"

void LogHostRefusal(RunContext& run, const std::string& path, const std::string& reason) {
  run.log.LogLine(">>> " + path + ": " + reason + " - the ticket waits for the next run.");
}

void LogHostRefusal(RunContext& run, const std::string& path, DosStatus status) {
  LogHostRefusal(run, path, DosStatusReason(status));
}

StoreStatus WaitForNode(RunContext& run, const std::string& error_line, const std::string& path,
                        DosStatus status) {
  run.log.LogError(error_line);
  LogHostRefusal(run, path, status);
  return StoreStatus::kUnfinished;
}
