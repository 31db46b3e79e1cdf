// KORVEN.CTL as any bytes: the control-file reader and the settings built
// from it. A usable file gives directories that end with a separator.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "config/settings.h"
#include "driver/session.h"
#include "fuzz/fuzz_node.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteBytes(FuzzRoot() + "KORVEN.CTL", std::string(reinterpret_cast<const char*>(data), size));
  ConfinedDos dos;
  SessionLog log(dos);
  log.SetLogDirectory(FuzzRoot());
  auto settings = std::make_unique<Settings>();
  const RunOutcome outcome =
      OpenSessionWithSettings(dos, log, FuzzRoot() + "KORVEN.CTL", *settings);
  if (outcome == RunOutcome::kDone) {
    for (const std::string* path : {&settings->FilesPath, &settings->EchosPath})
      if (path->empty() || (path->back() != '/' && path->back() != '\\')) std::abort();
    for (const ProcessEntry& row : settings->Processes)
      if (row.Mask.size() > kMaxMaskLength) std::abort();
    log.Close();
  } else if (outcome != RunOutcome::kControlFileUnusable &&
             outcome != RunOutcome::kLogCannotBeCreated) {
    std::abort();
  }
  // The node holds no directory a LogPath could name but its own.
  std::filesystem::remove(FuzzRoot() + "KORVEN.LOG");
  return 0;
}
