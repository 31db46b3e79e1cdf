// What the node's record keeps of one ticket: the lines the log gave it,
// copied as they are written, and the ticket's values, in one entry when
// its handling ends (stored, set aside, a duplicate) or when it waits.
// Also the duplicate check: a file this node already stored in the area,
// of the same name, size and CRC, within the record's days.
#ifndef KORVEN_RECORD_TICKET_STORY_H_
#define KORVEN_RECORD_TICKET_STORY_H_

#include <string>
#include <vector>

#include "config/run_context.h"
#include "dos/dos_file.h"
#include "record/record_entry.h"
#include "ticket/ticket.h"

class TicketStory {
 public:
  // Copies the log's lines while the run keeps a record; otherwise does
  // nothing at all.
  explicit TicketStory(RunContext& run);
  ~TicketStory();
  TicketStory(const TicketStory&) = delete;
  TicketStory& operator=(const TicketStory&) = delete;

  // The ticket waits for its file or for the node: an entry, unless the
  // ticket's last one said the same.
  void Waits(const Ticket& ticket);
  // The ticket is about to be erased or saved as NAME.TI!: its entry, with
  // the file's place (stored_path) and list entry when it was stored.
  void Ends(const Ticket& ticket, const std::string& stored_path = std::string());

  // True when the ticket's file is a duplicate: the first arrival's entry
  // is logged, with the ticket's own entry made, and the inbound file and
  // the ticket are erased (a refusal of the host is logged, and the ticket
  // is read again by the next run). False leaves everything as it was.
  bool RefusedDuplicate(Ticket& ticket, DosFile& ticket_file);
  // The entry of the first arrival of the ticket's file when it is a
  // duplicate, found as RefusedDuplicate finds it; null otherwise.
  const RecordEntry* DuplicateOf(const Ticket& ticket);
  // The line the log gives a duplicate; what: what befalls it ("file and
  // ticket removed").
  static std::string DuplicateLine(const Ticket& ticket, const RecordEntry& first,
                                   const std::string& what);

 private:
  // Starts line_ with the fields every ticket entry has.
  void Begin(const Ticket& ticket, const char* result);
  // The entries of the ticket's file name (its name when it has none),
  // read once per ticket.
  const std::vector<RecordEntry>& Earlier(const Ticket& ticket);
  const RecordEntry* LastOfTicket(const Ticket& ticket);
  const RecordEntry* FirstArrival(const Ticket& ticket, const std::string& size);
  // Finishes line_ and adds it to the record, with the ticket name's line
  // when the record does not know it yet.
  void Add(const Ticket& ticket);

  RunContext& run_;
  bool kept_;
  std::string lines_;
  bool read_ = false;
  std::vector<RecordEntry> earlier_;
  EntryLine line_;    // the entry being written
  std::string size_;  // of the inbound file, read before the store
};

#endif  // KORVEN_RECORD_TICKET_STORY_H_
