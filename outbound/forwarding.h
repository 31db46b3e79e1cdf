// Passing stored files on to the links of their area through the mailer's
// outbound, crash-safe: each file's forwards are made in a batch directory
// of ours below the outbound, and a forward a busy link could not take is
// queued by a later run, never lost and never queued twice.
//
// Below <Outbound>korven/ a batch BBBBBB/ (six base-36 digits, made with an
// exclusive make-directory) holds, per link kk: kk/FILE, the link's own
// copy (a hard link where it can be), and BBBBBBkk.TIC, its ticket; while
// the forward waits to enter the link's flow file, BBBBBBkk.PND. The
// copies and tickets reach stable storage before a flow line names them.
// A batch still holding BUILD is unfinished and goes at the next start; RECEIVED
// names the received ticket whose forwards the batch holds, until that
// ticket is gone. The mailer deletes each link's file and ticket once sent;
// empty directories go at the next start.
#ifndef KORVEN_OUTBOUND_FORWARDING_H_
#define KORVEN_OUTBOUND_FORWARDING_H_

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "config/run_context.h"
#include "store/store_status.h"
#include "ticket/ticket.h"

// What became of one link's forward of a file: state "made" (its copy and
// ticket wait in the spool, queued at the run's end) or "left-out" (why as
// LeftOutLink says).
struct ForwardNote {
  std::string link;
  std::string flavour;  // empty when left out
  std::string ticket;   // the ticket written for it; empty when left out
  std::string state;
  std::string why;
};

class ForwardingSession {
 public:
  // Clears unfinished batches and sent ones, learns which received tickets
  // have their forwards made, and queues every forward still waiting.
  void Start(RunContext& run);
  // Makes the forwards of ticket's file, found at source (the
  // stored copy, or the inbound file of a passthrough area), to every link
  // that gets it, to be queued by Finish. kDone also when a batch of this
  // ticket exists already;
  // kUnfinished, logged, when the host refused a step: nothing of the batch
  // is left, and the ticket waits.
  StoreStatus Forward(RunContext& run, const Ticket& ticket, const ConfiguredArea& area,
                      const std::string& source);
  // Queues what still waits, and lets go of the batches whose received
  // ticket is gone: a passthrough file leaves the inbound then.
  void Finish(RunContext& run);
  // The notes of the last Forward, once: the record keeps them.
  std::vector<ForwardNote> TakeNotes() { return std::move(notes_); }

 private:
  struct Received {
    std::string batch;  // the batch's directory
    std::string crc;
    std::string passthrough_file;  // the inbound file to erase; empty when stored
  };
  struct Pending {
    std::string marker;     // the .PND file
    std::string file;       // the link's copy
    std::string ticket;     // the ticket written
    std::string address;    // the link's, as the marker gives it
    std::string file_name;  // for the log
    // Made by this run: in no flow file yet.
    bool fresh = false;
  };

  bool Ready(RunContext& run);
  std::string NextBatchName();
  // Queues each forward of pending that its link's busy flag lets in,
  // keeping those it does not.
  void QueuePending(RunContext& run, std::vector<Pending>& pending);
  // True when the link's forwards are in its flow file; logged either way.
  bool QueueForLink(RunContext& run, const std::string& address,
                    const std::vector<const Pending*>& forwards);
  // Appends the forwards not queued yet to flow_file; the host's refusal,
  // logged, or 0.
  DosStatus AppendForwards(RunContext& run, const std::string& flow_file,
                           const std::vector<const Pending*>& forwards);

  // Writes flag into the journal of flags taken; false, logged, when the
  // host refused.
  bool JournalFlag(RunContext& run, const std::string& flag);

  bool started_ = false;
  // Why the spool could not be used, when it could not.
  std::string refused_;
  DosStatus refusal_ = kDosOk;
  // A flag of ours, or the journal line of one, may have stayed.
  bool flag_left_ = false;
  DosHandle journal_ = kNoHandle;  // open from the first flag to Finish
  bool usable_ = false;
  std::string spool_;         // native, ends with "/"
  std::string native_spool_;  // as the flow files name it
  std::uint64_t next_batch_ = 0;
  std::map<std::string, Received> received_;  // by received ticket's path
  std::vector<Pending> pending_;
  std::vector<ForwardNote> notes_;
};

#endif  // KORVEN_OUTBOUND_FORWARDING_H_
