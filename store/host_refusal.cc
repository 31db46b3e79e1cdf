/*
 * Turns a host's refusal into log lines: the DosStatus and HostRefusal overloads both end in the
 * one that takes text, so the wording is the same, and WaitForNode logs the step's error first and
 * answers kUnfinished.
 */
#include "store/host_refusal.h"

void LogHostRefusal(SessionLog& log, const std::string& path, const std::string& reason) {
  log.LogLine(">>> " + path + ": " + reason + " - the ticket waits for the next run.");
}

void LogHostRefusal(SessionLog& log, const std::string& path, DosStatus status) {
  LogHostRefusal(log, path, DosStatusReason(status));
}

void LogHostRefusal(SessionLog& log, const HostRefusal& refusal) {
  LogHostRefusal(log, refusal.path, refusal.status);
}

StoreStatus WaitForNode(const StoreContext& store, const std::string& error_line,
                        const std::string& path, DosStatus status) {
  store.log.LogError(error_line);
  LogHostRefusal(store.log, path, status);
  return StoreStatus::kUnfinished;
}
