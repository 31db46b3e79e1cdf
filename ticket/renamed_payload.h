// Finding a ticket's file that the mailer stored under another name: a
// second file of a name already in the inbound gets a new one, and its
// ticket would otherwise wait for ever.
#ifndef KORVEN_TICKET_RENAMED_PAYLOAD_H_
#define KORVEN_TICKET_RENAMED_PAYLOAD_H_

#include <cstdint>
#include <string>
#include <vector>

#include "config/run_context.h"

class RenamedPayloads {
 public:
  // The inbound name of an ordinary file of size bytes whose CRC-32
  // register is crc_register, among the files that no ticket of the
  // inbound names; empty when there is none. The inbound is listed and its
  // tickets read at the first call of a run; each file's CRC is computed
  // at most once, and only for files of the wanted size.
  std::string Find(RunContext& run, std::int64_t size, std::uint32_t crc_register);
  // The file was renamed to the name its ticket gives: it is no candidate
  // any more.
  void Taken(const std::string& name);

 private:
  struct Candidate {
    std::string name;
    std::int64_t size = 0;
    bool crc_known = false;
    bool readable = false;  // read whole for its CRC
    std::uint32_t crc = 0;
  };
  void Load(RunContext& run);

  bool loaded_ = false;
  std::vector<Candidate> candidates_;
};

#endif  // KORVEN_TICKET_RENAMED_PAYLOAD_H_
