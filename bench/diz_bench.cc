// FILE_ID.DIZ out of a 1 GiB ZIP archive: the time ReadDizDescription
// takes and the bytes it reads, with the archive's pages dropped from the
// cache before each read, so every byte comes from the disk. The archive
// (one stored 1 GiB entry, then the DIZ) is made by the zip tool.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bbs/list_text.h"
#include "config/run_context.h"
#include "config/settings.h"
#include "dos/forwarding_dos.h"
#include "dos/posix_dos.h"
#include "log/session_log.h"

namespace {

constexpr std::size_t kEntrySize = std::size_t{1} << 30;

// Counts the bytes every read hands back.
class CountingDos : public ForwardingDos {
 public:
  using ForwardingDos::ForwardingDos;
  DosStatus ReadFile(DosHandle handle, void* buffer, std::size_t count, std::size_t& got) override {
    const DosStatus status = ForwardingDos::ReadFile(handle, buffer, count, got);
    // The count is added whatever the status, so bytes handed back by a read that then fails are
    // included.
    bytes_read += static_cast<std::int64_t>(got);
    return status;
  }
  // Counted apart from ReadFile, since a caller may use either call; leaving out one of the two
  // overrides could make bytes_read too low.
  DosStatus ReadFileAt(DosHandle handle, std::int64_t offset, void* buffer, std::size_t count,
                       std::size_t& got) override {
    const DosStatus status = ForwardingDos::ReadFileAt(handle, offset, buffer, count, got);
    bytes_read += static_cast<std::int64_t>(got);
    return status;
  }
  std::int64_t bytes_read = 0;
};

void DropFromCache(const std::string& path) {
  // Dirty pages are not dropped by POSIX_FADV_DONTNEED, so fdatasync writes them out first; offset
  // 0 with length 0 covers the whole file. When the file cannot be opened, nothing is dropped and
  // the caller is not told.
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return;
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

void BM_DizOfAGigabyteZip(benchmark::State& state) {
  std::string pattern = "/tmp/korven-bench-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string dir = pattern + "/";
  {
    // The inner block ends before zip runs, so the stream's destructor has flushed and closed
    // BIG.BIN by then.
    std::vector<char> block(std::size_t{1} << 20);
    // A xorshift generator with a fixed seed makes the same bytes in every run; the seed must not
    // be zero, because shifts and XORs would keep it at zero.
    std::uint32_t bits = 2463534242u;
    std::ofstream big(dir + "BIG.BIN", std::ios::binary);
    for (std::size_t done = 0; done < kEntrySize; done += block.size()) {
      for (char& ch : block) {
        bits ^= bits << 13;
        bits ^= bits >> 17;
        bits ^= bits << 5;
        ch = static_cast<char>(bits);
      }
      big.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    std::ofstream(dir + "FILE_ID.DIZ", std::ios::binary)
        << "A gigabyte of noise\r\nfor the bench\r\n";
  }
  const std::string zip_command =
      "cd " + dir + " && zip -q -X -0 BIG.ZIP BIG.BIN && zip -q -X -9 BIG.ZIP FILE_ID.DIZ";
  if (std::system(zip_command.c_str()) != 0) {
    state.SkipWithError("zip failed");
    std::filesystem::remove_all(dir);
    return;
  }
  std::filesystem::remove(dir + "BIG.BIN");
  const std::string archive = dir + "BIG.ZIP";

  PosixDos host;
  CountingDos dos(host);
  SessionLog log(dos);
  log.SetLogDirectory(dir);
  log.Open();
  Settings settings;
  RunContext run{dos, log, settings};
  std::size_t lines = 0;
  for (auto _ : state) {
    // Dropping the cache and clearing the counter stay outside the timed span. The clearing means
    // that bytes_read, as reported below, is the count of the last iteration and not the sum of
    // all 20.
    state.PauseTiming();
    DropFromCache(archive);
    dos.bytes_read = 0;
    state.ResumeTiming();
    lines = ReadDizDescription(run, archive, "BIG.ZIP").size();
  }
  log.Close();
  state.counters["archive_bytes"] = static_cast<double>(std::filesystem::file_size(archive));
  state.counters["bytes_read"] = static_cast<double>(dos.bytes_read);
  state.counters["diz_lines"] = static_cast<double>(lines);
  std::filesystem::remove_all(dir);
}

// A fixed count keeps the library from calling the function again with growing counts to find one,
// which would write and zip the gigabyte each time.
BENCHMARK(BM_DizOfAGigabyteZip)->Iterations(20)->Unit(benchmark::kMicrosecond);

}  // namespace
