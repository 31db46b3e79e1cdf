#include "log/session_log.h"

#include "dos/dos_file.h"
#include "dos/paths.h"
#include "dos/text_file.h"
#include "version/build_info.h"

namespace {

constexpr char kLogName[] = "KORVEN.LOG";

std::string TwoDigits(int value) { return PadLeftZero(IntToText(value), 2); }

}  // namespace

LogStatus SessionLog::Open() {
  // A log directory that does not exist gives an empty short path, and the
  // log then lands in the current directory. The path is not cut to 255
  // characters: cut, it would name some other file. A lookup the host
  // refuses tells nothing of the directory: the log is opened there as the
  // directory is written, never in the current directory instead.
  std::string directory;
  const DosStatus found = dos_.LongGetShortPath(log_directory_, directory);
  if (found != kDosOk && found != kDosFileNotFound && found != kDosPathNotFound)
    directory = log_directory_;
  path_ = directory + kLogName;
  // Every line goes to the end of the file, so lines of another run at the
  // same time, or a log rotated by truncating it in place, are never
  // written over. An existing log that cannot be opened takes no lines.
  const bool existed = FileExists(dos_, path_);
  if (file_.OpenOrCreateForAppend(path_) != kDosOk && !existed) {
    dos_.WriteConsoleLine("Cannot create LOG file !");
    return LogStatus::kCannotBeCreated;
  }
  is_open_ = true;
  return LogStatus::kOk;
}

LogStatus SessionLog::Close() {
  if (!is_open_) {
    dos_.WriteConsoleLine("Program error > LOG file operations !");
    return LogStatus::kNotOpen;
  }
  Flush();
  file_.Close();
  is_open_ = false;
  return LogStatus::kOk;
}

void SessionLog::WriteDatedLine(const char* ending) {
  DosDateTime now = dos_.Now();
  LogLine(TwoDigits(now.day) + "/" + TwoDigits(now.month) + "/" + IntToText(now.year) + " " +
          TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second) +
          " Korven v" + kKorvenVersion + ending);
}

void SessionLog::LogSessionStarted() {
  LogLine("---");
  WriteDatedLine(" session started.");
}

void SessionLog::LogSessionTerminated() { WriteDatedLine(" session terminated."); }

void SessionLog::LogError(const std::string& message) { LogLine("!!! Error - " + message); }

void SessionLog::LogLine(const std::string& message) {
  // Write failures (a full disk) are not reported: the log is the only
  // place they could go.
  if (copy_ != nullptr) {
    *copy_ += Cut(message);
    *copy_ += '\n';
  }
  if (!file_.IsOpen()) return;
  if (!gathering_) {
    TextWriter(file_).WriteLine(Cut(message));
    return;
  }
  gathered_ += Cut(message);
  gathered_ += "\r\n";
}

void SessionLog::GatherLines(bool gather) {
  if (!gather) Flush();
  gathering_ = gather;
}

void SessionLog::Flush() {
  if (gathered_.empty()) return;
  // One write, at the end of the file: another run's lines never land
  // inside these.
  if (file_.IsOpen()) WriteAll(file_, gathered_.data(), gathered_.size());
  gathered_.clear();
}
