// The lines Korven adds to a link's flow file: a file to send and the
// ticket that describes it, each deleted by the mailer once sent.
#ifndef KORVEN_OUTBOUND_FLOW_FILE_H_
#define KORVEN_OUTBOUND_FLOW_FILE_H_

#include <string>
#include <vector>

#include "dos/dos.h"

enum class FlowLookup {
  kNamed,     // a line names the file (with any of the marks "^", "#", "~" or none)
  kNotNamed,  // no line does, or there is no flow file
  kUnreadable,
};

// Whether the flow file at flow_file names file; status gets the host's
// refusal of an unreadable one.
FlowLookup FlowFileNames(Dos& dos, const std::string& flow_file, const std::string& file,
                         DosStatus* status = nullptr);

// Appends "^file" and then "^ticket", CR LF ended, to the flow file at
// path, made when missing, and forces them to disk. An existing last line
// without its end gets one first. The host's refusal, or 0; a write that
// fails part way is cut off again, so that the next try appends both anew.
DosStatus AppendToFlowFile(Dos& dos, const std::string& flow_file, const std::string& file,
                           const std::string& ticket);
// The same for several files, each followed by its ticket, in one write.
DosStatus AppendToFlowFile(Dos& dos, const std::string& flow_file,
                           const std::vector<std::string>& files,
                           const std::vector<std::string>& tickets);

#endif  // KORVEN_OUTBOUND_FLOW_FILE_H_
