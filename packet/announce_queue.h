// The pending announcement: a file beside the fileecho areas that holds,
// line by line, every stored file still to be announced, and the marks of
// a packet being written and of one written whole. Each line carries its
// own CRC, so a line cut short by a crash is passed over, and the file
// survives any number of runs until its packet is in the tosser's
// directory.
#ifndef KORVEN_PACKET_ANNOUNCE_QUEUE_H_
#define KORVEN_PACKET_ANNOUNCE_QUEUE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "dos/dos.h"

struct AnnouncedFile {
  std::string area;  // the fileecho's tag
  std::string name;
  std::int64_t size = 0;
  std::string origin;                    // the node that hatched it
  std::vector<std::string> description;  // Desc, then the LDesc lines
  bool operator==(const AnnouncedFile&) const = default;
};

// What the queue's lines say, read in order.
struct AnnounceQueue {
  // Files after the last packet written whole, each (area, name) once, its
  // last line winning, in the order first queued.
  std::vector<AnnouncedFile> files;
  // The temporary packet written whole but maybe not renamed yet; empty
  // when none.
  std::string written;
  // The temporary packet begun after it and never finished; empty when none.
  std::string begun;
};

std::string FileLine(const AnnouncedFile& file);
std::string BegunLine(const std::string& temporary_name);
std::string WrittenLine(const std::string& temporary_name);

// Reads the queue's text; a line whose CRC does not match is passed over.
AnnounceQueue ParseAnnounceQueue(const std::string& text);

// Appends line (each of the Line functions gives one, its end included) to
// the queue at path, creating it when missing, and forces it to stable
// storage. A text whose last line a crash cut short gets a line end first.
DosStatus AppendToQueue(Dos& dos, const std::string& path, const std::string& line);

// The queue's whole text; kDosFileNotFound when there is no queue.
DosStatus ReadQueue(Dos& dos, const std::string& path, std::string& text);

#endif  // KORVEN_PACKET_ANNOUNCE_QUEUE_H_
