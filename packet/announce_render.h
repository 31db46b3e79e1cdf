// The text of an announcement: a template's lines with the values of the
// announcement and of each file put in place of their fields.
#ifndef KORVEN_PACKET_ANNOUNCE_RENDER_H_
#define KORVEN_PACKET_ANNOUNCE_RENDER_H_

#include <cstddef>
#include <string>
#include <vector>

#include "config/announce_template.h"
#include "packet/announce_queue.h"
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

#endif  // KORVEN_PACKET_ANNOUNCE_RENDER_H_
