#include "ticket/link_check.h"

#include <optional>
#include <string>

#include "config/ftn_address.h"
#include "config/links.h"

namespace {

// The address at the front of FROM: up to the first space or tab.
std::optional<FtnAddress> SenderAddress(const std::string& from) {
  return ParseFtnAddress(from.substr(0, from.find_first_of(" \t")));
}

void Refuse(RunContext& run, Ticket& ticket, const std::string& reason) {
  run.log.LogError(reason);
  ticket.ErrorFlag = true;
}

}  // namespace

void CheckLink(RunContext& run, Ticket& ticket) {
  const LinkList& links = run.settings.Links;
  if (!links.Active) {
    if (run.unprotected_inbound)
      Refuse(run, ticket, "TIC file in unprotected inbound, and no [Links] to trust it by !");
    return;
  }
  const std::optional<FtnAddress> sender = SenderAddress(ticket.From);
  const Link* link = sender ? FindLink(links, *sender) : nullptr;
  if (link == nullptr) {
    Refuse(run, ticket, "TIC file comes from unknown link \"" + ticket.From + "\" !");
    return;
  }
  const std::string address = FtnAddressText(link->Address);
  if (ticket.Pw.empty()) {
    Refuse(run, ticket, "No password in TIC file from link " + address + " !");
  } else if (!PasswordMatches(*link, ticket.Pw)) {
    Refuse(run, ticket, "Wrong password in TIC file from link " + address + " !");
  } else {
    ticket.LinkMayReplace = link->MayReplace;
  }
}
