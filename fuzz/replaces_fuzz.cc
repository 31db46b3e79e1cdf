// A whole ticket with REPLACES through the store, into an area whose list
// is any bytes or missing, with an inbound file that may be unreadable and
// an older copy of its name that may be read-only. Input: the REPLACES
// mask, a line feed, a byte of switches, then the list's bytes. Whatever
// happens, no entry outlives its file, no stored file is lost, the area's
// own files stay, and a finished ticket's file is in its area and listed.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "config/run_context.h"
#include "crc/crc32.h"
#include "dos/text.h"
#include "driver/process_ticket.h"
#include "fuzz/fuzz_node.h"
#include "store/list_scan.h"
#include "store/store_session.h"
#include "ticket/store_context_of.h"

namespace {

namespace fs = std::filesystem;

constexpr char kFileBytes[] = "the new file's bytes";
const char* const kAreaFiles[] = {"O1.ZIP", "o2.zip", "KEEP.ARJ", "ECHOINFO.TXT"};

std::string Crc(const std::string& bytes) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", ~Crc32Block(0xFFFFFFFFu, bytes.data(), bytes.size()));
  return text;
}

// UpperCp866 of every entry's name in the list's text.
std::set<std::string> ListedNames(const std::string& text) {
  std::set<std::string> names;
  ListLineSplitter splitter([&names](std::string_view line) {
    const std::string_view word = FirstWord(line);
    if (!word.empty()) names.insert(UpperCp866(word));
    return true;
  });
  splitter.Take(text);
  splitter.Finish();
  return names;
}

bool Exists(const std::string& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

void MakeReadOnly(const std::string& path) { ::chmod(path.c_str(), 0444); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\n');
  if (split == std::string::npos || split + 1 >= input.size()) return 0;
  const std::string mask = input.substr(0, split);
  const unsigned switches = static_cast<unsigned char>(input[split + 1]);
  const std::string list = input.substr(split + 2);
  const bool has_list = (switches & 1) == 0;
  const bool older_copy = (switches & 2) != 0;
  const bool older_copy_read_only = (switches & 4) != 0;
  const bool inbound_read_only = (switches & 8) != 0;
  const bool has_desc = (switches & 16) == 0;

  const std::string in = FuzzRoot() + "in/";
  const std::string area = FuzzRoot() + "files/AREA/";
  fs::remove_all(FuzzRoot() + "in");
  fs::remove_all(FuzzRoot() + "files");
  fs::create_directories(in);
  fs::create_directories(area);
  for (const char* name : kAreaFiles) WriteBytes(area + name, "old");
  if (has_list) WriteBytes(area + "FILES.BBS", list);
  if (older_copy) WriteBytes(area + "ARC.ZIP", "older copy");
  if (older_copy_read_only) MakeReadOnly(area + "ARC.ZIP");
  WriteBytes(in + "ARC.ZIP", kFileBytes);
  if (inbound_read_only) MakeReadOnly(in + "ARC.ZIP");
  std::string ticket = "Area AREA\r\nOrigin 2:5020/1\r\nFrom 2:5020/10\r\nFile ARC.ZIP\r\n";
  if (has_desc) ticket += "Desc the new file\r\n";
  ticket += "Ldesc more\r\nReplaces " + mask + "\r\nCrc " + Crc(kFileBytes) + "\r\n";
  WriteBytes(in + "T.TIC", ticket);

  {
    ConfinedDos dos;
    SessionLog log(dos);
    auto settings = std::make_unique<Settings>();
    settings->FilesPath = in;
    settings->EchosPath = FuzzRoot() + "files/";
    settings->ReplacesAllowed = true;
    StoreSession session;
    RunContext run{dos, log, *settings};
    run.store = &session;
    ProcessTicket(run, in + "T.TIC");
    session.journal.Finish(StoreContextOf(run));
    dos.WaitForClosedFiles();
  }

  const std::string list_now = Exists(area + "FILES.BBS") ? ReadBytes(area + "FILES.BBS") : "";
  const std::set<std::string> listed = ListedNames(list_now);
  // The list, its backup name and the descriptor are the operator's.
  if (has_list != Exists(area + "FILES.BBS") && has_list) std::abort();
  if (!Exists(area + "ECHOINFO.TXT")) std::abort();
  // A replaced file that went took its entry with it.
  for (const char* name : kAreaFiles)
    if (!Exists(area + name) && listed.count(UpperCp866(name)) != 0) std::abort();
  // The new file is in the area or still in the inbound.
  const bool stored = Exists(area + "ARC.ZIP") && ReadBytes(area + "ARC.ZIP") == kFileBytes;
  if (!stored && !(Exists(in + "ARC.ZIP") && ReadBytes(in + "ARC.ZIP") == kFileBytes)) std::abort();
  // A finished ticket's file is stored and listed; nothing else was
  // replaced while the new file is not.
  const bool finished = !Exists(in + "T.TIC") && !Exists(in + "T.TI!");
  if (finished && (!stored || listed.count("ARC.ZIP") == 0)) std::abort();
  if (!stored)
    for (const char* name : kAreaFiles)
      if (!Exists(area + name)) std::abort();
  // No temporary file is left behind.
  for (const auto& entry : fs::directory_iterator(area))
    if (entry.path().filename().string().starts_with(".korven-tmp.")) std::abort();
  return 0;
}
