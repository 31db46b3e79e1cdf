// Letter-case resolution of paths: each component names the directory entry
// equal to it under UpperCp866, the exact spelling first. Directory listings
// are cached, so a lookup in a directory of thousands of entries costs no
// rescan. A listing is kept current by the kernel's reports of every change
// to its directory's names (DirectoryWatch), whoever made it; where there
// are none (a network file system, no watch left), by the changes Korven
// makes itself, and it is read again once its directory's modification time
// moved otherwise.
#ifndef KORVEN_DOS_NAME_RESOLVER_H_
#define KORVEN_DOS_NAME_RESOLVER_H_

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "dos/directory_watch.h"

class NameResolver {
 public:
  // keep_listings: directories resolved and listed once are remembered;
  // without it every lookup looks at the directories afresh. watch: the
  // listings kept are kept current by the kernel's reports, not by their
  // directories' modification times.
  // hand_off_watch_close: see DirectoryWatch.
  NameResolver(bool keep_listings, bool watch, bool hand_off_watch_close = false)
      : keep_listings_(keep_listings), watch_directories_(watch), watch_(hand_off_watch_close) {}

  // Native path of the existing entry path names (separators "/" or "\"),
  // with a trailing "/" when path ends with a separator; empty when nothing
  // exists there. info, when given, receives the entry's status.
  std::string ResolveExisting(const std::string& path, struct stat* info = nullptr);
  // After a ResolveExisting that found nothing: true when the directory the
  // entry would be in was seen to exist on the way, so that telling a
  // missing file from a missing path needs no further look.
  bool ParentSeen() const { return parent_seen_; }
  // Native path for creating path: its parent resolved, its last component
  // the existing entry's name when there is one, else as spelled. Empty
  // when the parent does not exist. A listing of the parent held already is
  // current once this returns.
  std::string ResolveForCreate(const std::string& path);
  // The native path that path names when its last component is spelled as
  // on disk: its directory resolved (from memory when it was before), the
  // name as given. Nothing is looked at when the directory is known, so an
  // operation can try this first and resolve the name only when it finds
  // nothing there. Empty when the directory does not exist or path ends
  // with a separator.
  std::string AsSpelled(const std::string& path);

  // Keep cached listings in step with changes made through the host layer:
  // BeforeChange right before the entry at native_path is made, removed or
  // renamed, Added or Removed once that succeeded. BeforeChange drops a
  // listing that is already out of date, so that the change's own new
  // modification time never makes it look current.
  void BeforeChange(const std::string& native_path);
  void Added(const std::string& native_path);
  void Removed(const std::string& native_path);
  // A directory Korven made itself (native, no trailing "/"), and the name
  // it was renamed to: the run comes back to it, so its first look is
  // watched at once instead of being listed again at the second.
  void MadeDirectory(const std::string& native_path);
  void RenamedDirectory(const std::string& from, const std::string& to);

  // Listens for whatever could make native_path (absolute, in a directory
  // whose listing is watched) lead to another file or change its mode: a
  // report of its name or its attributes, of its directory or any directory
  // above going or moving, or a lost report. -1 when that cannot be heard:
  // no watched listing, a link on the way, no watch left. A guard set
  // before a look at the path vouches for that look while it holds.
  int Guard(const std::string& native_path);
  // Whether nothing was heard against guard as of the last read of the
  // reports; catch_up: read them now first.
  bool Holds(int guard, bool catch_up);
  void Unguard(int guard);
  // How many times the reports have been read: a read after a moment
  // tells what happened up to it.
  std::uint64_t ReportReads() const { return report_reads_; }

 private:
  // The names of one directory that are not spelled in upper case. Most
  // names on a node are: whether such a name is there the host is asked,
  // so that a listing does not grow with the files stored in upper case.
  struct Listing {
    int watch = -1;  // reports its directory's changes; -1: none
    // Listed without a watch only because it was the directory's first
    // look: it serves the lookup in hand, and the next one lists it again
    // with a watch. A run that looks at a directory once (an empty run)
    // then watches nothing.
    bool first_look = false;
    timespec mtime{};  // without a watch: the directory's when listed
    dev_t device = 0;  // the directory listed
    ino_t inode = 0;
    // UpperCp866 of a name not spelled so -> those names, sorted.
    std::unordered_map<std::string, std::set<std::string>> other_spellings;

    void Add(const std::string& name);
    void Remove(const std::string& name);
    // The names folding to upper that are not spelled so; null when none.
    const std::set<std::string>* OtherSpellings(const std::string& upper) const;
  };
  // The entry of directory (native) folding to upper, the exact spelling
  // first, then the upper-case one, else the first in byte order; empty
  // when there is none. spelling_absent: the exact spelling was found
  // missing just now.
  std::string Find(const std::string& directory, const Listing& listing, const std::string& upper,
                   const std::string& spelling, bool spelling_absent);
  // Applies every change the kernel reported to the watched listings.
  void CatchUp();
  // A watched listing of directory, current; null when there is none.
  Listing* WatchedListing(const std::string& directory);
  void DropListing(const std::string& directory);
  // A watch hears only of its own directory: one moved away with a
  // directory above it, and another made at its path, goes unheard. So
  // before a watched listing's "no such name" is believed, the path is
  // checked to lead to the directory listed still; false, with everything
  // remembered of it dropped, when it does not.
  bool StillListed(const std::string& directory);
  // Drops directory's listing and every path remembered to lead to it.
  void ForgetDirectory(const std::string& directory);
  // The entry of directory (native, ends with "/") matching component, or
  // empty.
  std::string FindInDirectory(const std::string& directory, const std::string& component);
  Listing* ListingOf(const std::string& directory);
  // The entry name in directory, both as asked for; empty when missing.
  // remembered: a directory resolved before is taken without a look.
  std::string ResolveIn(const std::string& directory, const std::string& name, bool remembered,
                        struct stat& info);
  // The native form of directory (ends with "/", or is empty for the
  // current directory); false when it does not exist.
  bool ResolveDirectory(const std::string& directory, bool remembered, std::string& native);
  void Touch(const std::string& directory);

  const bool keep_listings_;
  const bool watch_directories_;

  std::unordered_map<std::string, Listing> listings_;
  // Directory -> the device and inode it was listed as: one made again at
  // the path (a staged area, made and renamed for every new area) has its
  // first look again.
  std::unordered_map<std::string, std::pair<dev_t, ino_t>> listed_before_;
  // Directories (native, ends with "/") made by Korven, not listed yet.
  std::unordered_set<std::string> made_directories_;
  DirectoryWatch watch_;
  std::unordered_map<int, std::string> watched_;  // watch -> its listing's directory
  // Directory as asked for -> its native form.
  std::unordered_map<std::string, std::string> resolved_directories_;
  bool parent_seen_ = false;

  struct GuardedPath {
    std::string directory;  // native, ends with "/"
    std::string name;
    bool broken = false;
  };
  // Breaks every guard in directory (every guard: empty), or of name there.
  void BreakGuards(const std::string& directory, const std::string& name = std::string());
  std::unordered_map<int, GuardedPath> guards_;
  int next_guard_ = 0;
  // Directory -> a watch that hears it go, for the guards.
  std::unordered_map<std::string, int> going_watches_;
  std::uint64_t report_reads_ = 0;
};

#endif  // KORVEN_DOS_NAME_RESOLVER_H_
