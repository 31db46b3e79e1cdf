/*
 * Words a control file mistake in one place, so that callers who log their own error line first
 * can share the text.
 */
#include "config/control_file_mistake.h"

#include <cstdint>

#include "dos/text.h"

std::string MistakeLine(const std::string& control_file, std::size_t line,
                        const std::string& what) {
  std::string where = ">>> " + control_file;
  // ControlFile counts lines from 1, so 0 is free to mean no line.
  if (line != 0) where += ", line " + IntToText(static_cast<std::int32_t>(line));
  return where + ": " + what;
}

void LogMistake(SessionLog& log, const std::string& error, const std::string& control_file,
                std::size_t line, const std::string& what) {
  log.LogError("CtlFile: " + error);
  log.LogLine(MistakeLine(control_file, line, what));
}
