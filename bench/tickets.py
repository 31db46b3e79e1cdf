#!/usr/bin/env python3
"""Korven against the floor of the work, on the same inbound.

The floor program (floor.c, kept beside the repository in shared/bench) does
only the system calls a run cannot avoid: one listing, and per ticket read the
ticket, stat and CRC the file, rename it, one buffered list line, unlink the
ticket. This script builds inbound directories the way hatchers fill them (CR
LF tickets with Area, Areadesc, Origin, From, To, File, Desc, Ldesc, Crc, Size,
Path, Seenby and Pw lines; 1 KiB files), runs the floor and Korven in
interleaved rounds, each on a fresh copy of the same inbound after a `sync`,
and prints per set:
  - the median ratio Korven / floor of wall time and of CPU time (user + sys),
  - the medians themselves,
  - the peak memory (max RSS) of each, from GNU time in an untimed run,
  - system calls per ticket of each, from `strace -f -c` in an untimed run.
At the end, the growth of peak memory with the number of tickets, in KB per
1,000 tickets, for every file system and number of areas with sets of
different sizes.

usage: bench/tickets.py [path/to/korven] [--sets 1000x10,10000x10] [--rounds N]
                        [--fs disk,tmpfs] [--dir DIR] [--tmpfs-dir DIR]
                        [--floor PATH] [--floor-src floor.c] [--lf] [--quick]
                        [--no-strace] [--lists 10,100000]
  --lf: tickets end their lines with LF alone, as hatchers on Unix write them
  --quick: a smoke run, 1,000 tickets over 10 areas, one round, both file systems
  --lists N,M,...: instead, Korven's CPU per ticket for each set into areas that
      exist already, whose FILES.BBS holds N (then M, ...) entries, and each
      figure against the first: a ticket's cost must not grow with its list
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zlib

ALL_SETS = [(1000, 10), (10000, 10), (10000, 1000), (100000, 100)]
STAT_CALLS = {"stat", "lstat", "fstat", "newfstatat", "fstatat64", "statx", "stat64",
              "lstat64", "fstat64"}
REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def make_inbound(root, tickets, areas, line_end):
    """The template node: in/ with the tickets and their files, files/ empty."""
    inbound = os.path.join(root, "in")
    os.makedirs(inbound)
    os.makedirs(os.path.join(root, "files"))
    for i in range(tickets):
        # The name on disk is spelled as in the ticket: the floor does no
        # letter-case resolution.
        name = "F%07d.ZIP" % i
        data = os.urandom(1024)
        with open(os.path.join(inbound, name), "wb") as f:
            f.write(data)
        lines = [
            "Area BENCH%04d" % (i % areas),
            "Areadesc Benchmark area %d" % (i % areas),
            "Origin 2:5020/1",
            "From 2:5020/10",
            "To 2:5020/999",
            "File " + name,
            "Desc Benchmark file number %d" % i,
            "Ldesc Second line of the description",
            "Crc %08X" % (zlib.crc32(data) & 0xFFFFFFFF),
            "Size %d" % len(data),
            "Path 2:5020/1 1766000000 Sun Dec 20 12:00:00 2026 UTC",
            "Seenby 2:5020/10",
            "Seenby 2:5020/999",
            "Pw SECRET",
        ]
        with open(os.path.join(inbound, "T%07d.TIC" % i), "wb") as f:
            f.write((line_end.join(lines) + line_end).encode("ascii"))


def fill_lists(root, areas, entries, line_end):
    """Makes every area of the set with a list of entries files (each with a
    continuation line) that are not in the area."""
    for area in range(areas):
        area_dir = os.path.join(root, "files", "BENCH%04d" % area)
        os.makedirs(area_dir)
        lines = []
        for i in range(entries):
            lines.append("L%07d.ZIP Listed file number %d" % (i, i))
            lines.append(" >Its second line")
        with open(os.path.join(area_dir, "FILES.BBS"), "wb") as f:
            f.write("".join(line + line_end for line in lines).encode("ascii"))


def compare_lists(korven, sets, sizes, rounds, places, filesystems, line_end):
    """Korven's CPU per ticket into areas whose lists hold each of sizes
    entries, each against the first size's, in interleaved rounds; False
    when a run failed."""
    ok = True
    for fs in filesystems:
        base = places[fs]
        for tickets, areas in sets:
            templates = []
            for entries in sizes:
                template = tempfile.mkdtemp(prefix="korven-bench-template-", dir=base)
                make_inbound(template, tickets, areas, line_end)
                fill_lists(template, areas, entries, line_end)
                templates.append(template)
            runs = [[] for _ in sizes]
            for _ in range(rounds):
                for i, template in enumerate(templates):
                    wall, cpu, complaint, _ = timed_run("korven", korven, template, base, tickets)
                    if complaint:
                        ok = False
                        print("!!! korven did not store every ticket: %s" % complaint)
                    runs[i].append((wall, cpu))
            for template in templates:
                shutil.rmtree(template)
            first = statistics.median(r[1] for r in runs[0])
            for entries, results in zip(sizes, runs):
                cpu = statistics.median(r[1] for r in results)
                wall = statistics.median(r[0] for r in results)
                print("%6d tickets over %4d areas, %-5s, lists of %7d entries: CPU %.1f us "
                      "per ticket (wall %.1f us), %.3f of the first" % (
                          tickets, areas, fs, entries, cpu / tickets * 1e6,
                          wall / tickets * 1e6, cpu / first))
    return ok


def fresh_copy(template, base, record=False):
    run = tempfile.mkdtemp(prefix="korven-bench-run-", dir=base)
    os.rmdir(run)
    shutil.copytree(template, run)
    control = "[Paths]\r\nLogPath %s\r\nFilesPath %s\r\nEchosPath %s\r\n" % (
        run, os.path.join(run, "in"), os.path.join(run, "files"))
    if record:
        os.mkdir(os.path.join(run, "state"))
        control += "StatePath %s\r\n" % os.path.join(run, "state")
    with open(os.path.join(run, "KORVEN.CTL"), "wb") as f:
        f.write(control.encode())
    return run


def command(program, path, run):
    if program == "floor":
        return [path, os.path.join(run, "in"), os.path.join(run, "files")]
    return [path, "-c", os.path.join(run, "KORVEN.CTL")]


def check_run(program, run, tickets, status):
    """A complaint when the run did not store every ticket, else None."""
    left = sum(1 for n in os.listdir(os.path.join(run, "in")) if n.upper().endswith(".TIC"))
    stored = 0
    files = os.path.join(run, "files")
    for area in os.listdir(files):
        area_dir = os.path.join(files, area)
        if os.path.isdir(area_dir):
            stored += sum(1 for n in os.listdir(area_dir) if re.fullmatch(r"F\d{7}\.ZIP", n, re.I))
    problems = []
    if status != 0:
        problems.append("exit status %d" % status)
    if left:
        problems.append("%d tickets left" % left)
    if stored != tickets:
        problems.append("%d of %d files stored" % (stored, tickets))
    if program == "korven":
        log = os.path.join(run, "KORVEN.LOG")
        errors = open(log, "rb").read().count(b"!!! ") if os.path.exists(log) else 0
        if errors:
            problems.append("%d error lines in KORVEN.LOG" % errors)
    return ", ".join(problems) or None


def record_bytes(run):
    """The bytes the record's files hold after a run."""
    record = os.path.join(run, "state", "record")
    if not os.path.isdir(record):
        return 0
    return sum(os.path.getsize(os.path.join(record, n)) for n in os.listdir(record))


def compare_record(korven, sets, rounds, places, filesystems, line_end):
    """Korven with and without its record, in interleaved rounds."""
    ok = True
    for fs in filesystems:
        base = places[fs]
        for tickets, areas in sets:
            template = tempfile.mkdtemp(prefix="korven-bench-template-", dir=base)
            make_inbound(template, tickets, areas, line_end)
            results = {False: [], True: []}
            size = 0
            for _ in range(rounds):
                for record in (False, True):
                    wall, cpu, complaint, kept = timed_run("korven", korven, template, base,
                                                           tickets, record)
                    results[record].append((wall, cpu))
                    size = max(size, kept)
                    if complaint:
                        ok = False
                        print("!!! korven did not store every ticket: %s" % complaint)
            med = {r: [statistics.median(x[i] for x in results[r]) for i in range(2)]
                   for r in results}
            print("%6d tickets over %4d areas, %-5s: with the record / without: wall %.3f "
                  "(%.3f s / %.3f s), CPU %.3f (%.3f s / %.3f s); record %.0f bytes a ticket" % (
                      tickets, areas, fs, med[True][0] / med[False][0], med[True][0],
                      med[False][0], med[True][1] / max(med[False][1], 1e-6), med[True][1],
                      med[False][1], size / tickets))
            shutil.rmtree(template)
    return ok


def timed_run(program, path, template, base, tickets, record=False):
    """(wall s, cpu s, complaint, record bytes) of one run on a fresh copy."""
    run = fresh_copy(template, base, record)
    subprocess.run(["sync"], check=False)
    start = time.perf_counter()
    child = subprocess.Popen(command(program, path, run), stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    complaint = check_run(program, run, tickets, os.waitstatus_to_exitcode(status))
    kept = record_bytes(run)
    shutil.rmtree(run)
    return wall, usage.ru_utime + usage.ru_stime, complaint, kept


def reported_run(program, path, template, base, tool):
    """The report of one untimed run on a fresh copy under tool, a function
    that gives the command before the program's for a report file."""
    run = fresh_copy(template, base)
    handle, report = tempfile.mkstemp(prefix="korven-bench-report-", dir=base)
    os.close(handle)
    subprocess.run(tool(report) + command(program, path, run),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    shutil.rmtree(run)
    with open(report) as f:
        text = f.read()
    os.remove(report)
    return text


def peak_memory(program, path, template, base):
    """Max RSS in KB of one untimed run, from GNU time: a child forked by this
    script would count the script's own memory, which it shares until exec."""
    words = reported_run(program, path, template, base,
                         lambda report: ["/usr/bin/time", "-f", "%M", "-o", report]).split()
    return int(words[-1]) if words and words[-1].isdigit() else 0


def syscalls_per_ticket(program, path, template, base, tickets):
    """(all calls, stat calls) per ticket under strace -f -c, untimed."""
    summary = reported_run(program, path, template, base,
                           lambda report: ["strace", "-f", "-c", "-o", report])
    total = stats = 0
    for line in summary.splitlines():
        fields = line.split()
        # "% time seconds usecs/call calls [errors] syscall"
        if len(fields) < 5 or not fields[3].isdigit() or fields[-1] == "total":
            continue
        total += int(fields[3])
        if fields[-1] in STAT_CALLS:
            stats += int(fields[3])
    return total / tickets, stats / tickets


def find_floor_source(given):
    if given:
        return given
    candidates = [os.path.join(REPO, "..", "shared", "bench", "floor.c")]
    # In a git worktree the repository's own checkout sits beside the shared folder.
    common = subprocess.run(["git", "-C", REPO, "rev-parse", "--path-format=absolute",
                             "--git-common-dir"], capture_output=True, text=True)
    if common.returncode == 0:
        main = os.path.dirname(common.stdout.strip())
        candidates.append(os.path.join(main, "..", "shared", "bench", "floor.c"))
    for candidate in candidates:
        if os.path.exists(candidate):
            return os.path.normpath(candidate)
    sys.exit("floor.c not found (looked at %s): give --floor-src" % ", ".join(candidates))


def build_floor(path, source):
    print("building %s from %s" % (path, source))
    built = subprocess.run(["cc", "-O2", source, "-lisal", "-o", path])
    if built.returncode != 0:
        sys.exit("cannot build the floor program (Debian: apt-get install libisal-dev)")


def parse_sets(text):
    sets = []
    for item in text.split(","):
        tickets, _, areas = item.partition("x")
        sets.append((int(tickets), int(areas)))
    return sets


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("korven", nargs="?", default="build/korven")
    parser.add_argument("--sets", type=parse_sets,
                        default=ALL_SETS, help="TICKETSxAREAS,... (default: all four sets)")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--fs", default="disk,tmpfs", help="disk, tmpfs or disk,tmpfs")
    parser.add_argument("--dir", default=os.environ.get("KORVEN_BENCH_DIR", "/tmp"))
    parser.add_argument("--tmpfs-dir", default="/dev/shm")
    parser.add_argument("--floor", help="the floor program (default: beside korven)")
    parser.add_argument("--floor-src", help="floor.c to build it from when missing")
    parser.add_argument("--lf", action="store_true")
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--no-strace", action="store_true", help="skip the system call counts")
    parser.add_argument("--lists", help="N,M,...: compare CPU per ticket over list sizes")
    parser.add_argument("--record", action="store_true",
                        help="compare Korven keeping its record (StatePath) with Korven without")
    args = parser.parse_args()
    if args.quick:
        args.sets, args.rounds = [(1000, 10)], 1
    line_end = "\n" if args.lf else "\r\n"
    korven = os.path.abspath(args.korven)
    if not os.path.exists(korven):
        sys.exit("no korven at %s: build it first (scripts/test.sh)" % korven)
    places = {"disk": args.dir, "tmpfs": args.tmpfs_dir}
    if args.record:
        print("%d rounds, medians; CPU = user + sys" % args.rounds)
        if not compare_record(korven, args.sets, args.rounds, places, args.fs.split(","),
                              line_end):
            sys.exit(1)
        return
    if args.lists:
        sizes = [int(n) for n in args.lists.split(",")]
        print("%d rounds, medians; CPU = user + sys" % args.rounds)
        if not compare_lists(korven, args.sets, sizes, args.rounds, places,
                             args.fs.split(","), line_end):
            sys.exit(1)
        return
    floor = os.path.abspath(args.floor or os.path.join(os.path.dirname(korven), "floor"))
    if not os.path.exists(floor):
        build_floor(floor, find_floor_source(args.floor_src))
    programs = {"floor": floor, "korven": korven}
    strace = None if args.no_strace else shutil.which("strace")
    if not strace and not args.no_strace:
        print("strace not found: no system call counts")
    timer = os.path.exists("/usr/bin/time")
    if not timer:
        print("GNU time (/usr/bin/time) not found: no peak memory figures")
    print("%d rounds, medians; ratio = Korven / floor; CPU = user + sys" % args.rounds)
    failures = 0
    peaks = {}  # file system -> [(tickets, korven KB, floor KB)]
    for fs in args.fs.split(","):
        base = places[fs]
        for tickets, areas in args.sets:
            template = tempfile.mkdtemp(prefix="korven-bench-template-", dir=base)
            make_inbound(template, tickets, areas, line_end)
            results = {"floor": [], "korven": []}
            for _ in range(args.rounds):
                for program in ("floor", "korven"):
                    wall, cpu, complaint, _ = timed_run(program, programs[program], template,
                                                        base, tickets)
                    results[program].append((wall, cpu))
                    if complaint:
                        failures += 1
                        print("!!! %s did not store every ticket: %s" % (program, complaint))
            pairs = list(zip(results["korven"], results["floor"]))
            wall_ratio = statistics.median(k[0] / f[0] for k, f in pairs)
            cpu_ratio = statistics.median(k[1] / max(f[1], 1e-6) for k, f in pairs)
            med = {p: [statistics.median(r[i] for r in results[p]) for i in range(2)]
                   for p in results}
            peak = {p: peak_memory(p, programs[p], template, base) if timer else 0
                    for p in programs}
            print("%6d tickets over %4d areas, %-5s: wall %5.2f (%.3f s / %.3f s)"
                  "  CPU %5.2f (%.3f s / %.3f s)  peak KB %d / %d" % (
                      tickets, areas, fs, wall_ratio, med["korven"][0], med["floor"][0],
                      cpu_ratio, med["korven"][1], med["floor"][1],
                      peak["korven"], peak["floor"]))
            wall_range = sorted(k[0] / f[0] for k, f in pairs)
            print("       wall ratios from %.2f to %.2f; %.0f tickets/s for Korven" % (
                wall_range[0], wall_range[-1], tickets / med["korven"][0]))
            if strace:
                calls = {p: syscalls_per_ticket(p, programs[p], template, base, tickets)
                         for p in programs}
                if not calls["korven"][0] or not calls["floor"][0]:
                    print("!!! a run under strace counted no system calls")
                print("       system calls per ticket: Korven %.1f (%.1f stat), "
                      "floor %.1f (%.1f stat)" % (calls["korven"] + calls["floor"]))
            if timer:
                # Compared only over the same areas: each area costs memory
                # of its own (its listing, its watch), which is no growth
                # with the tickets.
                peaks.setdefault((fs, areas), []).append(
                    (tickets, peak["korven"], peak["floor"]))
            shutil.rmtree(template)
    for (fs, areas), points in sorted(peaks.items()):
        sizes = sorted(set(p[0] for p in points))
        if len(sizes) < 2:
            continue
        few = [p for p in points if p[0] == sizes[0]]
        many = [p for p in points if p[0] == sizes[-1]]
        span = (sizes[-1] - sizes[0]) / 1000
        growth = [(statistics.median(p[i] for p in many) - statistics.median(p[i] for p in few))
                  / span for i in (1, 2)]
        print("%s: KB of peak memory per 1,000 tickets (%d to %d tickets over %d areas): "
              "Korven %.1f, floor %.1f" % (fs, sizes[0], sizes[-1], areas, growth[0], growth[1]))
    if failures:
        print("!!! %d runs did not store every ticket: their figures are worthless" % failures)
        sys.exit(1)


if __name__ == "__main__":
    main()
