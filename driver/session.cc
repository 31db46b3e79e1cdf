#include "driver/session.h"

#include "driver/root_guard.h"

bool OpenSession(SessionLog& log) {
  if (log.Open() != LogStatus::kOk) return false;
  log.LogSessionStarted();
  return true;
}

RunOutcome OpenSessionWithSettings(Dos& dos, SessionLog& log, const std::string& control_file,
                                   Settings& settings) {
  // The control file is closed before the run goes on.
  SettingsReader reader(dos, control_file);
  // A log in some other directory would never be found: the operator is
  // told where the mistake stands instead.
  if (!reader.LogDirectoryProblem().empty()) {
    dos.WriteErrorLine("korven: " + reader.LogDirectoryProblem());
    return RunOutcome::kLogCannotBeCreated;
  }
  if (reader.LogDirectory()) log.SetLogDirectory(*reader.LogDirectory());
  const std::string refusal = RootRefusal(dos, log.LogDirectory(), reader.NodeDirectories());
  if (!refusal.empty()) {
    dos.WriteErrorLine(refusal);
    return RunOutcome::kRefusedAsRoot;
  }
  if (!OpenSession(log)) return RunOutcome::kLogCannotBeCreated;
  return reader.Read(log, settings) == SettingsStatus::kOk ? RunOutcome::kDone
                                                           : RunOutcome::kControlFileUnusable;
}

int EndSession(SessionLog& log, RunOutcome outcome) {
  log.LogSessionTerminated();
  if (log.Close() != LogStatus::kOk) return ExitCodeFor(RunOutcome::kLogNotOpen);
  return ExitCodeFor(outcome);
}
