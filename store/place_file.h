// Moving a ticket's file from the inbound directory into its area. An older
// file of that name is replaced in one rename once the new one is complete,
// never erased first; a copy across file systems is made under a temporary
// name, forced to disk and renamed into place before the inbound file goes.
#ifndef KORVEN_STORE_PLACE_FILE_H_
#define KORVEN_STORE_PLACE_FILE_H_

#include "store/area_paths.h"
#include "store/store_context.h"
#include "store/store_status.h"

// Moves FilesPath + file name to the target's area. kFailed, logged, when
// nothing was moved for a fault of the ticket or of the area (the file is
// the inbound itself, a read-only older copy): the inbound file stays, an
// older copy too. kUnfinished, logged with the path and the host's reason,
// when the host refused a step (no room, no permission, a read-only file
// system) or the copy is in place but the inbound file could not be let
// go: the next run moves it again. The file is stored under the target's
// spelling: an older copy spelled otherwise (arc.zip for ARC.ZIP) stays
// beside it, where the host tells the two apart, for EraseOtherSpellings
// once the list names the new file. replaced, when given, tells whether
// an older file of the name was in the area.
StoreStatus PlaceFile(const StoreContext& store, const StoreTarget& target,
                      bool* replaced = nullptr);

// The move alone, into an area this run has found already: the no-replace
// rename, which looks at the area itself. True when the file is in the
// area; false, with nothing logged or changed, for whatever the rename
// refuses (no area there now, an older copy, another file system), which
// PlaceFile then meets in full.
bool MoveIntoFoundArea(const StoreContext& store, const StoreTarget& target);

#endif  // KORVEN_STORE_PLACE_FILE_H_
