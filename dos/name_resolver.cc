#include "dos/name_resolver.h"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

#include "dos/text.h"

namespace {

bool IsDirectory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool EntryExists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::string ToHost(const std::string& path) {
  std::string result = path;
  for (char& ch : result)
    if (ch == '\\') ch = '/';
  return result;
}

// Splits a native path into its directory (ending with "/", or empty for the
// current directory) and its last component.
void SplitNative(const std::string& native, std::string& directory, std::string& name) {
  std::size_t slash = native.find_last_of('/');
  if (slash == std::string::npos) {
    directory.clear();
    name = native;
  } else {
    directory = native.substr(0, slash + 1);
    name = native.substr(slash + 1);
  }
}

}  // namespace

std::string NameResolver::ResolveExisting(const std::string& path, struct stat* info) {
  parent_seen_ = false;
  if (path.empty()) return std::string();
  std::string host = ToHost(path);
  bool trailing = host.back() == '/';
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  struct stat local;
  struct stat& status = info != nullptr ? *info : local;
  if (host == "/") return ::stat(host.c_str(), &status) == 0 ? host : std::string();
  std::string directory, name;
  SplitNative(host, directory, name);
  // A directory whose watched listing is held is there while its watch
  // says so: no look at it.
  auto known = resolved_directories_.find(directory);
  const bool remembered = known != resolved_directories_.end();
  if (info == nullptr && remembered) {
    const std::string entry = known->second + name;
    if (WatchedListing(entry + "/") != nullptr) return trailing ? entry + "/" : entry;
  }
  std::string entry = ResolveIn(directory, name, true, status);
  // A directory remembered from before may have gone or been renamed since:
  // then look again from the root before giving up.
  // Its watch may have told already, and the directory is forgotten.
  if (entry.empty() && !parent_seen_ && remembered) {
    known = resolved_directories_.find(directory);
    if (known == resolved_directories_.end() || !IsDirectory(known->second)) {
      if (known != resolved_directories_.end()) resolved_directories_.erase(known);
      entry = ResolveIn(directory, name, false, status);
    }
  }
  if (entry.empty() || !trailing) return entry;
  // A path asked for with a trailing separator names a directory: a file
  // there is a missing path, as a file amid a path is.
  if (S_ISDIR(status.st_mode)) return entry + "/";
  parent_seen_ = false;
  return std::string();
}

std::string NameResolver::ResolveIn(const std::string& directory, const std::string& name,
                                    bool remembered, struct stat& info) {
  std::string native;
  if (!ResolveDirectory(directory, remembered, native)) {
    // What the lookup of the directory saw was its own parent, not it.
    parent_seen_ = false;
    return std::string();
  }
  std::string entry = native + name;
  if (::stat(entry.c_str(), &info) == 0) return entry;
  if (name == "." || name == "..") return std::string();
  // Only this directory's own listing can tell that it exists.
  parent_seen_ = false;
  std::string found = FindInDirectory(native, name);
  if (!found.empty() && ::stat((native + found).c_str(), &info) == 0) return native + found;
  // The path may lead to another directory than the one listed by now.
  if (!StillListed(native)) parent_seen_ = false;
  return std::string();
}

bool NameResolver::ResolveDirectory(const std::string& directory, bool remembered,
                                    std::string& native) {
  if (directory.empty()) {
    native = directory;
    return true;
  }
  // A directory resolved once is taken again, so a deep path costs no walk
  // from the root for every file in it.
  auto known = resolved_directories_.find(directory);
  if (remembered && known != resolved_directories_.end()) {
    native = known->second;
    return true;
  }
  native = IsDirectory(directory) ? directory : ResolveExisting(directory);
  if (native.empty()) return false;
  if (keep_listings_) resolved_directories_[directory] = native;
  return true;
}

std::string NameResolver::ResolveForCreate(const std::string& path) {
  std::string host = ToHost(path);
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  if (host.empty()) return std::string();
  std::string directory, name;
  SplitNative(host, directory, name);
  // A directory resolved before whose listing is held is taken when the
  // listing's own check finds it there; any other is resolved afresh.
  std::string parent;
  Listing* listing = nullptr;
  auto known = resolved_directories_.find(directory);
  if (known != resolved_directories_.end() && listings_.count(known->second) != 0) {
    // A copy: catching up with the watch may forget the directory.
    const std::string remembered = known->second;
    listing = ListingOf(remembered);
    if (listing != nullptr) parent = remembered;
  }
  if (listing == nullptr && !directory.empty()) {
    parent = ResolveExisting(directory);
    if (parent.empty()) return std::string();
  }
  if (name.empty() || name == "." || name == "..") return parent + name;
  // A listing held already answers for the exact spelling too, so that a
  // name new in its directory costs no look of its own; a directory never
  // listed is listed only when the name is not there as spelled.
  if (listing == nullptr) {
    struct stat info;
    if (listings_.count(parent) == 0 && ::stat((parent + name).c_str(), &info) == 0)
      return parent + name;
    listing = ListingOf(parent);
    if (listing == nullptr) return parent + name;
  }
  const std::string found = Find(parent, *listing, UpperCp866(name), name, false);
  if (found.empty() && !StillListed(parent)) return ResolveForCreate(path);
  return parent + (found.empty() ? name : found);
}

std::string NameResolver::AsSpelled(const std::string& path) {
  std::string host = ToHost(path);
  if (host.empty() || host.back() == '/') return std::string();
  std::string directory, name;
  SplitNative(host, directory, name);
  if (name == "." || name == "..") return std::string();
  std::string native;
  if (!ResolveDirectory(directory, true, native)) return std::string();
  return native + name;
}

NameResolver::Listing* NameResolver::ListingOf(const std::string& directory) {
  // Without kept listings the one asked for is read afresh, and serves only
  // the lookup in hand.
  if (!keep_listings_) DropListing(directory);
  if (Listing* watched = WatchedListing(directory)) return watched;
  std::string open_path = directory.empty() ? "." : directory;
  struct stat info;
  if (::stat(open_path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    DropListing(directory);
    return nullptr;
  }
  auto cached = listings_.find(directory);
  if (cached != listings_.end() && !cached->second.first_look &&
      SameTime(cached->second.mtime, info.st_mtim))
    return &cached->second;
  DropListing(directory);

  // Watched before it is read: a change made meanwhile is reported, and
  // applying it to what was read leaves the names as they are.
  const bool watching = keep_listings_ && watch_directories_;
  Listing listing;
  listing.mtime = info.st_mtim;
  listing.device = info.st_dev;
  listing.inode = info.st_ino;
  if (watching) {
    const std::pair<dev_t, ino_t> identity{info.st_dev, info.st_ino};
    auto [before, first] = listed_before_.try_emplace(directory, identity);
    // One Korven made is looked at again: watched from its first look.
    listing.first_look =
        (first || before->second != identity) && made_directories_.erase(directory) == 0;
    before->second = identity;
  }
  listing.watch = watching && !listing.first_look ? watch_.Add(open_path) : -1;
  // The same directory under another path shares the watch of the first.
  if (listing.watch >= 0 && watched_.count(listing.watch) != 0) listing.watch = -1;
  DIR* dir = ::opendir(open_path.c_str());
  if (dir == nullptr) {
    watch_.Remove(listing.watch);
    return nullptr;
  }
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    listing.Add(name);
  }
  ::closedir(dir);
  if (listing.watch >= 0) watched_[listing.watch] = directory;
  return &(listings_[directory] = std::move(listing));
}

NameResolver::Listing* NameResolver::WatchedListing(const std::string& directory) {
  auto cached = listings_.find(directory);
  if (cached == listings_.end() || cached->second.watch < 0) return nullptr;
  CatchUp();
  cached = listings_.find(directory);
  return cached == listings_.end() ? nullptr : &cached->second;
}

void NameResolver::CatchUp() {
  if (watched_.empty() && going_watches_.empty()) return;
  ++report_reads_;
  for (const DirectoryWatch::Change& change : watch_.ReadChanges()) {
    if (change.kind == DirectoryWatch::Kind::kLost) {
      BreakGuards(std::string());
      while (!watched_.empty()) DropListing(watched_.begin()->second);
      continue;
    }
    // A directory above a guarded path went: the path may lead anywhere.
    if (change.kind == DirectoryWatch::Kind::kDirectoryGone &&
        std::erase_if(going_watches_,
                      [&](const auto& going) { return going.second == change.watch; }) != 0) {
      BreakGuards(std::string());
      if (watched_.count(change.watch) == 0) watch_.Remove(change.watch);
    }
    auto directory = watched_.find(change.watch);
    if (directory == watched_.end()) continue;
    if (change.kind == DirectoryWatch::Kind::kDirectoryGone) {
      ForgetDirectory(std::string(directory->second));
      continue;
    }
    if (!change.name.empty()) BreakGuards(directory->second, change.name);
    if (change.kind == DirectoryWatch::Kind::kAttributes) continue;
    Listing& listing = listings_[directory->second];
    if (change.kind == DirectoryWatch::Kind::kAdded)
      listing.Add(change.name);
    else
      listing.Remove(change.name);
  }
}

int NameResolver::Guard(const std::string& native_path) {
  std::string directory, name;
  SplitNative(native_path, directory, name);
  if (directory.empty() || directory.front() != '/' || name.empty()) return -1;
  auto cached = listings_.find(directory);
  if (cached == listings_.end() || cached->second.watch < 0) return -1;
  // The list's own directory and every one above it, up to the root, each
  // watched for its going, and none of them a link.
  for (std::string above = directory; above.size() > 1;) {
    above.pop_back();
    if (going_watches_.count(above) == 0) {
      const int watch = watch_.AddGoing(above);
      if (watch < 0) return -1;
      going_watches_[above] = watch;
    }
    above.erase(above.find_last_of('/') + 1);
  }
  const int guard = next_guard_++;
  guards_[guard] = GuardedPath{directory, name, false};
  return guard;
}

bool NameResolver::Holds(int guard, bool catch_up) {
  if (catch_up) CatchUp();
  auto found = guards_.find(guard);
  return found != guards_.end() && !found->second.broken;
}

void NameResolver::Unguard(int guard) { guards_.erase(guard); }

void NameResolver::BreakGuards(const std::string& directory, const std::string& name) {
  for (auto& [id, guarded] : guards_)
    if (directory.empty() ||
        (guarded.directory == directory && (name.empty() || guarded.name == name)))
      guarded.broken = true;
}

bool NameResolver::StillListed(const std::string& directory) {
  auto cached = listings_.find(directory);
  if (cached == listings_.end() || cached->second.watch < 0) return true;
  struct stat info;
  if (::stat(directory.empty() ? "." : directory.c_str(), &info) == 0 &&
      info.st_dev == cached->second.device && info.st_ino == cached->second.inode)
    return true;
  ForgetDirectory(directory);
  return false;
}

void NameResolver::ForgetDirectory(const std::string& directory) {
  // Its path is looked up again, from the root if need be.
  DropListing(directory);
  std::erase_if(resolved_directories_,
                [&](const auto& known) { return known.second == directory; });
}

void NameResolver::DropListing(const std::string& directory) {
  auto cached = listings_.find(directory);
  if (cached == listings_.end()) return;
  const int watch = cached->second.watch;
  if (watch >= 0) {
    // Nothing more is heard of its names, nor of its going when that
    // watch was one with the listing's. (directory may be watched_'s own.)
    BreakGuards(directory);
    watch_.Remove(watch);
    watched_.erase(watch);
    if (std::erase_if(going_watches_, [&](const auto& going) { return going.second == watch; }) !=
        0)
      BreakGuards(std::string());
  }
  listings_.erase(cached);
}

std::string NameResolver::FindInDirectory(const std::string& directory,
                                          const std::string& component) {
  Listing* listing = ListingOf(directory);
  if (listing == nullptr) return std::string();
  parent_seen_ = true;
  return Find(directory, *listing, UpperCp866(component), component, true);
}

std::string NameResolver::Find(const std::string& directory, const Listing& listing,
                               const std::string& upper, const std::string& spelling,
                               bool spelling_absent) {
  const std::set<std::string>* others = listing.OtherSpellings(upper);
  const bool spelled_upper = spelling == upper;
  // The exact spelling first, as the host would find it.
  if (!spelled_upper && others != nullptr && others->count(spelling) != 0) return spelling;
  if (spelled_upper && others == nullptr) return spelling_absent ? std::string() : spelling;
  // Then the upper-case one: upper-case letters sort before their
  // lower-case forms.
  if (!(spelled_upper && spelling_absent) && EntryExists(directory + upper)) return upper;
  return others != nullptr ? *others->begin() : std::string();
}

void NameResolver::Listing::Add(const std::string& name) {
  std::string upper = UpperCp866(name);
  if (upper != name) other_spellings[upper].insert(name);
}

void NameResolver::Listing::Remove(const std::string& name) {
  const std::string upper = UpperCp866(name);
  if (upper == name) return;
  auto names = other_spellings.find(upper);
  if (names == other_spellings.end()) return;
  names->second.erase(name);
  if (names->second.empty()) other_spellings.erase(names);
}

const std::set<std::string>* NameResolver::Listing::OtherSpellings(const std::string& upper) const {
  auto names = other_spellings.find(upper);
  return names == other_spellings.end() ? nullptr : &names->second;
}

void NameResolver::Touch(const std::string& directory) {
  auto cached = listings_.find(directory);
  // A watched listing learns of the change from its watch; a first look's
  // is read again at the next look anyway.
  if (cached == listings_.end() || cached->second.watch >= 0 || cached->second.first_look) return;
  struct stat info;
  if (::stat(directory.empty() ? "." : directory.c_str(), &info) != 0) {
    listings_.erase(cached);
    return;
  }
  cached->second.mtime = info.st_mtim;
}

void NameResolver::BeforeChange(const std::string& native_path) {
  std::string directory, name;
  SplitNative(native_path, directory, name);
  auto cached = listings_.find(directory);
  if (cached == listings_.end() || cached->second.watch >= 0 || cached->second.first_look) return;
  struct stat info;
  if (::stat(directory.empty() ? "." : directory.c_str(), &info) != 0 ||
      !SameTime(cached->second.mtime, info.st_mtim))
    listings_.erase(cached);
}

void NameResolver::Added(const std::string& native_path) {
  std::string directory, name;
  SplitNative(native_path, directory, name);
  auto cached = listings_.find(directory);
  if (cached == listings_.end()) return;
  cached->second.Add(name);
  Touch(directory);
}

void NameResolver::Removed(const std::string& native_path) {
  std::string directory, name;
  SplitNative(native_path, directory, name);
  auto cached = listings_.find(directory);
  if (cached == listings_.end()) return;
  cached->second.Remove(name);
  Touch(directory);
}

void NameResolver::MadeDirectory(const std::string& native_path) {
  if (keep_listings_ && watch_directories_) made_directories_.insert(native_path + "/");
}

void NameResolver::RenamedDirectory(const std::string& from, const std::string& to) {
  if (made_directories_.erase(from + "/") != 0) made_directories_.insert(to + "/");
}
