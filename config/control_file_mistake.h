// The line that tells the operator where in the control file a mistake
// stands, written after the line that says what went wrong.
#ifndef KORVEN_CONFIG_CONTROL_FILE_MISTAKE_H_
#define KORVEN_CONFIG_CONTROL_FILE_MISTAKE_H_

#include <cstddef>
#include <string>

#include "log/session_log.h"

// ">>> FILE, line N: WHAT", or ">>> FILE: WHAT" when line is 0 (a mistake
// of the whole file, such as a missing section).
std::string MistakeLine(const std::string& control_file, std::size_t line, const std::string& what);

// Logs the error "CtlFile: " + error, then its MistakeLine.
void LogMistake(SessionLog& log, const std::string& error, const std::string& control_file,
                std::size_t line, const std::string& what);

#endif  // KORVEN_CONFIG_CONTROL_FILE_MISTAKE_H_
