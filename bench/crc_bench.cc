// Throughput of FileCrc32 over a 1 GiB file in the page cache, against the
// same reads alone on one thread (the goal's yardstick) and on the threads
// FileCrc32 shares a large file among, and the one-thread reads feeding
// zlib's crc32(); on a processor
// with VPCLMULQDQ also FileCrc32 with the 128-bit kernel alone, as it runs
// on processors without, and each kernel alone over a block in the cache,
// the ceiling it puts on FileCrc32. Prints the median GB/s of the repetitions
// (--benchmark_repetitions=N) and whether FileCrc32 is at least twice the
// zlib loop and at least 0.8 of the reads alone (0.9 on one processor). The file goes to
// KORVEN_BENCH_DIR, or /tmp, and is removed at the end.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "crc/crc32.h"
#include "crc/crc32_kernels.h"
#include "dos/dos_file.h"
#include "dos/host_processors.h"
#include "dos/parallel_read.h"
#include "dos/posix_dos.h"
#include "ticket/file_crc32.h"

namespace {

constexpr std::size_t kFileSize = std::size_t{1} << 30;
constexpr std::size_t kPageSize = 4096;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
using Block = std::unique_ptr<unsigned char, FreeDeleter>;

// A buffer like the one FileCrc32 reads into: page-aligned, same size.
Block NewBlock() {
  return Block(static_cast<unsigned char*>(std::aligned_alloc(kPageSize, kFileCrcBlockSize)));
}

std::string BenchFilePath() {
  const char* dir = std::getenv("KORVEN_BENCH_DIR");
  std::string path = dir != nullptr && *dir != '\0' ? dir : "/tmp";
  if (path.back() != '/') path += '/';
  return path + "korven_crc_bench_" + std::to_string(std::random_device{}()) + ".bin";
}

bool MakeBenchFile(Dos& dos, const std::string& path) {
  Block block = NewBlock();
  if (!block) return false;
  std::mt19937 random(42);
  for (std::size_t i = 0; i < kFileCrcBlockSize; ++i) {
    block.get()[i] = static_cast<unsigned char>(random());
  }
  DosFile file(dos);
  dos.EraseFile(path);
  if (file.CreateNew(path) != kDosOk) return false;
  for (std::size_t done = 0; done < kFileSize; done += kFileCrcBlockSize) {
    block.get()[0] = static_cast<unsigned char>(done / kFileCrcBlockSize);  // no two blocks alike
    std::size_t written = 0;
    if (dos.WriteFile(file.handle(), block.get(), kFileCrcBlockSize, written) != kDosOk ||
        written != kFileCrcBlockSize) {
      return false;
    }
  }
  return file.Close() == kDosOk;
}

// Reads the whole file block by block on one thread, handing each block to
// fold. False when the file cannot be read.
template <typename Fold>
bool ReadBlocks(Dos& dos, const std::string& path, Fold fold) {
  Block block = NewBlock();
  DosFile file(dos);
  if (!block || file.Open(path, OpenMode::kReadWrite) != kDosOk) return false;
  for (;;) {
    std::size_t got = 0;
    if (dos.ReadFile(file.handle(), block.get(), kFileCrcBlockSize, got) != kDosOk) return false;
    if (got == 0) return true;
    fold(block.get(), got);
  }
}

std::uint32_t ZlibLoopRegister(Dos& dos, const std::string& path) {
  uLong crc = crc32(0, nullptr, 0);
  if (!ReadBlocks(dos, path, [&crc](const unsigned char* data, std::size_t count) {
        crc = crc32(crc, data, static_cast<uInt>(count));
      })) {
    return 0xFFFFFFFF;
  }
  return ~static_cast<std::uint32_t>(crc);  // zlib gives the inverted register
}

void CountBytes(benchmark::State& state) {
  const double bytes = static_cast<double>(state.iterations()) * static_cast<double>(kFileSize);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["GB"] = benchmark::Counter(bytes / 1e9, benchmark::Counter::kIsRate);
}

void Register(const char* name, std::function<void(benchmark::State&)> run) {
  benchmark::RegisterBenchmark(name, std::move(run))
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond)
      ->MinTime(2.0);
}

// Keeps the GB/s figure ("GB", a rate) of every repetition for the summary;
// the aggregates (mean, median, deviation) are left to the console.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      auto rate = run.counters.find("GB");
      if (run.error_occurred || run.run_type != Run::RT_Iteration || rate == run.counters.end()) {
        continue;
      }
      gb_per_second_[run.run_name.function_name].push_back(rate->second);
    }
  }
  // The median over the repetitions of name; 0 when it did not run.
  double Median(const std::string& name) const {
    auto found = gb_per_second_.find(name);
    if (found == gb_per_second_.end() || found->second.empty()) return 0;
    std::vector<double> rates = found->second;
    std::sort(rates.begin(), rates.end());
    const std::size_t middle = rates.size() / 2;
    return rates.size() % 2 == 1 ? rates[middle] : (rates[middle - 1] + rates[middle]) / 2;
  }
  std::size_t Repetitions(const std::string& name) const {
    auto found = gb_per_second_.find(name);
    return found == gb_per_second_.end() ? 0 : found->second.size();
  }

 private:
  std::map<std::string, std::vector<double>> gb_per_second_;
};

void PrintGoal(const char* what, double ratio, double wanted) {
  std::printf("%-36s %5.2f  (%s, at least %.1f wanted)\n", what, ratio,
              ratio >= wanted ? "met" : "NOT met", wanted);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  PosixDos dos(PosixDosOptions::Everything());
  const std::string path = BenchFilePath();
  std::printf("Bench file %s, %zu MiB, read in blocks of %zu KiB\n", path.c_str(), kFileSize >> 20,
              kFileCrcBlockSize >> 10);
  if (!MakeBenchFile(dos, path)) {
    std::fprintf(stderr, "Cannot write %s\n", path.c_str());
    dos.EraseFile(path);
    return 1;
  }
  // The first read brings the file into the page cache; it also checks that
  // both ways give the same register.
  const std::uint32_t zlib_register = ZlibLoopRegister(dos, path);
  const std::uint32_t file_register = FileCrc32(dos, path);
  if (file_register != zlib_register) {
    std::fprintf(stderr, "FileCrc32 gives %08X, the zlib loop %08X\n", file_register,
                 zlib_register);
    dos.EraseFile(path);
    return 1;
  }

  auto read_only = [&](benchmark::State& state) {
    for (auto _ : state) {
      if (!ReadBlocks(dos, path, [](const unsigned char* data, std::size_t) {
            benchmark::DoNotOptimize(data);
          })) {
        state.SkipWithError("read failed");
        break;
      }
    }
    CountBytes(state);
  };
  // The reads alone as FileCrc32 makes them on a large file: on several
  // threads, each at its own offsets.
  auto read_only_parallel = [&](benchmark::State& state) {
    for (auto _ : state) {
      DosFile file(dos);
      std::int64_t size = 0;
      if (file.Open(path, OpenMode::kReadWrite) != kDosOk ||
          dos.FileSize(file.handle(), size) != kDosOk ||
          ReadInParallel(dos, file.handle(), size, kFileCrcBlockSize, kFileCrcReaders,
                         [](std::size_t, std::int64_t, const unsigned char* data, std::size_t) {
                           benchmark::DoNotOptimize(data);
                         }) != kDosOk) {
        state.SkipWithError("read failed");
        break;
      }
    }
    CountBytes(state);
  };
  auto zlib_loop = [&](benchmark::State& state) {
    for (auto _ : state) {
      if (ZlibLoopRegister(dos, path) != file_register) {
        state.SkipWithError("wrong register");
        break;
      }
    }
    CountBytes(state);
  };
  auto file_crc_with = [&](CrcFold fold) {
    return [&dos, &path, file_register, fold](benchmark::State& state) {
      for (auto _ : state) {
        if (FileCrc32With(dos, path, fold) != file_register) {
          state.SkipWithError("wrong register");
          break;
        }
      }
      CountBytes(state);
    };
  };
  // A kernel alone, over one block that stays in the cache, as many times
  // as the file has blocks: the most FileCrc32 could get from it.
  auto kernel_in_cache = [&](CrcFold fold) {
    return [fold](benchmark::State& state) {
      Block block = NewBlock();
      if (!block) {
        state.SkipWithError("no memory");
        return;
      }
      std::mt19937 random(7);
      for (std::size_t i = 0; i < kFileCrcBlockSize; ++i) {
        block.get()[i] = static_cast<unsigned char>(random());
      }
      for (auto _ : state) {
        std::uint32_t crc = 0xFFFFFFFF;
        for (std::size_t done = 0; done < kFileSize; done += kFileCrcBlockSize) {
          crc = fold(crc, block.get(), kFileCrcBlockSize);
        }
        benchmark::DoNotOptimize(crc);
      }
      CountBytes(state);
    };
  };
  Register("ReadOnly", read_only);
  Register("ReadOnlyParallel", read_only_parallel);
  Register("ZlibLoop", zlib_loop);
  // FileCrc32 folds with Crc32Block.
  Register("FileCrc32", file_crc_with(Crc32Block));
  // On a processor with VPCLMULQDQ FileCrc32 uses 256-bit or 512-bit lanes;
  // the 128-bit kernel shows what processors without it get.
  const bool narrow_too = Crc32WideClmulSupported();
  if (narrow_too) Register("FileCrc32Clmul128", file_crc_with(Crc32Clmul));
  if (Crc32ClmulSupported()) Register("KernelClmul128", kernel_in_cache(Crc32Clmul));
  if (narrow_too) Register("KernelWideClmul", kernel_in_cache(Crc32WideClmul));
  if (Crc32Clmul512Supported()) Register("KernelClmul512", kernel_in_cache(Crc32Clmul512));

  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  dos.EraseFile(path);

  std::printf("\nMedians of the repetitions (--benchmark_repetitions=N for more):\n");
  const double read = reporter.Median("ReadOnly");
  const double zlib = reporter.Median("ZlibLoop");
  for (const char* name :
       {"ReadOnly", "ReadOnlyParallel", "ZlibLoop", "FileCrc32", "FileCrc32Clmul128",
        "KernelClmul128", "KernelWideClmul", "KernelClmul512"}) {
    if (reporter.Repetitions(name) > 0) {
      std::printf("%-18s %6.2f GB/s  of %zu\n", name, reporter.Median(name),
                  reporter.Repetitions(name));
    }
  }
  if (read <= 0 || zlib <= 0 || reporter.Median("FileCrc32") <= 0) {
    std::printf("Not every figure was measured: no verdict\n");
    return 1;
  }
  const double crc = reporter.Median("FileCrc32");
  PrintGoal("FileCrc32 / zlib loop:", crc / zlib, 2.0);
  // On one processor nothing overlaps the reads: the file is folded where
  // the page cache holds it, which must come close to the reads alone.
  const double wanted = ProcessorsTheProcessMayUse() == 1 ? 0.9 : 0.8;
  PrintGoal("FileCrc32 / read alone:", crc / read, wanted);
  if (narrow_too && reporter.Median("FileCrc32Clmul128") > 0) {
    const double narrow = reporter.Median("FileCrc32Clmul128");
    PrintGoal("128-bit kernel / zlib loop:", narrow / zlib, 2.0);
    PrintGoal("128-bit kernel / read alone:", narrow / read, 0.8);
  }
  return 0;
}
