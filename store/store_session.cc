#include "store/store_session.h"

#include "dos/dos_file.h"
#include "dos/paths.h"
#include "store/fileecho.h"
#include "store/staged_file.h"

namespace {

constexpr char kUnfinishedRunMark[] = ".korven-tmp.run";

std::string MarkPath(const RunContext& run) { return run.settings.EchosPath + kUnfinishedRunMark; }

void RemoveTemporaryFiles(RunContext& run, const std::string& directory) {
  for (const char* name : {kListTemporary, kCopyTemporary}) {
    const std::string path = directory + "/" + name;
    if (LongPathExists(run.dos, path)) run.dos.EraseFile(path);
  }
}

}  // namespace

void StoreSession::RemoveLeftovers(RunContext& run) {
  const std::string mark = MarkPath(run);
  if (!LongPathExists(run.dos, mark)) return;
  LongFindData find;
  DosStatus status =
      run.dos.LongFindFirst(run.settings.EchosPath + "*", FindScope::kVisibleEntries, find);
  while (status == kDosOk) {
    RemoveTemporaryFiles(run, run.settings.EchosPath + find.LongName);
    status = run.dos.LongFindNext(find);
  }
  run.dos.LongFindClose(find);
  RemoveStagedArea(run);
  // Only once every area is clean may the mark go.
  if (status == kDosNoMoreFiles || status == kDosPathNotFound) run.dos.EraseFile(mark);
}

const std::string& StoreSession::NativeInbound(RunContext& run) {
  if (!inbound_looked_up_) {
    native_inbound_ = ShortPathName(run.dos, run.settings.FilesPath);
    inbound_looked_up_ = true;
  }
  return native_inbound_;
}

void StoreSession::BeforeTemporaryFile(RunContext& run) {
  if (marked_) return;
  DosFile mark(run.dos);
  const DosStatus status = mark.CreateNew(MarkPath(run));
  marked_ = status == kDosOk || status == kDosFileExists;
}

void StoreSession::Finish(RunContext& run) {
  bool all_committed = true;
  for (const std::string& path : files_) {
    DosFile file(run.dos);
    if (file.OpenRegular(path, OpenMode::kRead) == kDosOk &&
        run.dos.CommitFile(file.handle()) == kDosOk)
      continue;
    run.log.LogError("Cannot commit " + path + " to disk !");
    all_committed = false;
  }
  for (const std::string& path : directories_) {
    if (run.dos.CommitDirectory(path) == kDosOk) continue;
    run.log.LogError("Cannot commit " + path + " to disk !");
    all_committed = false;
  }
  files_.clear();
  directories_.clear();
  if (marked_ && all_committed && run.dos.EraseFile(MarkPath(run)) == kDosOk) marked_ = false;
}

const std::string* StoreSession::FoundArea(const std::string& area) const {
  auto found = found_areas_.find(area);
  return found == found_areas_.end() ? nullptr : &found->second;
}

ListIndex* StoreSession::ListIndexOf(const std::string& path) {
  auto known = list_indexes_.find(path);
  return known == list_indexes_.end() ? nullptr : &known->second;
}

void NoteDirectoryChanged(RunContext& run, const std::string& path) {
  if (run.store != nullptr) run.store->DirectoryChanged(path);
}

void NoteFileChanged(RunContext& run, const std::string& path) {
  if (run.store != nullptr) run.store->FileChanged(path);
}
