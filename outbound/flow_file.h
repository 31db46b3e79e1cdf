// The lines Korven adds to a link's flow file: a file to send and the
// ticket that describes it, each deleted by the mailer once sent.
#ifndef KORVEN_OUTBOUND_FLOW_FILE_H_
#define KORVEN_OUTBOUND_FLOW_FILE_H_

#include <string>

#include "dos/dos.h"

// True when the flow file at path has a line naming file (with any of the
// marks "^", "#", "~" or none); false when it has none or cannot be read.
bool FlowFileNames(Dos& dos, const std::string& flow_file, const std::string& file);

// Appends "^file" and then "^ticket", CR LF ended, to the flow file at
// path, made when missing, and forces them to disk. An existing last line
// without its end gets one first. The host's refusal, or 0; a write that
// fails part way is cut off again, so that the next try appends both anew.
DosStatus AppendToFlowFile(Dos& dos, const std::string& flow_file, const std::string& file,
                           const std::string& ticket);

#endif  // KORVEN_OUTBOUND_FLOW_FILE_H_
