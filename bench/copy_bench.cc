// Moving a file between file systems: PlaceFile copying a 1 GiB file from
// the disk (/tmp) into a tmpfs (/dev/shm), against `cp` followed by `sync`
// of the same file. Reports both times and their ratio (the goal: at most
// 1.1). Fixtures are made with the host directly.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "dos/posix_dos.h"
#include "log/session_log.h"
#include "store/area_paths.h"
#include "store/place_file.h"

namespace {

constexpr std::size_t kFileSize = std::size_t{1} << 30;

std::string MakeTempDir(const std::string& parent) {
  std::string pattern = parent + "/korven-bench-XXXXXX";
  return ::mkdtemp(pattern.data()) == nullptr ? std::string() : pattern + "/";
}

void WriteBigFile(const std::string& path) {
  std::vector<char> block(std::size_t{1} << 20);
  std::uint32_t state = 2463534242u;
  std::ofstream out(path, std::ios::binary);
  for (std::size_t done = 0; done < kFileSize; done += block.size()) {
    for (char& ch : block) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      ch = static_cast<char>(state);
    }
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_CopyAcrossFileSystems(benchmark::State& state) {
  const std::string disk = MakeTempDir("/tmp");
  const std::string memory = MakeTempDir("/dev/shm");
  if (disk.empty() || memory.empty()) {
    state.SkipWithError("needs /tmp and /dev/shm");
    return;
  }
  std::filesystem::create_directories(disk + "in");
  std::filesystem::create_directories(memory + "AREA");
  std::filesystem::create_directories(memory + "cp");
  const std::string master = disk + "master.bin";
  WriteBigFile(master);
  // Neither contender is to pay for writing the master back to the disk.
  ::sync();

  PosixDos dos(PosixDosOptions::Everything());
  SessionLog log(dos);
  log.SetLogDirectory(disk);
  log.Open();
  Settings settings;
  settings.FilesPath = disk + "in/";
  settings.EchosPath = memory;  // same first character: the rename fails, then the copy
  const StoreContext store{dos, log, settings.FilesPath, settings.EchosPath,
                           settings.CreateEchoInfo};

  const std::string cp_command = "cp " + master + " " + memory + "cp/BIG.BIN && sync";
  double korven_seconds = 0;
  double cp_seconds = 0;
  for (auto _ : state) {
    // The inbound file is a second name of the master: PlaceFile erases it.
    ::link(master.c_str(), (disk + "in/BIG.BIN").c_str());
    StoreTarget target;
    if (!ResolveStoreTarget(store, "AREA", "BIG.BIN", target)) state.SkipWithError("no area");
    auto start = std::chrono::steady_clock::now();
    const StoreStatus placed = PlaceFile(store, target);
    const double korven = Seconds(start);
    if (placed != StoreStatus::kDone) state.SkipWithError("PlaceFile failed");
    std::remove((memory + "AREA/BIG.BIN").c_str());

    start = std::chrono::steady_clock::now();
    if (std::system(cp_command.c_str()) != 0) state.SkipWithError("cp failed");
    const double cp = Seconds(start);
    std::remove((memory + "cp/BIG.BIN").c_str());

    state.SetIterationTime(korven);
    korven_seconds += korven;
    cp_seconds += cp;
  }
  log.Close();
  std::filesystem::remove_all(disk);
  std::filesystem::remove_all(memory);

  const double iterations = static_cast<double>(state.iterations());
  state.counters["korven_s"] = korven_seconds / iterations;
  state.counters["cp_sync_s"] = cp_seconds / iterations;
  state.counters["ratio"] = korven_seconds / cp_seconds;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(kFileSize));
}

BENCHMARK(BM_CopyAcrossFileSystems)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
