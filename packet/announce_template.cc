/*
 * Reads an operator's template into head, file lines and foot, reports fields it can't fill, and
 * renders the result. ReadField is the one place that decides what a field looks like; CheckLine
 * uses it while parsing and RenderLine while writing, so both agree on where fields start. An
 * unknown field is a mistake to report but doesn't stop the parse; a missing {files} or {end}
 * does. SplitAnnouncement measures with the same RenderLine that writes the text.
 */
#include "packet/announce_template.h"

#include <string_view>

#include "dos/text_file.h"

namespace {

// {name:80} is padded; {name:81} is no field at all and is copied as it stands, without a mistake.
constexpr std::size_t kMaxWidth = 80;

// Both lists of names must match the names FieldValue knows. A name here that it lacks would pass
// the check yet be printed as written; one it knows but these lack would be filled in yet
// reported.
constexpr std::string_view kTotalFields[] = {"echo", "address", "date", "count", "bytes"};
constexpr std::string_view kFileFields[] = {"area", "name", "size", "origin", "desc"};
// These are padded on the left, so that their last digits line up; other fields are padded on the
// right.
constexpr std::string_view kNumberFields[] = {"count", "bytes", "size"};

template <std::size_t N>
bool OneOf(std::string_view name, const std::string_view (&names)[N]) {
  for (std::string_view known : names)
    if (known == name) return true;
  return false;
}

// A field found at text[start] ("{"): its name and width, and the length of
// the whole field. False when no well-formed field starts there.
struct FieldAt {
  std::string name;
  std::size_t width = 0;
  // Counts both braces and the width: 9 for "{name:13}".
  std::size_t length = 0;
};

// For "{size:6}" gives the name size, width 6 and length 8. After false, field may be half filled
// and must not be used.
bool ReadField(std::string_view text, std::size_t start, FieldAt& field) {
  const std::size_t close = text.find('}', start);
  if (close == std::string_view::npos) return false;
  std::string_view inside = text.substr(start + 1, close - start - 1);
  const std::size_t colon = inside.find(':');
  field.width = 0;
  if (colon != std::string_view::npos) {
    const std::string_view digits = inside.substr(colon + 1);
    // Two digits at most, so the width can't overflow; "{name:}" is refused as well.
    if (digits.empty() || digits.size() > 2) return false;
    for (char ch : digits) {
      if (ch < '0' || ch > '9') return false;
      field.width = field.width * 10 + static_cast<std::size_t>(ch - '0');
    }
    if (field.width > kMaxWidth) return false;
    inside = inside.substr(0, colon);
  }
  if (inside.empty()) return false;
  // Only a to z make a name, so "{Name}" is plain text, and so is a span with another brace in it:
  // in "{a{name}" the first brace fails here and the callers then find {name} by themselves.
  for (char ch : inside)
    if (ch < 'a' || ch > 'z') return false;
  field.name.assign(inside);
  field.length = close - start + 1;
  return true;
}

void CheckLine(const std::string& line, std::size_t number, bool file_line,
               std::vector<TemplateMistake>& mistakes) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '{') continue;
    if (i + 1 < line.size() && line[i + 1] == '{') {
      // Skips the second brace, or "{{name}" would be checked as a field.
      ++i;
      continue;
    }
    FieldAt field;
    // No need to jump past a field that was read: it holds no further brace, so the scan finds
    // nothing in it twice.
    if (!ReadField(line, i, field)) continue;
    if (OneOf(field.name, kTotalFields) || (file_line && OneOf(field.name, kFileFields))) continue;
    // A file field gets this far only from the head or foot, since in the file lines the test
    // above lets it through.
    const std::string where = OneOf(field.name, kFileFields) ? " outside the file lines" : "";
    mistakes.push_back(
        {number, "unknown field {" + field.name + "}" + where + ", written as it stands"});
  }
}

// Width 0, which ReadField gives when there is no colon, adds nothing.
std::string Padded(const std::string& value, std::size_t width, bool number) {
  if (value.size() >= width) return value;
  const std::string pad(width - value.size(), ' ');
  return number ? pad + value : value + pad;
}

// The value of a known field; false for a field that has none here.
bool FieldValue(const std::string& name, const AnnounceTotals& totals, std::size_t count,
                std::int64_t bytes, const AnnouncedFile* file, std::string& value) {
  // A file without a description still has a value for {desc}, the empty string, so the field
  // vanishes instead of being printed as written.
  if (name == "echo")
    value = totals.echo;
  else if (name == "address")
    value = totals.address;
  else if (name == "date")
    value = totals.date;
  else if (name == "count")
    value = std::to_string(count);
  else if (name == "bytes")
    value = std::to_string(bytes);
  else if (file == nullptr)
    return false;
  else if (name == "area")
    value = file->area;
  else if (name == "name")
    value = file->name;
  else if (name == "size")
    value = std::to_string(file->size);
  else if (name == "origin")
    value = file->origin;
  else if (name == "desc")
    value = file->description.empty() ? "" : file->description[0];
  else
    return false;
  return true;
}

// One template line, with any further description lines after it.
void RenderLine(const std::string& line, const AnnounceTotals& totals, std::size_t count,
                std::int64_t bytes, const AnnouncedFile* file, std::vector<std::string>& out) {
  std::string text;
  std::size_t desc_column = std::string::npos;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '{') {
      text += line[i];
      continue;
    }
    if (i + 1 < line.size() && line[i + 1] == '{') {
      text += '{';
      ++i;
      continue;
    }
    FieldAt field;
    std::string value;
    // Also reached by a file field in the head or foot, where file is null. Only the brace is
    // written here; the following characters are copied by later turns of the loop.
    if (!ReadField(line, i, field) || !FieldValue(field.name, totals, count, bytes, file, value)) {
      text += line[i];
      continue;
    }
    // Taken before the value is added, so it is where the description begins. After "{area:16} "
    // it is 17, if the area is no longer than 16.
    if (field.name == "desc" && desc_column == std::string::npos) desc_column = text.size();
    text += Padded(value, field.width, OneOf(field.name, kNumberFields));
    i += field.length - 1;
  }
  out.push_back(text);
  // Without {desc} on this line the further description lines are left out, so a template line
  // that lacks it yields exactly one line.
  if (file == nullptr || desc_column == std::string::npos) return;
  for (std::size_t k = 1; k < file->description.size(); ++k)
    out.push_back(std::string(desc_column, ' ') + file->description[k]);
}

}  // namespace

// Built directly in the order head, file, foot, without the checks of ParseAnnounceTemplate, so a
// misspelt field here would go unreported. The empty line that ends the file part separates one
// file from the next.
AnnounceTemplate DefaultAnnounceTemplate() {
  return {{"New files received by {address} on {date}:", ""},
          {"{area:16} {name}", "  Size {size} bytes, from {origin}", "  {desc}", ""},
          {"{count} files, {bytes} bytes."}};
}

bool ParseAnnounceTemplate(const std::string& text, AnnounceTemplate& result,
                           std::vector<TemplateMistake>& mistakes) {
  // result starts afresh, while mistakes is added to and keeps what the caller had in it.
  result = AnnounceTemplate{};
  LineRules rules;
  rules.lf_ends_line = true;
  rules.max_length = 0;
  const std::vector<std::string> lines = SplitTextLines(text, rules);
  enum class Part { kHead, kFile, kFoot } part = Part::kHead;
  std::size_t files_line = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    // The whole line must match: " {files}" with a space in front is ordinary text. So is a second
    // "{files}" further down, which CheckLine then reports as an unknown field.
    if (part == Part::kHead && line == "{files}") {
      part = Part::kFile;
      // Kept so that a missing {end} can be reported at the line that opened the part.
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

std::vector<std::string> RenderAnnouncement(const AnnounceTemplate& announce_template,
                                            const AnnounceTotals& totals,
                                            const std::vector<AnnouncedFile>& files) {
  std::int64_t bytes = 0;
  // The sum covers the files passed in, so a caller that renders one run gets that run's totals.
  for (const AnnouncedFile& file : files) bytes += file.size;
  std::vector<std::string> out;
  for (const std::string& line : announce_template.head)
    RenderLine(line, totals, files.size(), bytes, nullptr, out);
  for (const AnnouncedFile& file : files)
    for (const std::string& line : announce_template.file)
      RenderLine(line, totals, files.size(), bytes, &file, out);
  for (const std::string& line : announce_template.foot)
    RenderLine(line, totals, files.size(), bytes, nullptr, out);
  return out;
}

// Greedy and in order: a file is not moved back into an earlier run that has room. The head and
// foot are not measured, so max_bytes must leave space for them.
std::vector<std::vector<AnnouncedFile>> SplitAnnouncement(const AnnounceTemplate& announce_template,
                                                          const AnnounceTotals& totals,
                                                          const std::vector<AnnouncedFile>& files,
                                                          std::size_t max_bytes) {
  std::vector<std::vector<AnnouncedFile>> runs;
  std::size_t run_bytes = 0;
  for (const AnnouncedFile& file : files) {
    std::vector<std::string> lines;
    for (const std::string& line : announce_template.file)
      RenderLine(line, totals, 0, 0, &file, lines);
    std::size_t bytes = 0;
    for (const std::string& line : lines) bytes += line.size() + 1;
    if (runs.empty() || (!runs.back().empty() && run_bytes + bytes > max_bytes)) {
      runs.emplace_back();
      run_bytes = 0;
    }
    runs.back().push_back(file);
    run_bytes += bytes;
  }
  return runs;
}
