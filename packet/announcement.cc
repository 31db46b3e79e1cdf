#include "packet/announcement.h"

#include <cstdint>
#include <vector>

#include "dos/dos_file.h"
#include "dos/paths.h"
#include "packet/announce_queue.h"
#include "packet/announce_render.h"
#include "packet/echomail.h"
#include "packet/packet.h"
#include "packet/packet_file.h"
#include "store/host_refusal.h"
#include "version/build_info.h"

namespace {

constexpr char kQueueName[] = ".korven-announce";
// The file lines of one message: well below the 64 KiB that message
// readers and tossers of every age take.
constexpr std::size_t kMaxFileLinesBytes = 48 * 1024;

// The subject of part k of parts: " (2/3)" added when there are several,
// the subject cut to leave it room.
std::string PartSubject(const std::string& subject, std::size_t k, std::size_t parts) {
  if (parts == 1) return subject;
  const std::string part = " (" + std::to_string(k + 1) + "/" + std::to_string(parts) + ")";
  const std::size_t room = kPacketSubjectRoom - 1 - part.size();
  return subject.substr(0, room) + part;
}

// The size of the stored file; 0 when it cannot be had.
std::int64_t StoredSize(Dos& dos, const std::string& path) {
  DosFile file(dos);
  std::int64_t size = 0;
  if (file.OpenRegular(path, OpenMode::kRead) != kDosOk ||
      dos.FileSize(file.handle(), size) != kDosOk)
    size = 0;
  file.Close();
  return size;
}

void LogWaiting(SessionLog& log, const std::string& path, DosStatus status) {
  log.LogError("Announcement waits for the next run: " + path + ": " + DosStatusReason(status));
}

std::vector<AnnouncedFile> FilesOf(const AnnounceArea& area,
                                   const std::vector<AnnouncedFile>& files) {
  std::vector<AnnouncedFile> chosen;
  for (const AnnouncedFile& file : files)
    if (RowAnnounces(area, file.area)) chosen.push_back(file);
  return chosen;
}

// "2.03" gives 2 and 3.
void ProductRevision(Packet& packet) {
  const std::string version = kKorvenVersion;
  const std::size_t dot = version.find('.');
  packet.revision_major = static_cast<std::uint8_t>(std::atoi(version.c_str()));
  if (dot != std::string::npos)
    packet.revision_minor = static_cast<std::uint8_t>(std::atoi(version.c_str() + dot + 1));
}

Packet AnnouncementPacket(const Settings& settings, const DosDateTime& now, std::uint32_t number,
                          const std::vector<AnnouncedFile>& files, std::string& areas_line) {
  const AnnounceSettings& announce = settings.Announce;
  Packet packet;
  packet.orig = settings.Hub.Addresses.front();
  packet.dest = announce.packet_to.empty() ? packet.orig : announce.packet_to.front();
  packet.created = now;
  packet.password = announce.password;
  ProductRevision(packet);
  const AnnounceTotals totals{"", FtnAddressText(packet.orig), PacketDateTime(now).substr(0, 9)};
  for (const AnnounceArea& area : announce.areas) {
    const std::vector<AnnouncedFile> chosen = FilesOf(area, files);
    if (chosen.empty()) continue;
    AnnounceTotals area_totals = totals;
    area_totals.echo = area.echo;
    const std::vector<std::vector<AnnouncedFile>> parts =
        SplitAnnouncement(announce.text, area_totals, chosen, kMaxFileLinesBytes);
    for (std::size_t k = 0; k < parts.size(); ++k) {
      EchomailMessage message{area.echo,
                              packet.orig,
                              announce.from,
                              announce.to,
                              PartSubject(announce.subject, k, parts.size()),
                              RenderAnnouncement(announce.text, area_totals, parts[k]),
                              announce.origin,
                              now,
                              number + static_cast<std::uint32_t>(packet.messages.size())};
      packet.messages.push_back(PackEchomail(message));
    }
    areas_line += (areas_line.empty() ? "" : ", ") + area.echo;
  }
  return packet;
}

// Hands over the packet an earlier run wrote whole; false when it must wait.
bool FinishWrittenPacket(Dos& dos, SessionLog& log, const std::string& directory,
                         const AnnounceQueue& queue, std::uint32_t number) {
  if (queue.written.empty()) return true;
  std::string name;
  const DosStatus released = ReleasePacket(dos, directory, queue.written, number, name);
  // Gone: an earlier run handed it over and stopped before the queue went.
  if (released == kDosFileNotFound) return true;
  if (released != kDosOk) {
    LogWaiting(log, directory + queue.written, released);
    return false;
  }
  log.LogLine(">>> Announcement packet " + name + " handed to the tosser.");
  return true;
}

// Creates the temporary packet under the first free name from number on,
// its name in the queue first, so that a run stopped at any point leaves
// no packet the next run does not know of. False, logged, when it cannot.
bool BeginTemporaryPacket(Dos& dos, SessionLog& log, const std::string& directory,
                          const std::string& queue_path, std::uint32_t number, DosFile& file,
                          std::string& temporary) {
  // A missing directory adds no mark to the queue, run after run.
  std::uint16_t attributes = 0;
  DosStatus status = dos.GetFileAttributes(directory, attributes);
  if (status == kDosOk && (attributes & kAttrDirectory) == 0) status = kDosPathNotFound;
  if (status != kDosOk) {
    LogWaiting(log, directory, status == kDosFileNotFound ? kDosPathNotFound : status);
    return false;
  }
  status = kDosFileExists;
  for (std::uint32_t k = 0; k < kPacketNamesTried && status == kDosFileExists; ++k) {
    temporary = TemporaryPacketName(number + k);
    if (LongPathExists(dos, directory + temporary)) continue;
    status = AppendToQueue(dos, queue_path, BegunLine(temporary));
    if (status != kDosOk) {
      LogWaiting(log, queue_path, status);
      return false;
    }
    status = file.CreateNew(directory + temporary);
  }
  if (status == kDosOk) return true;
  LogWaiting(log, directory, status);
  return false;
}

// Writes the packet of the queued files; false when it must wait.
bool WriteAnnouncement(Dos& dos, SessionLog& log, const Settings& settings,
                       const std::string& queue_path, const AnnounceQueue& queue,
                       std::uint32_t number, const DosDateTime& now) {
  const std::string& directory = settings.PacketPath;
  std::string areas;
  const Packet packet = AnnouncementPacket(settings, now, number, queue.files, areas);
  if (packet.messages.empty()) return true;
  DosFile file(dos);
  std::string temporary;
  if (!BeginTemporaryPacket(dos, log, directory, queue_path, number, file, temporary)) return false;
  const std::string path = directory + temporary;
  DosStatus status = FillTemporaryPacket(file, path, EncodePacket(packet));
  if (status != kDosOk) {
    LogWaiting(log, path, status);
    return false;
  }
  // The mark may have landed all the same: the packet stays, and the next
  // run hands it over or, without the mark, erases it as begun.
  status = AppendToQueue(dos, queue_path, WrittenLine(temporary));
  if (status != kDosOk) {
    LogWaiting(log, queue_path, status);
    return false;
  }
  log.LogLine(">>> Announcing " + IntToText(static_cast<std::int32_t>(queue.files.size())) +
              " new files in " + areas + ".");
  AnnounceQueue written;
  written.written = temporary;
  return FinishWrittenPacket(dos, log, directory, written, number);
}

}  // namespace

std::string AnnounceQueuePath(const Settings& settings) { return settings.EchosPath + kQueueName; }

StoreStatus AnnounceLater(RunContext& run, const Ticket& ticket, const std::string& stored_path,
                          const ListEntry& entry) {
  const AnnounceSettings& announce = run.settings.Announce;
  if (announce.areas.empty() || !AnnouncesArea(announce, UpperCp866(ticket.Area)))
    return StoreStatus::kDone;
  AnnouncedFile file{
      ticket.Area, ticket.FileName, StoredSize(run.dos, stored_path), ticket.Origin, {}};
  if (!entry.desc.empty()) file.description.push_back(entry.desc);
  for (const std::string& line : entry.ldesc)
    if (!line.empty()) file.description.push_back(line);
  const std::string queue = AnnounceQueuePath(run.settings);
  const DosStatus status = AppendToQueue(run.dos, queue, FileLine(file));
  if (status == kDosOk) return StoreStatus::kDone;
  run.log.LogError("Cannot queue the announcement of " + ticket.FileName + " !");
  if (ticket.Crc.empty()) return StoreStatus::kDone;
  LogHostRefusal(run.log, queue, status);
  return StoreStatus::kUnfinished;
}

void SendAnnouncements(Dos& dos, SessionLog& log, const Settings& settings) {
  if (settings.Announce.areas.empty()) return;
  const std::string queue_path = AnnounceQueuePath(settings);
  std::string text;
  const DosStatus read = ReadQueue(dos, queue_path, text);
  if (read == kDosFileNotFound) return;
  if (read != kDosOk) {
    LogWaiting(log, queue_path, read);
    return;
  }
  const AnnounceQueue queue = ParseAnnounceQueue(text);
  const DosDateTime now = dos.Now();
  const std::uint32_t number = PacketNumber(now);
  const std::string& directory = settings.PacketPath;
  if (!FinishWrittenPacket(dos, log, directory, queue, number)) return;
  // A packet begun and never finished is a leftover of a run that stopped.
  if (!queue.begun.empty()) {
    const DosStatus erased = dos.EraseFile(directory + queue.begun);
    if (erased != kDosOk && erased != kDosFileNotFound) {
      LogWaiting(log, directory + queue.begun, erased);
      return;
    }
  }
  if (!WriteAnnouncement(dos, log, settings, queue_path, queue, number, now)) return;
  dos.EraseFile(queue_path);
}
