// The questions an operator asks of the node's record: "korven status",
// "korven explain NAME" and "korven pending LINK", each as text or, with
// --json, as one JSON object for scripts. They read the control file, the
// inbounds and the record, take no lock and change nothing, so they may
// run while a run is busy: the record's files are always whole.
#ifndef KORVEN_DRIVER_QUERIES_H_
#define KORVEN_DRIVER_QUERIES_H_

#include <string>

#include "dos/dos.h"

// Exit codes of the queries besides 0 and 3 (the control file cannot be
// used): nothing is recorded about the name or link asked for; the record
// cannot be read (StatePath unset or missing, garbage, a newer version's).
constexpr int kExitNothingRecorded = 1;
constexpr int kExitRecordUnreadable = 5;

// Every entry about NAME, a file's or a ticket's name, oldest first.
int ExplainName(Dos& dos, const std::string& control_file, const std::string& name, bool json);

// The waiting tickets of every inbound with what each waits for, and the
// set-aside tickets with why.
int ShowStatus(Dos& dos, const std::string& control_file, bool json);

// What is queued or held for LINK, a link of [Links].
int ShowPending(Dos& dos, const std::string& control_file, const std::string& link, bool json);

#endif  // KORVEN_DRIVER_QUERIES_H_
