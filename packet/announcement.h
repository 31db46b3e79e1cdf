// Announcements of new files: each file stored in an announced fileecho is
// queued beside the areas as it is stored, and at the end of the run the
// queue becomes one packet, one message per echomail area, in the tosser's
// directory. A queue that cannot reach the tosser waits for the next run.
#ifndef KORVEN_PACKET_ANNOUNCEMENT_H_
#define KORVEN_PACKET_ANNOUNCEMENT_H_

#include <string>

#include "config/run_context.h"
#include "config/settings.h"
#include "store/files_bbs.h"
#include "store/store_status.h"
#include "ticket/ticket.h"

// The queue of files still to be announced.
std::string AnnounceQueuePath(const Settings& settings);

// Queues the file the ticket stored at stored_path (native) when its area
// is announced, described as its list entry describes it (the ticket's
// text, or its FILE_ID.DIZ).
// kDone, also when nothing is announced; kUnfinished, logged, when the queue
// cannot be written and the ticket can wait for the next run to queue it
// again (it has a CRC to know its stored file by).
StoreStatus AnnounceLater(RunContext& run, const Ticket& ticket, const std::string& stored_path,
                          const ListEntry& entry);

// Writes the queued files' announcements into one packet in PacketPath and
// empties the queue; finishes first a packet an earlier run wrote but did
// not hand over. Anything that fails is logged in one line and leaves the
// queue for the next run.
void SendAnnouncements(Dos& dos, SessionLog& log, const Settings& settings);

#endif  // KORVEN_PACKET_ANNOUNCEMENT_H_
