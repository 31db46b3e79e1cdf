// Test support for the crash and overlap tests of a node that keeps its
// record: the record laid out afresh with the node, and the checks that
// it tells no step that did not happen, and the whole story of every
// ticket once a healthy run has followed.
#ifndef KORVEN_TESTING_CRASH_RECORD_H_
#define KORVEN_TESTING_CRASH_RECORD_H_

#include <string>
#include <vector>

#include "testing/crash_node.h"

// The node's control file with StatePath root/state/ added; call once.
void KeepRecord(CrashNode& node);
// An empty state directory, as the package leaves it: call after Reset.
void ResetRecord(const CrashNode& node);

// Problems with the record after a run was killed or stopped: an entry
// that says a file was stored where it is not.
std::vector<std::string> CheckRecordInterrupted(const CrashNode& node);
// Problems after a healthy run has followed as well: a ticket whose last
// entry does not say it was stored in its area, its commands run and the
// ticket erased; an entry of any other outcome; a temporary file or a
// journal left.
std::vector<std::string> CheckRecordFinished(const CrashNode& node);

#endif  // KORVEN_TESTING_CRASH_RECORD_H_
