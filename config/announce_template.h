// The text of an announcement, from a template the operator may write:
// lines before a line "{files}" come once at the top, the lines up to a
// line "{end}" once for every file, the lines after it once at the bottom.
// A field is a name in braces, "{name}", or with a width, "{name:12}",
// which pads the value with spaces (numbers on the left, text on the
// right) and never cuts it; "{{" writes a "{". Every part may use
// {echo} (the echomail area), {address} (ours), {date}, {count} (files
// announced) and {bytes} (their sizes together); the file lines also
// {area}, {name}, {size}, {origin} and {desc}, the description, whose
// further lines start below its first, at the same column.
#ifndef KORVEN_CONFIG_ANNOUNCE_TEMPLATE_H_
#define KORVEN_CONFIG_ANNOUNCE_TEMPLATE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct AnnounceTemplate {
  std::vector<std::string> head, file, foot;
};

struct TemplateMistake {
  std::size_t line = 0;  // in the template file, from 1
  std::string what;
};

// What a template is when the operator names none.
AnnounceTemplate DefaultAnnounceTemplate();

// Splits text (lines ending in CR LF, LF or CR) into its parts. An unknown
// field, or a file field outside the file lines, is a mistake; it stays in
// the text as written. False, with a mistake, when there is no "{files}"
// line or no "{end}" after it: such a template has no place for the files.
bool ParseAnnounceTemplate(const std::string& text, AnnounceTemplate& result,
                           std::vector<TemplateMistake>& mistakes);

// A field found at text[start] ("{"): its name and width, and the length of
// the whole field.
struct TemplateField {
  std::string name;
  std::size_t width = 0;
  std::size_t length = 0;
};

// False when no well-formed field starts at text[start].
bool ReadTemplateField(std::string_view text, std::size_t start, TemplateField& field);

#endif  // KORVEN_CONFIG_ANNOUNCE_TEMPLATE_H_
