// The FILES.BBS rewrite that drops one file's entry, against a model over
// a list of lines. Input: the name, a line feed, then the list's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/run_context.h"
#include "dos/text.h"
#include "fuzz/fuzz_node.h"
#include "store/files_bbs.h"

namespace {

// The list's lines: CR, CR LF and LF end one; Ctrl-Z ends the text.
std::vector<std::string> ModelLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (std::size_t i = 0; i < text.size() && text[i] != '\x1a'; ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(line);
      line.clear();
      open = false;
    } else {
      line += text[i];
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

// An entry is a line whose first word (up to a space) names the file, with
// the lines of no first word after it; the line after a dropped entry is
// kept whatever it names.
std::string ModelRewrite(const std::string& text, const std::string& name) {
  std::string result;
  bool dropping = false;
  for (const std::string& line : ModelLines(text)) {
    const std::size_t space = line.find(' ');
    const std::string word = space == std::string::npos ? "" : line.substr(0, space);
    if (dropping && word.empty()) continue;
    if (!dropping && UpperCp866(word) == UpperCp866(name)) {
      dropping = true;
      continue;
    }
    dropping = false;
    result += line + "\r\n";
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\n');
  if (split == std::string::npos) return 0;
  const std::string name = input.substr(0, split);
  // Entries are removed for stored files, whose names are never empty.
  if (name.empty()) return 0;
  const std::string list = input.substr(split + 1);
  const std::string area = FuzzRoot() + "AREA";
  std::filesystem::remove_all(area);
  std::filesystem::create_directories(area);
  WriteBytes(area + "/FILES.BBS", list);

  ConfinedDos dos;
  SessionLog log(dos);
  auto settings = std::make_unique<Settings>();
  RunContext run{dos, log, *settings};
  if (!RemoveListEntry(run, area, name)) std::abort();
  if (ReadBytes(area + "/FILES.BBS") != ModelRewrite(list, name)) std::abort();
  // Nothing but the list is left in the area.
  if (std::distance(std::filesystem::directory_iterator(area),
                    std::filesystem::directory_iterator()) != 1)
    std::abort();
  return 0;
}
