// The node's settings, read once from KORVEN.CTL at the start of a run.
#ifndef KORVEN_CONFIG_SETTINGS_H_
#define KORVEN_CONFIG_SETTINGS_H_

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "config/announce_settings.h"
#include "config/bbs_settings.h"
#include "config/control_file.h"
#include "config/ftn_address.h"
#include "config/hub_settings.h"
#include "config/links.h"
#include "dos/dos.h"
#include "dos/text.h"
#include "log/session_log.h"

constexpr std::size_t kMaxProcesses = 50;
constexpr std::size_t kMaxMaskLength = 12;
constexpr int kDefaultRecordDays = 90;

struct ProcessEntry {
  std::string Mask;     // at most 12 characters; empty: no process
  std::string Command;  // command template
};

struct Settings {
  std::string FilesPath;  // inbound as the operator spelled it, ends with a separator
  std::string EchosPath;  // fileecho root as spelled, ends with a separator
  bool SaveTICs = false;
  bool MoveInvalid = false;
  bool ReplacesAllowed = false;
  bool CreateEchoInfo = true;
  std::array<ProcessEntry, kMaxProcesses> Processes;
  LinkList Links;  // from [Links]; inactive without rows
  // Further inbounds whose tickets are trusted only from a listed link with
  // its password (a mailer's unprotected inbound); each ends with a separator.
  std::vector<std::string> InsecurePaths;
  // Hours a ticket may wait for its file before it is set aside; 0: forever.
  int FileWaitHours = 0;
  // A file name that is not 8.3 keeps the letter case the ticket gives it.
  bool KeepLongNameCase = false;
  // Our addresses, the outbound and the areas passed on; all empty on a
  // node that only receives.
  HubSettings Hub;
  // The directory of the node's record, ending with a separator; empty: no
  // record is kept.
  std::string StatePath;
  // Days the record keeps an entry, and within which a file is a duplicate.
  int RecordDays = kDefaultRecordDays;
  // Where an archive's FILE_ID.DIZ describes it in the list: off unless
  // [Misc] FileIdDiz says so.
  DizSettings FileIdDiz;
  // [Purge]: the bounds on old files; none without the section.
  std::vector<PurgeRule> PurgeRules;
  // [Paths] FileList: the file `korven filelist` writes; empty: none named.
  std::string FileList;
  // Where the echomail tosser picks packets up, ending with a separator;
  // empty when the control file names no such directory.
  std::string PacketPath;
  AnnounceSettings Announce;
};

enum class SettingsStatus {
  kOk,
  kControlFileUnusable,  // the reason was logged
};

// Reads the control file in two steps around the opening of the log, which
// goes where the control file says: first the log's directory, then, with
// the log open, everything else, logging what is wrong with it.
class SettingsReader {
 public:
  SettingsReader(Dos& dos, const std::string& control_file);

  // LogPath as written with a separator at its end; none when the file
  // names none or cannot be read.
  const std::optional<std::string>& LogDirectory() const { return log_directory_; }
  // What is wrong with LogPath when it names no existing directory: the
  // file, the line and the path; empty when nothing is.
  const std::string& LogDirectoryProblem() const { return log_directory_problem_; }
  // FilesPath and then EchosPath of [Paths] as written, as far as the file
  // names them in that order.
  const std::vector<std::string>& NodeDirectories() const { return node_directories_; }
  // Fills settings; called once. Every mistake found is logged with a line
  // naming the file and, where it has one, the line: a section Korven does
  // not read, or an inbound that does not exist, makes the file unusable.
  SettingsStatus Read(SessionLog& log, Settings& settings);

 private:
  Dos& dos_;
  ControlFile control_;
  bool paths_usable_ = true;
  std::optional<std::string> log_directory_;
  std::string log_directory_problem_;
  std::vector<std::string> node_directories_;
};

#endif  // KORVEN_CONFIG_SETTINGS_H_
