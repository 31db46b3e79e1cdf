/*
 * WriteFileList builds the whole list in memory, compares it with the list on disk and replaces
 * that only when they differ. FileListText picks the areas and joins their parts; AreaText makes
 * one part from the files really in the directory, and FILES.BBS only adds descriptions to them,
 * so an entry for a file that is gone prints nothing. Both sides of that lookup use names
 * upper-cased for code page 866.
 */
#include "bbs/file_list.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "bbs/area_listing.h"
#include "dos/dos_file.h"
#include "dos/text.h"
#include "dos/text_file.h"
#include "store/area_paths.h"
#include "store/list_scan.h"
#include "store/staged_file.h"
#include "ticket/store_context_of.h"

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kFileListTemporary[] = ".korven-tmp.filelist";
// The description starts in this column, under the name, size and date.
constexpr std::size_t kNameWidth = 12;
constexpr std::size_t kSizeWidth = 11;

// The whole of the file at path; false when it cannot be read.
bool ReadWhole(Dos& dos, const std::string& path, std::string& text) {
  // An empty file is taken without a read call to the host. A read that returns fewer bytes than
  // the size asked for still succeeds, with the text shortened to what came.
  DosFile file(dos);
  std::int64_t size = 0;
  if (file.OpenRegular(path, OpenMode::kRead) != kDosOk ||
      dos.FileSize(file.handle(), size) != kDosOk || size < 0)
    return false;
  text.assign(static_cast<std::size_t>(size), '\0');
  std::size_t got = 0;
  if (!text.empty() && dos.ReadFileAt(file.handle(), 0, text.data(), text.size(), got) != kDosOk)
    return false;
  text.resize(got);
  return true;
}

// There is at least one space after the text, even when it fills the width: a name of 11
// characters takes 12 columns and one of 12 takes 13.
std::string Padded(std::string text, std::size_t width) {
  text.resize(std::max(text.size() + 1, width), ' ');
  return text;
}

std::string FileLine(const AreaFile& file) {
  char size_and_date[48];
  std::snprintf(size_and_date, sizeof size_and_date, "%*lld %04d-%02d-%02d  ",
                static_cast<int>(kSizeWidth) - 1, static_cast<long long>(file.size),
                file.modified.year, file.modified.month, file.modified.day);
  return Padded(file.name, kNameWidth) + size_and_date;
}

// One area's part of the list: a heading, then a line per file.
std::string AreaText(RunContext& run, const std::string& area, const std::string& directory) {
  // Without a readable FILES.BBS the map stays empty and the files are listed bare. When a name is
  // entered twice, emplace keeps the first entry's lines.
  std::string list_text;
  std::map<std::string, std::vector<std::string>> descriptions;
  if (ReadWhole(run.dos, directory + "/FILES.BBS", list_text))
    for (ListedFile& listed : ReadListDescriptions(list_text))
      descriptions.emplace(listed.name, std::move(listed.lines));
  const std::vector<AreaFile> files = AreaFiles(run.dos, directory);
  std::int64_t bytes = 0;
  for (const AreaFile& file : files) bytes += file.size;
  std::string text = "Area " + area + ": " + IntToText(static_cast<std::int32_t>(files.size())) +
                     " files, " + std::to_string(bytes) + " bytes" + kLineEnd;
  // The rule is as long as the heading without its CR LF: 28 dashes under "Area GAMES: 1 files, 1
  // bytes".
  text += std::string(text.size() - 2, '-') + kLineEnd;
  // 12 + 11 + 12 = 35 spaces; the last 12 stand for the ten characters of the date and the two
  // spaces after it.
  const std::string indent(kNameWidth + kSizeWidth + 12, ' ');
  for (const AreaFile& file : files) {
    std::string line = FileLine(file);
    const auto found = descriptions.find(UpperCp866(file.name));
    if (found == descriptions.end() || found->second.empty()) {
      text += Trim(line) + kLineEnd;
      continue;
    }
    bool first = true;
    for (const std::string& description : found->second) {
      text += (first ? line : indent) + description + kLineEnd;
      first = false;
    }
  }
  return text + kLineEnd;
}

// A continuation line's text: without the spaces around it and the mark
// BBS lists put before it.
std::string ContinuationText(std::string_view line) {
  line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
  if (!line.empty() && (line.front() == '>' || line.front() == '|')) line.remove_prefix(1);
  if (line.find_first_not_of(' ') == std::string_view::npos) return "";
  return Trim(line);
}

}  // namespace

std::vector<ListedFile> ReadListDescriptions(const std::string& list_text) {
  std::vector<ListedFile> listed;
  // A line with a first word opens an entry; one without adds to the entry before it, and is
  // dropped when there is none yet.
  ListLineSplitter splitter([&](std::string_view line) {
    const std::string_view word = FirstWord(line);
    if (!word.empty()) {
      ListedFile file{UpperCp866(word), {}};
      // The length test matters for a bare name: with BARE.ZIP, substr(9) on 8 characters would
      // throw.
      const std::string desc = word.size() < line.size() ? Trim(line.substr(word.size() + 1)) : "";
      if (!desc.empty()) file.lines.push_back(desc);
      listed.push_back(std::move(file));
    } else if (!listed.empty()) {
      const std::string text = ContinuationText(line);
      if (!text.empty()) listed.back().lines.push_back(text);
    }
    return true;
  });
  splitter.Take(list_text);
  splitter.Finish();
  return listed;
}

std::string FileListText(RunContext& run, const std::vector<std::string>& areas) {
  const std::string& root = run.settings.EchosPath;
  const std::vector<std::string> present = AreaNames(run.dos, root);
  std::vector<std::string> chosen;
  if (areas.empty()) chosen = present;
  for (const std::string& wanted : areas) {
    // Matching ignores letter case and gives the directory's own spelling, so "games" and "GAMES"
    // choose one area once.
    const auto found = std::find_if(present.begin(), present.end(), [&](const std::string& name) {
      return UpperCp866(name) == UpperCp866(wanted);
    });
    if (found == present.end())
      run.log.LogError("No fileecho " + wanted + " to list.");
    else if (std::find(chosen.begin(), chosen.end(), *found) == chosen.end())
      chosen.push_back(*found);
  }
  std::string text;
  for (const std::string& area : chosen) {
    std::string directory;
    if (run.dos.LongGetShortPath(root + area, directory) != kDosOk) continue;
    text += AreaText(run, area, directory);
  }
  return text;
}

FileListOutcome WriteFileList(RunContext& run, const std::vector<std::string>& areas) {
  const std::string& list = run.settings.FileList;
  if (list.empty()) {
    run.log.LogError("No FileList in [Paths]: no file list written.");
    return FileListOutcome::kNotNamed;
  }
  const std::string text = FileListText(run, areas);
  std::string old_text;
  // A list that is missing or cannot be read counts as different and is written anew.
  if (ReadWhole(run.dos, list, old_text) && old_text == text) {
    run.log.LogLine(">>> File list " + list + " is up to date.");
    return FileListOutcome::kUnchanged;
  }
  const PathParts parts = SplitPath(list);
  std::string directory;
  DosStatus status =
      run.dos.LongGetShortPath(parts.directory.empty() ? "." : parts.directory, directory);
  // Follows the step under way, so that the log names the path that failed: the directory, then
  // the temporary file, then the list.
  std::string refused = parts.directory;
  if (status == kDosOk) {
    while (directory.size() > 1 && IsPathSeparator(directory.back())) directory.pop_back();
    const StoreContext store = StoreContextOf(run);
    StagedFile staged(store, directory, kFileListTemporary);
    refused = staged.path();
    // Each step runs only when the one before it succeeded, so Install never replaces the list
    // with a text that was not fully written and committed.
    status = staged.Create();
    if (status == kDosOk) status = WriteAll(staged.file(), text.data(), text.size());
    if (status == kDosOk) status = staged.Commit();
    if (status == kDosOk) {
      refused = list;
      status = staged.Install(list, InstallMode::kReplace);
    }
  }
  if (status != kDosOk) {
    run.log.LogError("Cannot write file list " + list + " !");
    run.log.LogLine(">>> " + refused + ": " + DosStatusReason(status) + ".");
    return FileListOutcome::kRefused;
  }
  run.log.LogLine(">>> File list " + list + " written.");
  return FileListOutcome::kWritten;
}
