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
#ifndef KORVEN_PACKET_ANNOUNCE_TEMPLATE_H_
#define KORVEN_PACKET_ANNOUNCE_TEMPLATE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "packet/announce_queue.h"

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

// The values of one announcement as a whole.
struct AnnounceTotals {
  std::string echo, address, date;
};

// The lines of the announcement of files, without line ends.
std::vector<std::string> RenderAnnouncement(const AnnounceTemplate& announce_template,
                                            const AnnounceTotals& totals,
                                            const std::vector<AnnouncedFile>& files);

// The files in runs of as many as fit, each run's file lines together
// taking at most max_bytes (a file whose lines alone take more gets a run
// of its own), so that no message grows past what readers take.
std::vector<std::vector<AnnouncedFile>> SplitAnnouncement(const AnnounceTemplate& announce_template,
                                                          const AnnounceTotals& totals,
                                                          const std::vector<AnnouncedFile>& files,
                                                          std::size_t max_bytes);

#endif  // KORVEN_PACKET_ANNOUNCE_TEMPLATE_H_
