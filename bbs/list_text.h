// The text of a stored file's list entry: the ticket's Desc and LDesc, or
// the FILE_ID.DIZ at the root of the file's ZIP archive where the area's
// FileIdDiz setting asks for it. An archive that cannot give one (damaged,
// encrypted, too large) costs one line, and the ticket's text is listed.
#ifndef KORVEN_BBS_LIST_TEXT_H_
#define KORVEN_BBS_LIST_TEXT_H_

#include <string>
#include <vector>

#include "config/run_context.h"
#include "store/files_bbs.h"
#include "ticket/ticket.h"

class ListText {
 public:
  // Looks at the ticket's file where it lies now (the inbound, or the
  // area for a file an earlier run stored) when the setting asks; reads
  // nothing otherwise. Only reads.
  ListText(RunContext& run, const Ticket& ticket);
  ListText(const ListText&) = delete;
  ListText& operator=(const ListText&) = delete;

  // The entry to list; it refers to this text and to the ticket.
  ListEntry Entry() const;
  bool FromDiz() const { return !diz_.empty(); }

 private:
  const Ticket& ticket_;
  std::vector<std::string> diz_;  // the DIZ's lines; empty: the ticket's text
};

// The DIZ lines of the file at path, for a list entry; empty, with one
// line logged when the archive refuses, for a file without any.
std::vector<std::string> ReadDizDescription(RunContext& run, const std::string& path,
                                            const std::string& file_name);

#endif  // KORVEN_BBS_LIST_TEXT_H_
