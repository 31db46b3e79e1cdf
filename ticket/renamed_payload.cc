#include "ticket/renamed_payload.h"

#include <algorithm>
#include <unordered_set>

#include "dos/dos.h"
#include "dos/text.h"
#include "dos/wildcard.h"
#include "ticket/file_crc32.h"
#include "ticket/ticket_reader.h"

namespace {

bool IsTicketName(const std::string& name) {
  return WildcardMatches("*.TIC", name) || WildcardMatches("*.TI!", name);
}

}  // namespace

void RenamedPayloads::Load(RunContext& run) {
  loaded_ = true;
  const std::string& inbound = run.settings.FilesPath;
  std::vector<Candidate> files;
  std::vector<std::string> tickets;
  // Tickets of every kind, hidden ones too; the candidates with their sizes,
  // which only a search for ordinary files gives.
  LongFindData find;
  if (run.dos.LongFindFirst(inbound + "*.TI?", FindScope::kEveryEntry, find) == kDosOk) {
    do {
      if (IsTicketName(find.LongName)) tickets.push_back(find.LongName);
    } while (run.dos.LongFindNext(find) == kDosOk);
  }
  run.dos.LongFindClose(find);
  if (run.dos.LongFindFirst(inbound + "*", FindScope::kOrdinaryFiles, find) == kDosOk) {
    do {
      if (!IsTicketName(find.LongName) && find.FileSize >= 0)
        files.push_back(Candidate{find.LongName, find.FileSize});
    } while (run.dos.LongFindNext(find) == kDosOk);
  }
  run.dos.LongFindClose(find);
  if (files.empty()) return;

  // A file that a waiting or saved ticket names is that ticket's, whatever
  // its content.
  std::unordered_set<std::string> named;
  for (const std::string& ticket : tickets) {
    const std::string file = ReadTicketFileName(run.dos, inbound + ticket);
    if (!file.empty()) named.insert(file);
  }
  for (Candidate& file : files) {
    if (named.count(UpperCp866(file.name)) == 0) candidates_.push_back(std::move(file));
  }
}

std::string RenamedPayloads::Find(RunContext& run, std::int64_t size, std::uint32_t crc_register) {
  if (!loaded_) Load(run);
  for (Candidate& file : candidates_) {
    if (file.size != size) continue;
    if (!file.crc_known) {
      // A file that cannot be read whole is nobody's: its register would
      // read as an empty file's.
      DosStatus read = kDosOk;
      file.crc = FileCrc32(run.dos, run.settings.FilesPath + file.name, &read);
      file.crc_known = true;
      file.readable = read == kDosOk;
    }
    if (file.readable && file.crc == crc_register) return file.name;
  }
  return std::string();
}

void RenamedPayloads::Taken(const std::string& name) {
  candidates_.erase(std::remove_if(candidates_.begin(), candidates_.end(),
                                   [&](const Candidate& file) { return file.name == name; }),
                    candidates_.end());
}
