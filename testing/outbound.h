// Test support for nodes that pass files on: the checks that a Binkley-style
// outbound holds, for every link, exactly the forwards it should, each a
// whole file and a whole ticket, queued in that order, and nothing else.
#ifndef KORVEN_TESTING_OUTBOUND_H_
#define KORVEN_TESTING_OUTBOUND_H_

#include <map>
#include <string>
#include <vector>

// A link as the outbound knows it.
struct OutboundLink {
  std::string address;   // zone:net/node of the outbound's own zone
  char flavour = 'f';    // the flow file's first letter of its extension
  std::string password;  // the Pw its tickets carry
};

// One file a link should have queued.
struct ExpectedForward {
  std::string link;  // the link's address
  std::string area;  // the ticket's Area, as written
  std::string file;  // the ticket's File, upper-cased
  std::string bytes;
};

// The hub the sweeps' nodes are: our address, the link that sends every
// ticket (2:5020/10, password SECRET) and two downlinks, one of them crash.
constexpr char kHubAddress[] = "2:5020/999";
const OutboundLink kHubSender{"2:5020/10", 'f', "SECRET"};
const std::vector<OutboundLink> kHubDownlinks = {{"2:5020/101", 'f', "DOWNPW1"},
                                                 {"2:5020/102", 'c', "DOWNPW2"}};

// The files our forwarding keeps in the outbound for good: the mark that
// tells our busy flags from the mailer's.
const std::vector<std::string> kKeptInOutbound = {"korven/BUSY.MRK"};

class TestNode;
// The node's outbound: root/outb/.
std::string HubOutbound(const TestNode& node);
// Writes KORVEN.CTL of node as that hub, with the outbound made, extra
// [Misc] and [Processes] lines, and areas as the [Areas] rows.
void WriteHubControlFile(const TestNode& node, const std::string& misc,
                         const std::string& processes, const std::vector<std::string>& areas);

// The flow file's name for a link of the outbound's zone ("139c0065.flo").
std::string FlowFileName(const OutboundLink& link);

// Problems with outbound, each in a few words: a .bsy left; a flow line
// naming a missing file; a ticket queued before its file, cut, or not
// describing the file queued before it, or for another link, or with
// another link's password; a file queued other than once for a link that
// should have it, or queued for one that should not; a file of the
// outbound that no flow line names, unless its path relative to outbound
// begins with one of kept. from is our address, which every ticket names.
std::vector<std::string> CheckOutbound(const std::string& outbound,
                                       const std::vector<OutboundLink>& links,
                                       const std::vector<ExpectedForward>& expected,
                                       const std::string& from,
                                       const std::vector<std::string>& kept = kKeptInOutbound);

// The values of the lines of a ticket whose keyword (its first word, in any
// letter case) is keyword, without the keyword and its space.
std::vector<std::string> TicketValues(const std::string& ticket, const std::string& keyword);

#endif  // KORVEN_TESTING_OUTBOUND_H_
