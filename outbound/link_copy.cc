/*
 * Gives a link its file by a second name for source and, only when source and target lie on
 * different devices, by copying the data; it also writes new text files. Targets are made as new
 * names and, once made, erased again when a later step fails. A refused creation is returned at
 * once, so whatever already stood at that name is left alone.
 */
#include "outbound/link_copy.h"

#include "dos/dos_file.h"
#include "store/file_copy.h"

namespace {

// Writes text through handle, a file just made at path, and closes it;
// the file goes again when anything failed.
DosStatus FillNewFile(Dos& dos, DosHandle handle, const std::string& path, const std::string& text,
                      bool commit) {
  std::size_t written = 0;
  DosStatus status = dos.WriteFile(handle, text.data(), text.size(), written);
  // DOS reports a full disk as a short write without an error, so the count has to be compared.
  if (status == kDosOk && written != text.size()) status = kDosDiskFull;
  if (status == kDosOk && commit) status = dos.CommitFile(handle);
  // The handle is closed after a failure too, and before the erase; the first failure is the one
  // returned.
  const DosStatus closed = dos.CloseFile(handle);
  if (status == kDosOk) status = closed;
  if (status != kDosOk) dos.EraseFile(path);
  return status;
}

}  // namespace

DosStatus MakeLinkCopy(Dos& dos, const std::string& source, const std::string& target) {
  const DosStatus linked = dos.LinkFile(source, target);
  if (linked != kDosNotSameDevice) return linked;
  return CopyToNewFile(dos, source, target);
}

DosStatus MakeLinkCopyAsSpelled(Dos& dos, const std::string& source, const std::string& target) {
  const DosStatus linked = dos.LinkFileAsSpelled(source, target);
  if (linked != kDosNotSameDevice) return linked;
  return CopyToNewFile(dos, source, target);
}

DosStatus CopyToNewFile(Dos& dos, const std::string& source, const std::string& target) {
  DosFile from(dos);
  // Opened before target is made, so a source that cannot be opened leaves no empty target.
  DosStatus status = from.OpenRegular(source, OpenMode::kRead);
  if (status != kDosOk) return status;
  DosFile to(dos);
  status = to.CreateNew(target);
  if (status != kDosOk) return status;
  const CopyBuffer buffer(dos);
  if (!buffer.ok()) status = kDosNotEnoughMemory;
  if (status == kDosOk && CopyFileData(from, to, buffer, &status) == CopyResult::kDone)
    return kDosOk;
  to.Close();
  dos.EraseFile(target);
  // When the copy did not reach kDone but status is still kDosOk, target is erased already, so the
  // caller must not be told of success.
  return status == kDosOk ? kDosGeneralFailure : status;
}

DosStatus WriteNewFile(Dos& dos, const std::string& path, const std::string& text, bool commit) {
  DosHandle handle = kNoHandle;
  const DosStatus status = dos.CreateNewFile(path, handle);
  if (status != kDosOk) return status;
  return FillNewFile(dos, handle, path, text, commit);
}

DosStatus WriteNewFileAsSpelled(Dos& dos, const std::string& path, const std::string& text,
                                bool commit) {
  DosHandle handle = kNoHandle;
  const DosStatus status = dos.CreateNewFileAsSpelled(path, handle);
  if (status != kDosOk) return status;
  return FillNewFile(dos, handle, path, text, commit);
}
