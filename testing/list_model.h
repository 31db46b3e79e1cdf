// A plain model of a FILES.BBS update, for the tests and the fuzz targets
// that hold the store's fast paths to it: the list is read whole into
// lines, the entries of the dropped names go with their continuation
// lines, and the new entry is written at the end, in the list's style.
#ifndef KORVEN_TESTING_LIST_MODEL_H_
#define KORVEN_TESTING_LIST_MODEL_H_

#include <algorithm>
#include <string>
#include <vector>

#include "dos/text.h"

struct ModelEntry {
  std::string name;
  std::string desc;
  std::vector<std::string> ldesc;
};

// The list after entry was listed in it, dropping the entries of its name
// and of every name in dropped.
inline std::string ModelListUpdate(const std::string& list, const ModelEntry& entry,
                                   const std::vector<std::string>& dropped = {}) {
  const std::string text = list.substr(0, list.find('\x1a'));
  const bool lf_only = text.find('\n') != std::string::npos && text.find('\r') == std::string::npos;
  const std::string line_end = lf_only ? "\n" : "\r\n";
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') {
      line += text[i];
      continue;
    }
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    lines.push_back(line);
    line.clear();
  }
  if (!line.empty()) lines.push_back(line);

  std::vector<std::string> names = {UpperCp866(entry.name)};
  for (const std::string& name : dropped) names.push_back(UpperCp866(name));
  std::string result;
  bool dropping = false;
  for (const std::string& l : lines) {
    const bool continuation = l.empty() || l[0] == ' ';
    if (!continuation) {
      const std::string word = UpperCp866(l.substr(0, l.find(' ')));
      dropping = std::find(names.begin(), names.end(), word) != names.end();
    }
    if (!dropping) result += l + line_end;
  }
  result += (entry.desc.empty() ? entry.name : Cut(entry.name + " " + entry.desc)) + line_end;
  for (const std::string& l : entry.ldesc)
    if (!l.empty()) result += " >" + l + line_end;
  return result;
}

#endif  // KORVEN_TESTING_LIST_MODEL_H_
