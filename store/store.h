// The fileecho store's one way in: a checked ticket's file goes into its
// area, made first when new, the files it replaces go, and the area's list
// names it. How the ticket is read and checked, the commands run for the
// stored file and the ticket's disposal are the ticket processor's.
#ifndef KORVEN_STORE_STORE_H_
#define KORVEN_STORE_STORE_H_

#include <string>

#include "store/files_bbs.h"
#include "store/store_context.h"
#include "store/store_status.h"

// One file to store, as its ticket gives it and its check found it.
//
// Precondition: area and file_name are plain names (IsPlainName), and
// replaces is empty or one: a value that could lead a path out of its
// directory never reaches the store. The store refuses any other, logged,
// without touching the tree.
struct StoreRequest {
  const std::string& area;
  const std::string& area_desc;  // for a new area's ECHOINFO.TXT
  const std::string& file_name;
  // The file's native path in the inbound when the check found it there;
  // empty to have the store look it up.
  const std::string& inbound_file;
  ListEntry entry;
  const std::string& replaces;  // the REPLACES mask; empty for none
  // The REPLACES may be followed: replaces are allowed on the node, or the
  // sending link may replace.
  bool may_replace = false;
  // The check read the inbound file whole as an ordinary file.
  bool read_as_regular = false;
  // A run that ended early stored the file already: only its listing and
  // what it replaces remain.
  bool already_stored = false;
  // The ticket gives a CRC, by which the next run knows the stored file: a
  // ticket whose file is stored but not yet listed may then wait.
  bool known_by_crc = false;
};

struct StoreResult {
  StoreStatus status = StoreStatus::kFailed;
  // On kDone, the stored file's native path (area directory, "/", the file
  // name as stored), for the steps that act on it afterwards.
  std::string path;
};

// Stores the request's file. kDone: the file is in its area under its
// ticket's spelling, listed, and what it replaces is gone. kFailed, logged:
// a fault of the ticket or of the area; nothing is left half done, and the
// inbound file stays unless it was stored. kUnfinished, logged: the host
// refused a step or the run stopped between two, and what is left is
// finished by the next run, so the ticket waits.
StoreResult StoreFile(const StoreContext& store, const StoreRequest& request);

#endif  // KORVEN_STORE_STORE_H_
