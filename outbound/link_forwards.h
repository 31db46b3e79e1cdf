// What the outbound holds for a link, read without changing anything: the
// forwards still held back in our spool and those its flow file names.
#ifndef KORVEN_OUTBOUND_LINK_FORWARDS_H_
#define KORVEN_OUTBOUND_LINK_FORWARDS_H_

#include <string>
#include <vector>

#include "config/settings.h"
#include "dos/dos.h"

struct LinkForward {
  std::string file;    // the file's name
  std::string ticket;  // the ticket written for it, BBBBBBkk.TIC
  std::string state;   // "queued" (in the flow file) or "held" (waits for a run)
};

// The link's forwards: held ones first, in the spool's order, then the
// queued ones in the flow file's order. None on a node without an outbound.
std::vector<LinkForward> LinkForwards(Dos& dos, const HubSettings& hub, const Link& link);

struct ForwardState {
  // "held" (its marker waits in the spool), "queued" (the link's flow file
  // names its ticket), "taken" (the mailer sent it: the ticket is gone from
  // the spool and from the flow file); empty when the host does not tell.
  std::string state;
  std::string why;  // for a held one whose link is busy now: "busy"
};

// Where the forward whose ticket we wrote as ticket (BBBBBBkk.TIC) stands.
ForwardState StateOfForward(Dos& dos, const HubSettings& hub, const Link& link,
                            const std::string& ticket);

#endif  // KORVEN_OUTBOUND_LINK_FORWARDS_H_
