// Reading FILES.BBS as BBS software reads it: a line ends at CR LF, at LF
// alone and at CR alone, and a Ctrl-Z ends the text. One reading of a list
// gives its index: the names it lists and the form its lines are written
// in, enough to append an entry exactly as a rewrite of the list would
// place it, without reading the list again.
#ifndef KORVEN_STORE_LIST_SCAN_H_
#define KORVEN_STORE_LIST_SCAN_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"

// The first word of a list line: the text before its first space, or the
// whole line when it has none; empty for a line that is empty or begins
// with a space (a continuation line of the entry above).
std::string_view FirstWord(std::string_view line);

// A 64-bit key of a file name, letter case ignored (UpperCp866): names
// equal in any case share it. Two names that merely share a key are rare,
// and cost no more than a rewrite that finds nothing to drop.
std::uint64_t NameKey(std::string_view name);

// A set of name keys in one flat table (open addressing), so that the
// keys of a list of a hundred thousand entries cost one allocation and no
// sorting. The table keeps 31 mixed bits of each key, which also choose its
// slot: a quarter of the memory of whole keys in a set, for a table that
// stays in the processor's caches. Keys that share those bits are taken
// for one, which the callers allow for.
class NameKeySet {
 public:
  void Insert(std::uint64_t key);
  // Every key of keys, as Insert would put them in one by one.
  void InsertMany(const std::vector<std::uint64_t>& keys);
  bool Contains(std::uint64_t key) const;
  // Room for about count keys without growing on the way.
  void Reserve(std::size_t count);

 private:
  // The key's bits mixed, so that names alike in their last letters do
  // not crowd into neighbouring slots.
  static std::uint64_t Mixed(std::uint64_t key);
  // What a slot holds of a mixed key: its high bits with the lowest bit
  // set; 0 is a free slot.
  static std::uint32_t Stored(std::uint64_t mixed) {
    return static_cast<std::uint32_t>(mixed >> 32) | 1u;
  }
  std::size_t FirstSlot(std::uint32_t stored) const;
  // Puts a stored value in; false when it was there already.
  bool Place(std::uint32_t stored);
  void Resize(std::size_t slots);

  std::vector<std::uint32_t> slots_;
  std::size_t count_ = 0;
};

// What a reading of a list found.
struct ListIndex {
  std::int64_t size = 0;  // the list's size when read, or after this run's last change
  // Its lines end in LF alone: it has line feeds and no CR at all. Any
  // other list is written with CR LF.
  bool lf_only = false;
  // The list is byte for byte what a rewrite would write, but for a last
  // line without its line end: no Ctrl-Z, every line ended in its style.
  bool rewritten_form = true;
  bool last_line_open = false;  // the text's last line has no line end
  NameKeySet keys;              // of the names of the list's entries

  const char* LineEnd() const { return lf_only ? "\n" : "\r\n"; }
  // True when the list may hold an entry of name: always when it does.
  bool MayList(std::string_view name) const;
  void Added(std::string_view name) { keys.Insert(NameKey(name)); }
};

// Splits a list's bytes, given block by block, into its lines; keeps what
// the index needs to know of its form.
class ListLineSplitter {
 public:
  using LineSink = std::function<bool(std::string_view line)>;
  explicit ListLineSplitter(LineSink sink) : sink_(std::move(sink)) {}
  // False once the sink refused a line (a failed write).
  bool Take(std::string_view bytes);
  // At the list's end: hands over a last line without line end.
  bool Finish();
  // Past the text: a Ctrl-Z was met.
  bool ended() const { return ended_; }
  // After Finish: the form of the lines taken, as an index states it
  // (names and size aside).
  void DescribeForm(ListIndex& index) const;

 private:
  LineSink sink_;
  std::string carry_;  // the start of a line that runs on into the next block
  bool line_open_ = false;
  bool last_line_open_ = false;  // set by Finish
  bool after_cr_ = false;        // the last byte taken ended a line with CR
  bool saw_cr_ = false;
  bool saw_lf_ = false;
  bool lone_end_ = false;  // a CR or an LF that is not half of a CR LF
  bool ended_ = false;
};

// Reads the list open as handle, size bytes long as far as the caller
// knows, from its start (the file's position may move) into index. False
// when a read failed.
bool ScanList(Dos& dos, DosHandle handle, std::int64_t size, ListIndex& index);

#endif  // KORVEN_STORE_LIST_SCAN_H_
