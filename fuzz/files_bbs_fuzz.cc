// The FILES.BBS update against the plain model of it, through a run that
// indexes the list and then appends to it. Input: the new file's name, a
// line feed, the name of a file it replaces, a line feed, then the list's
// bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/settings.h"
#include "fuzz/fuzz_node.h"
#include "store/area_paths.h"
#include "store/files_bbs.h"
#include "store/store_session.h"
#include "testing/list_model.h"

namespace {

// One ticket's update, held to the model; the list it leaves is returned.
std::string UpdateLikeTheModel(const StoreContext& store, const std::string& area,
                               const std::string& list, const ModelEntry& model,
                               const std::vector<std::string>& replaced) {
  StoreTarget target{"AREA", model.name, area, area, ""};
  const ListEntry entry{model.desc, model.ldesc};
  if (UpdateFilesBbs(store, target, entry, replaced) != StoreStatus::kDone) std::abort();
  const std::string now = ReadBytes(area + "/FILES.BBS");
  if (now != ModelListUpdate(list, model, replaced)) std::abort();
  return now;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t first = input.find('\n');
  if (first == std::string::npos) return 0;
  const std::size_t second = input.find('\n', first + 1);
  if (second == std::string::npos) return 0;
  const std::string name = input.substr(0, first);
  const std::string replaced_name = input.substr(first + 1, second - first - 1);
  // Stored files have plain names, never the area's own.
  if (!IsPlainName(name) || IsReservedFileName(name)) return 0;
  std::vector<std::string> replaced;
  if (IsPlainName(replaced_name)) replaced.push_back(replaced_name);
  const std::string list = input.substr(second + 1);
  const std::string area = FuzzRoot() + "AREA";
  std::filesystem::remove_all(area);
  std::filesystem::create_directories(area);
  WriteBytes(area + "/FILES.BBS", list);

  ConfinedDos dos;
  SessionLog log(dos);
  auto settings = std::make_unique<Settings>();
  StoreSession session;
  const StoreContext store{dos,
                           log,
                           settings->FilesPath,
                           settings->EchosPath,
                           settings->CreateEchoInfo,
                           &session.areas,
                           &session.journal};
  const std::string after =
      UpdateLikeTheModel(store, area, list, ModelEntry{name, "first", {"long"}}, replaced);
  // The second ticket meets the list through what the run knows of it.
  UpdateLikeTheModel(store, area, after, ModelEntry{"NEXT.ZIP", "", {}}, {});
  // Nothing but the list is left in the area.
  if (std::distance(std::filesystem::directory_iterator(area),
                    std::filesystem::directory_iterator()) != 1)
    std::abort();
  return 0;
}
