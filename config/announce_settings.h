// How new files are announced in echomail: read from the [Announce]
// section, with the packet's directory from [Paths] and the node's
// addresses from [Misc].
#ifndef KORVEN_CONFIG_ANNOUNCE_SETTINGS_H_
#define KORVEN_CONFIG_ANNOUNCE_SETTINGS_H_

#include <string>
#include <vector>

#include "config/announce_template.h"
#include "config/control_file.h"
#include "config/ftn_address.h"
#include "dos/dos.h"
#include "log/session_log.h"

// One "Area ECHO [FILEECHO...]" row: the files of every fileecho whose tag
// matches one of the masks are announced in the echomail area ECHO.
struct AnnounceArea {
  std::string echo;
  std::vector<std::string> masks;  // upper-cased; "*" when the row names none
};

struct AnnounceSettings {
  std::vector<AnnounceArea> areas;  // none: nothing is announced
  std::string from = "Korven";
  std::string to = "All";
  std::string subject = "New files";
  std::string origin = "New files";
  // The packet's address when it is not the node's own (the tosser's AKA).
  std::vector<FtnAddress> packet_to;  // at most one
  std::string password;               // the packet's, at most 8 characters
  std::string template_file;          // empty: the built-in template
  // Files of passthrough areas, passed on and never stored here, are
  // announced as well.
  bool passthrough = false;
  AnnounceTemplate text = DefaultAnnounceTemplate();
};

// Reads the [Announce] section's rows, up to the next header, into
// announce, logging every mistake with its line; the template file is read
// through dos. False when the section cannot be used as written: a row
// that is not understood stops announcing files, which the run would
// otherwise lose.
bool ReadAnnounceSettings(Dos& dos, const ControlEntries& entries, const std::string& control_file,
                          SessionLog& log, AnnounceSettings& announce);

// The row announces the fileecho's files.
bool RowAnnounces(const AnnounceArea& row, const std::string& area);
// The fileecho's files are announced in at least one area.
bool AnnouncesArea(const AnnounceSettings& announce, const std::string& area);

#endif  // KORVEN_CONFIG_ANNOUNCE_SETTINGS_H_
