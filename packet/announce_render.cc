/*
 * Fills a template's lines with values and decides how many files go into one message.
 * RenderAnnouncement runs the head once, the file lines once per file and the foot once, all
 * through RenderLine, which looks up each field with FieldValue. SplitAnnouncement renders the
 * same file lines just to measure them, and hands back groups of files rather than text.
 */
#include "packet/announce_render.h"

#include <string_view>

namespace {

constexpr std::string_view kNumberFields[] = {"count", "bytes", "size"};

template <std::size_t N>
bool OneOf(std::string_view name, const std::string_view (&names)[N]) {
  for (std::string_view known : names)
    if (known == name) return true;
  return false;
}

// A value as wide as the field or wider comes out whole. With width 6 the number 99 gets four
// spaces before it; with width 13 the text DOOM.ZIP gets five after it.
std::string Padded(const std::string& value, std::size_t width, bool number) {
  if (value.size() >= width) return value;
  const std::string pad(width - value.size(), ' ');
  return number ? pad + value : value + pad;
}

// The value of a known field; false for a field that has none here.
bool FieldValue(const std::string& name, const AnnounceTotals& totals, std::size_t count,
                std::int64_t bytes, const AnnouncedFile* file, std::string& value) {
  // The names tested before the null check work in each part of the template; those after it need
  // a file and would otherwise read through a null pointer.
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
    TemplateField field;
    std::string value;
    // On failure just the brace is copied and the scan goes on with the next character, so the
    // rest of the unknown field follows as plain text.
    if (!ReadTemplateField(line, i, field) ||
        !FieldValue(field.name, totals, count, bytes, file, value)) {
      text += line[i];
      continue;
    }
    // The column is counted in the output, after padding, not in the template. The first {desc} of
    // the line sets it.
    if (field.name == "desc" && desc_column == std::string::npos) desc_column = text.size();
    text += Padded(value, field.width, OneOf(field.name, kNumberFields));
    // One less than the length, because the loop's own step adds the last one.
    i += field.length - 1;
  }
  out.push_back(text);
  if (file == nullptr || desc_column == std::string::npos) return;
  // Starts at 1: the first description line already stands where {desc} was.
  for (std::size_t k = 1; k < file->description.size(); ++k)
    out.push_back(std::string(desc_column, ' ') + file->description[k]);
}

}  // namespace

std::vector<std::string> RenderAnnouncement(const AnnounceTemplate& announce_template,
                                            const AnnounceTotals& totals,
                                            const std::vector<AnnouncedFile>& files) {
  // Summed before any line is rendered, since the head may use {bytes} too.
  std::int64_t bytes = 0;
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
    // The extra byte per line is for its line end.
    for (const std::string& line : lines) bytes += line.size() + 1;
    // Files keep their order, and a run is closed as soon as the next file would push it past
    // max_bytes. A file too big by itself is still taken, in a new run.
    if (runs.empty() || (!runs.back().empty() && run_bytes + bytes > max_bytes)) {
      runs.emplace_back();
      run_bytes = 0;
    }
    runs.back().push_back(file);
    run_bytes += bytes;
  }
  return runs;
}
