// The session log KORVEN.LOG: Korven's only record of what a run did.
#ifndef KORVEN_LOG_SESSION_LOG_H_
#define KORVEN_LOG_SESSION_LOG_H_

#include <string>

#include "dos/dos.h"
#include "dos/dos_file.h"
#include "dos/text.h"

enum class LogStatus {
  kOk,
  kCannotBeCreated,  // "Cannot create LOG file !" went to the console
  kNotOpen,          // "Program error > LOG file operations !" went to the console
};

class SessionLog {
 public:
  explicit SessionLog(Dos& dos) : dos_(dos), file_(dos) {}

  // Directory of the log file, ending with a separator. Set by the driver to
  // the control file's directory, replaced by the control file's LogPath.
  void SetLogDirectory(const std::string& directory) { log_directory_ = directory; }
  const std::string& LogDirectory() const { return log_directory_; }

  // Opens KORVEN.LOG for appending, or creates it.
  LogStatus Open();
  // kNotOpen when the log was not open.
  LogStatus Close();
  bool IsOpen() const { return is_open_; }
  const std::string& Path() const { return path_; }

  void LogSessionStarted();
  void LogSessionTerminated();
  void LogError(const std::string& message);
  void LogLine(const std::string& message);

  // While gathering, lines wait in memory and go to the file together at
  // the next Flush, in one write: the driver gathers the lines of each
  // ticket, so a run killed mid-ticket loses at most those. Close writes
  // what waits.
  void GatherLines(bool gather);
  void Flush();
  // While copy is set, every line logged is also added to it, with a line
  // feed, whether or not the log is open.
  void CopyLinesTo(std::string* copy) { copy_ = copy; }

 private:
  void WriteDatedLine(const char* ending);

  Dos& dos_;
  DosFile file_;
  std::string log_directory_;
  std::string path_;
  bool is_open_ = false;
  bool gathering_ = false;
  std::string gathered_;
  std::string* copy_ = nullptr;
};

#endif  // KORVEN_LOG_SESSION_LOG_H_
