#include "record/record.h"

Record::Record(Dos& dos, const std::string& state_directory, int days)
    : files_(dos, state_directory), days_(days) {}

void Record::Start(SessionLog& log, const DosDateTime& now) {
  if (files_.Open(true) != RecordState::kUsable) {
    Stop(log, files_.Problem());
    return;
  }
  kept_ = true;
  writing_ = true;
  files_.Prune(now, days_);
  files_.KnowFiles();
}

bool Record::StartReading() {
  kept_ = files_.Open(false) == RecordState::kUsable;
  return kept_;
}

void Record::Add(SessionLog& log, std::initializer_list<std::string_view> names,
                 const RecordEntry& entry) {
  for (std::string_view name : names) {
    if (!kept_ || !writing_) return;
    if (!files_.Append(name, entry)) Stop(log, files_.FileOf(name) + " cannot be written");
  }
}

void Record::Stop(SessionLog& log, const std::string& problem) {
  kept_ = false;
  log.LogError("Record not kept: " + problem + ".");
}
