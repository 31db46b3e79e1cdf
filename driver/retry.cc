#include "driver/retry.h"

#include <cstddef>

#include "dos/dos_file.h"
#include "dos/text.h"

namespace {

// NAME.TI!, NAME.TIC and NAME all name the saved ticket NAME.TI!.
bool Names(const std::string& word, const std::string& saved_name) {
  const std::string wanted = UpperCp866(word.substr(SplitPath(word).directory.size()));
  const std::string saved = UpperCp866(saved_name);
  const std::string stem = saved.substr(0, saved.size() - 4);
  return wanted == saved || wanted == stem || wanted == stem + ".TIC";
}

// The ticket's modification time is when its wait for its file began:
// writing its first byte over itself starts the wait again. A ticket that
// cannot be written keeps its time.
void RestartWait(Dos& dos, const std::string& path) {
  DosFile file(dos);
  if (file.Open(path, OpenMode::kReadWrite) != kDosOk) return;
  char first = 0;
  std::size_t count = 0;
  if (dos.ReadFile(file.handle(), &first, 1, count) != kDosOk || count != 1) return;
  if (dos.SeekFile(file.handle(), 0) == kDosOk) dos.WriteFile(file.handle(), &first, 1, count);
}

void RetryIn(Dos& dos, SessionLog& log, const std::string& inbound,
             const std::vector<std::string>& names, std::vector<bool>& used) {
  std::vector<std::string> saved;
  LongFindData find;
  if (dos.LongFindFirst(inbound + "*.TI!", FindScope::kEveryEntry, find) == kDosOk) {
    do {
      if (find.FileSize >= 0) saved.push_back(find.LongName);
    } while (dos.LongFindNext(find) == kDosOk);
  }
  dos.LongFindClose(find);
  for (const std::string& name : saved) {
    bool wanted = names.empty();
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (!Names(names[i], name)) continue;
      wanted = true;
      used[i] = true;
    }
    if (!wanted) continue;
    const std::string waiting = name.substr(0, name.size() - 4) + ".TIC";
    RestartWait(dos, inbound + name);
    if (dos.Rename(inbound + name, inbound + waiting) == kDosOk)
      log.LogLine(">>> Set-aside ticket " + name + " waits again as " + waiting + ".");
    else
      log.LogError("Cannot rename " + name + " to " + waiting + " !");
  }
}

}  // namespace

void RetrySetAsideTickets(Dos& dos, SessionLog& log, const Settings& settings,
                          const std::vector<std::string>& names) {
  std::vector<bool> used(names.size(), false);
  RetryIn(dos, log, settings.FilesPath, names, used);
  for (const std::string& inbound : settings.InsecurePaths) RetryIn(dos, log, inbound, names, used);
  for (std::size_t i = 0; i < names.size(); ++i)
    if (!used[i]) log.LogError("No set-aside ticket " + names[i] + " to retry !");
}
