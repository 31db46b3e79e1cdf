/*
 * Splits an announcement template into head, file and foot lines and recognises the fields in
 * them. ParseAnnounceTemplate moves through the three parts at the marker lines and hands the
 * other lines to CheckLine, which finds fields with ReadTemplateField and only records mistakes;
 * the lines are stored unchanged. A missing marker makes the parse fail, an unknown field does
 * not.
 */
#include "config/announce_template.h"

#include "dos/text_file.h"

namespace {

constexpr std::size_t kMaxWidth = 80;

// New names must consist of the letters a to z, since ReadTemplateField refuses others before the
// lists are consulted.
constexpr std::string_view kTotalFields[] = {"echo", "address", "date", "count", "bytes"};
constexpr std::string_view kFileFields[] = {"area", "name", "size", "origin", "desc"};

template <std::size_t N>
bool OneOf(std::string_view name, const std::string_view (&names)[N]) {
  for (std::string_view known : names)
    if (known == name) return true;
  return false;
}

void CheckLine(const std::string& line, std::size_t number, bool file_line,
               std::vector<TemplateMistake>& mistakes) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '{') continue;
    if (i + 1 < line.size() && line[i + 1] == '{') {
      ++i;
      continue;
    }
    TemplateField field;
    // Text that is no well-formed field, such as {Name} or {desc:100}, passes without a mistake.
    // The search goes on at the next character, so in "{a{name}" the field at index 2 is still
    // found.
    if (!ReadTemplateField(line, i, field)) continue;
    if (OneOf(field.name, kTotalFields) || (file_line && OneOf(field.name, kFileFields))) continue;
    const std::string where = OneOf(field.name, kFileFields) ? " outside the file lines" : "";
    mistakes.push_back(
        {number, "unknown field {" + field.name + "}" + where + ", written as it stands"});
  }
}

}  // namespace

// text[start] is taken to be the brace without a check. For "{area:16}" the closing brace is at 8,
// the width becomes 1 * 10 + 6 = 16 and the length 9. On false, field may already hold a new width
// and must not be used.
bool ReadTemplateField(std::string_view text, std::size_t start, TemplateField& field) {
  const std::size_t close = text.find('}', start);
  if (close == std::string_view::npos) return false;
  std::string_view inside = text.substr(start + 1, close - start - 1);
  const std::size_t colon = inside.find(':');
  field.width = 0;
  if (colon != std::string_view::npos) {
    const std::string_view digits = inside.substr(colon + 1);
    if (digits.empty() || digits.size() > 2) return false;
    for (char ch : digits) {
      if (ch < '0' || ch > '9') return false;
      field.width = field.width * 10 + static_cast<std::size_t>(ch - '0');
    }
    if (field.width > kMaxWidth) return false;
    inside = inside.substr(0, colon);
  }
  if (inside.empty()) return false;
  for (char ch : inside)
    if (ch < 'a' || ch > 'z') return false;
  field.name.assign(inside);
  field.length = close - start + 1;
  return true;
}

AnnounceTemplate DefaultAnnounceTemplate() {
  return {{"New files received by {address} on {date}:", ""},
          {"{area:16} {name}", "  Size {size} bytes, from {origin}", "  {desc}", ""},
          {"{count} files, {bytes} bytes."}};
}

bool ParseAnnounceTemplate(const std::string& text, AnnounceTemplate& result,
                           std::vector<TemplateMistake>& mistakes) {
  result = AnnounceTemplate{};
  LineRules rules;
  rules.lf_ends_line = true;
  rules.max_length = 0;
  const std::vector<std::string> lines = SplitTextLines(text, rules);
  enum class Part { kHead, kFile, kFoot } part = Part::kHead;
  std::size_t files_line = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    // Markers must match the whole line and come in order: a second {files}, or an {end} in the
    // head, goes to CheckLine as an unknown field and is kept as text.
    if (part == Part::kHead && line == "{files}") {
      part = Part::kFile;
      files_line = k + 1;
      continue;
    }
    if (part == Part::kFile && line == "{end}") {
      part = Part::kFoot;
      continue;
    }
    CheckLine(line, k + 1, part == Part::kFile, mistakes);
    (part == Part::kHead   ? result.head
     : part == Part::kFile ? result.file
                           : result.foot)
        .push_back(line);
  }
  if (part == Part::kHead) {
    mistakes.push_back({0, "no line {files} starts the lines written for each file"});
    return false;
  }
  if (part == Part::kFile) {
    mistakes.push_back({files_line, "no line {end} closes the lines written for each file"});
    return false;
  }
  return true;
}
