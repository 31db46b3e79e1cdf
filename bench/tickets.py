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
  - the medians themselves, and per ticket,
  - the peak memory (max RSS) of each, from GNU time run directly on the
    program in an untimed run (a child of this script would count the
    script's own pages as its high-water mark),
  - system calls per ticket of each, from `strace -f -c` in an untimed run.
Before the sets, the empty run: the node with nothing waiting, as a mailer
starts it after every session, run 50 times (--empty-runs) in turns with the
floor on the same empty inbound: median and 95th percentile of the wall
time, and the system calls of one run.
After each file system's sets, the new-areas set: the same tickets once into
areas made by the run and once into areas that exist already (empty), the
difference per area for each program, and Korven's without ECHOINFO.TXT, so
that the descriptor's share shows.
At the end, the growth of peak memory with the number of tickets, in KB per
1,000 tickets, for every file system and number of areas with sets of
different sizes.

usage: bench/tickets.py [path/to/korven] [--sets 1000x10,10000x10] [--rounds N]
                        [--fs disk,tmpfs] [--dir DIR] [--tmpfs-dir DIR]
                        [--floor PATH] [--floor-src floor.c] [--lf] [--quick]
                        [--no-strace] [--lists 10,100000] [--empty-runs N]
                        [--new-areas N]
  --lf: tickets end their lines with LF alone, as hatchers on Unix write them
  --quick: a smoke run, 1,000 tickets over 10 areas, one round, both file systems
  --lists N,M,...: instead, Korven's CPU per ticket for each set into areas that
      exist already, whose FILES.BBS holds N (then M, ...) entries, and each
      figure against the first: a ticket's cost must not grow with its list
  --empty-runs N: runs in the empty-run set (0: none)
  --new-areas N: tickets, each into an area of its own, in the new-areas set
      (0: none)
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


def write_control_file(run, misc="", record=False):
    control = "[Paths]\r\nLogPath %s\r\nFilesPath %s\r\nEchosPath %s\r\n" % (
        run, os.path.join(run, "in"), os.path.join(run, "files"))
    if record:
        os.mkdir(os.path.join(run, "state"))
        control += "StatePath %s\r\n" % os.path.join(run, "state")
    if misc:
        control += "[Misc]\r\n" + misc
    with open(os.path.join(run, "KORVEN.CTL"), "wb") as f:
        f.write(control.encode())


def fresh_copy(template, base, misc="", record=False):
    run = tempfile.mkdtemp(prefix="korven-bench-run-", dir=base)
    os.rmdir(run)
    shutil.copytree(template, run)
    write_control_file(run, misc, record)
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


def run_once(argv):
    """(wall s, cpu s, exit code) of one run of argv."""
    start = time.perf_counter()
    child = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    return wall, usage.ru_utime + usage.ru_stime, os.waitstatus_to_exitcode(status)


def record_bytes(run):
    """The bytes the record's files hold after a run."""
    record = os.path.join(run, "state", "record")
    if not os.path.isdir(record):
        return 0
    return sum(os.path.getsize(os.path.join(top, n))
               for top, _, names in os.walk(record) for n in names)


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
                                                           tickets, record=record)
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


def timed_run(program, path, template, base, tickets, misc="", record=False):
    """(wall s, cpu s, complaint, record bytes) of one run on a fresh copy."""
    run = fresh_copy(template, base, misc, record)
    subprocess.run(["sync"], check=False)
    wall, cpu, status = run_once(command(program, path, run))
    complaint = check_run(program, run, tickets, status)
    kept = record_bytes(run)
    shutil.rmtree(run)
    return wall, cpu, complaint, kept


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
    return count_syscalls(summary, tickets)


def count_syscalls(summary, tickets):
    """(all calls, stat calls) per ticket from a strace -c summary."""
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


def percentile(values, share):
    """The value below which share of the sorted values lie (nearest rank)."""
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, max(0, int(round(share * len(ordered))) - 1))]


def empty_run_set(programs, base, runs, strace):
    """The node with no ticket waiting, run in turns with the floor; False
    when a run failed. The node is made once and kept, its log growing, as
    on a node that a mailer starts after every session."""
    node = tempfile.mkdtemp(prefix="korven-bench-empty-", dir=base)
    os.makedirs(os.path.join(node, "in"))
    os.makedirs(os.path.join(node, "files"))
    write_control_file(node)
    walls = {"floor": [], "korven": []}
    ok = True
    # The first run makes the log: a node runs with one as a rule.
    run_once(command("korven", programs["korven"], node))
    for _ in range(runs):
        for program in ("floor", "korven"):
            wall, _, status = run_once(command(program, programs[program], node))
            if status != 0:
                ok = False
                print("!!! %s failed on the empty inbound: exit status %d" % (program, status))
            walls[program].append(wall)
    figures = {p: (statistics.median(w), percentile(w, 0.95)) for p, w in walls.items()}
    calls = {}
    if strace:
        for program in programs:
            handle, report = tempfile.mkstemp(prefix="korven-bench-report-", dir=base)
            os.close(handle)
            subprocess.run(["strace", "-f", "-c", "-o", report] +
                           command(program, programs[program], node),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
            with open(report) as f:
                calls[program] = count_syscalls(f.read(), 1)[0]
            os.remove(report)
    shutil.rmtree(node)
    k, f = figures["korven"], figures["floor"]
    print("empty run, %d runs: wall %5.2f (median %.2f ms / %.2f ms), 95th percentile "
          "%.2f ms / %.2f ms, %.2f of Korven's median" % (
              runs, k[0] / f[0], k[0] * 1e3, f[0] * 1e3, k[1] * 1e3, f[1] * 1e3, k[1] / k[0]))
    if calls:
        print("       system calls: Korven %d, floor %d" % (calls["korven"], calls["floor"]))
    return ok


def make_existing_areas(template, areas):
    """Makes every area of the set, each with an empty list."""
    for area in range(areas):
        area_dir = os.path.join(template, "files", "BENCH%04d" % area)
        os.makedirs(area_dir)
        open(os.path.join(area_dir, "FILES.BBS"), "wb").close()


def new_areas_set(programs, base, fs, tickets, rounds, line_end):
    """The cost of an area made by the run: tickets, each into an area of its
    own, once into new areas and once into areas that exist already, in
    interleaved rounds; per area, the difference of the medians. False when
    a run failed."""
    fresh = tempfile.mkdtemp(prefix="korven-bench-template-", dir=base)
    make_inbound(fresh, tickets, tickets, line_end)
    existing = tempfile.mkdtemp(prefix="korven-bench-template-", dir=base)
    shutil.rmtree(existing)
    shutil.copytree(fresh, existing)
    make_existing_areas(existing, tickets)
    # Korven without ECHOINFO.TXT as a third program, on the new areas only.
    variants = [("floor", fresh, ""), ("floor", existing, ""), ("korven", fresh, ""),
                ("korven", existing, ""), ("korven", fresh, "CreateEchoInfo OFF\r\n")]
    results = [[] for _ in variants]
    ok = True
    for _ in range(rounds):
        for i, (program, template, misc) in enumerate(variants):
            wall, cpu, complaint, _ = timed_run(program, programs[program], template, base,
                                                tickets, misc)
            if complaint:
                ok = False
                print("!!! %s did not store every ticket: %s" % (program, complaint))
            results[i].append((wall, cpu))
    shutil.rmtree(fresh)
    shutil.rmtree(existing)
    med = [[statistics.median(r[j] for r in runs) for j in range(2)] for runs in results]
    per_area = [[(med[new][j] - med[old][j]) / tickets for j in range(2)]
                for new, old in ((0, 1), (2, 3), (4, 3))]
    floor, korven, bare = per_area
    print("%6d new areas, %-5s: per area wall %5.2f (%.1f us / %.1f us)  CPU %5.2f "
          "(%.1f us / %.1f us)" % (
              tickets, fs, korven[0] / max(floor[0], 1e-9), korven[0] * 1e6, floor[0] * 1e6,
              korven[1] / max(floor[1], 1e-9), korven[1] * 1e6, floor[1] * 1e6))
    share = [(korven[j] - bare[j]) / korven[j] if korven[j] > 0 else 0 for j in range(2)]
    print("       without ECHOINFO.TXT: Korven %.1f us wall, %.1f us CPU per area; "
          "the descriptor's share %.0f %% of wall, %.0f %% of CPU" % (
              bare[0] * 1e6, bare[1] * 1e6, share[0] * 100, share[1] * 100))
    return ok


def find_floor_source(given, name="floor.c"):
    if given:
        return given
    candidates = [os.path.join(REPO, "..", "shared", "bench", name)]
    # In a git worktree the repository's own checkout sits beside the shared folder.
    common = subprocess.run(["git", "-C", REPO, "rev-parse", "--path-format=absolute",
                             "--git-common-dir"], capture_output=True, text=True)
    if common.returncode == 0:
        main = os.path.dirname(common.stdout.strip())
        candidates.append(os.path.join(main, "..", "shared", "bench", name))
    for candidate in candidates:
        if os.path.exists(candidate):
            return os.path.normpath(candidate)
    sys.exit("%s not found (looked at %s): give --floor-src" % (name, ", ".join(candidates)))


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


# The hub set: every ticket comes from the uplink and is passed on to every
# link, over a Binkley-style outbound, by Korven and by floor_hub.c (the same
# work with its irreducible calls). Korven also runs each set with no area
# configured, as a leaf, so that the cost of the forwards alone shows.
HUB_SETS = [(1000, 10, 20), (100, 10, 200)]
HUB_ADDRESS = "2:5020/999"  # the To of every ticket: the hub is that node
HUB_UPLINK = "2:5020/10"
FLOW_FILE = re.compile(r"[0-9a-f]{8}\.[fchdi]lo")
# Links an [Areas] row names, so that a row stays well under 255 characters.
LINKS_PER_ROW = 12


def hub_link(i):
    """The address floor_hub gives link i."""
    return "2:5020/%d" % (1000 + i)


def hub_control(run, areas, links):
    """KORVEN.CTL of the hub: its uplink sends every area, every link takes it."""
    lines = ["[Paths]", "LogPath " + run, "FilesPath " + os.path.join(run, "in"),
             "EchosPath " + os.path.join(run, "files")]
    if links:
        lines += ["Outbound " + os.path.join(run, "out"), "[Misc]", "Address " + HUB_ADDRESS]
    lines += ["[Links]", HUB_UPLINK + " SECRET"]
    lines += ["%s SECRET" % hub_link(i) for i in range(links)]
    if links:
        lines.append("[Areas]")
        for area in range(areas):
            downlinks = [">" + hub_link(i) for i in range(links)]
            for start in range(0, links, LINKS_PER_ROW):
                row = downlinks[start:start + LINKS_PER_ROW]
                if start == 0:
                    row = ["<" + HUB_UPLINK] + row
                lines.append(" ".join(["BENCH%04d" % area] + row))
    return "".join(line + "\r\n" for line in lines)


def hub_fresh_copy(template, base, areas, links):
    run = tempfile.mkdtemp(prefix="korven-bench-run-", dir=base)
    os.rmdir(run)
    shutil.copytree(template, run)
    os.makedirs(os.path.join(run, "out"))
    with open(os.path.join(run, "KORVEN.CTL"), "wb") as f:
        f.write(hub_control(run, areas, links).encode())
    return run


def hub_command(program, path, run, links):
    if program == "floor":
        return [path, os.path.join(run, "in"), os.path.join(run, "files"),
                os.path.join(run, "out"), str(links)]
    return [path, "-c", os.path.join(run, "KORVEN.CTL")]


def check_forwards(run, tickets, links):
    """Complaints about the outbound: each link's flow file names every
    ticket's file and ticket once, each an existing file, and no .bsy is left."""
    problems = []
    lines = 0
    missing = 0
    flows = 0
    out = os.path.join(run, "out")
    for directory, _, names in os.walk(out):
        for name in names:
            if name.endswith(".bsy"):
                problems.append("%s left" % name)
            if not FLOW_FILE.fullmatch(name):
                continue
            flows += 1
            with open(os.path.join(directory, name), "rb") as f:
                for line in f.read().decode().splitlines():
                    lines += 1
                    path = line[1:] if line[:1] in "^#~" else line
                    missing += not os.path.exists(path)
    if flows != links:
        problems.append("%d flow files for %d links" % (flows, links))
    if lines != 2 * tickets * links:
        problems.append("%d flow lines for %d forwards" % (lines, tickets * links))
    if missing:
        problems.append("%d flow lines name no file" % missing)
    return problems


def hub_timed_run(program, path, template, base, tickets, areas, links):
    """(wall s, cpu s, complaint) of one run on a fresh copy; links 0: none
    configured, a leaf's run."""
    run = hub_fresh_copy(template, base, areas, links)
    subprocess.run(["sync"], check=False)
    start = time.perf_counter()
    child = subprocess.Popen(hub_command(program, path, run, links), stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    complaint = check_run(program, run, tickets, os.waitstatus_to_exitcode(status))
    problems = [complaint] if complaint else []
    if links:
        problems += check_forwards(run, tickets, links)
    shutil.rmtree(run)
    return wall, usage.ru_utime + usage.ru_stime, ", ".join(problems) or None


def hub_reported_run(program, path, template, base, areas, links, tool):
    run = hub_fresh_copy(template, base, areas, links)
    handle, report = tempfile.mkstemp(prefix="korven-bench-report-", dir=base)
    os.close(handle)
    subprocess.run(tool(report) + hub_command(program, path, run, links),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    shutil.rmtree(run)
    with open(report) as f:
        text = f.read()
    os.remove(report)
    return text


def hub_sets(korven, floor_hub, sets, rounds, places, filesystems, line_end, strace, timer):
    """Runs every hub set; the number of runs that did not do the whole work."""
    failures = 0
    peaks = {}  # (file system, areas, links) -> [(tickets, korven KB, floor KB)]
    programs = {"floor": floor_hub, "korven": korven}
    print("hub sets: %d rounds, medians; ratio = Korven / floor; CPU = user + sys; "
          "per forward = (run - the same run with no links) / forwards" % rounds)
    for fs in filesystems:
        base = places[fs]
        for tickets, areas, links in sets:
            template = tempfile.mkdtemp(prefix="korven-bench-template-", dir=base)
            make_inbound(template, tickets, areas, line_end)
            variants = [(p, n) for p in ("floor", "korven") for n in (links, 0)]
            results = {v: [] for v in variants}
            for _ in range(rounds):
                for program, n in variants:
                    wall, cpu, complaint = hub_timed_run(program, programs[program], template,
                                                         base, tickets, areas, n)
                    results[(program, n)].append((wall, cpu))
                    if complaint:
                        failures += 1
                        print("!!! %s with %d links did not do the whole work: %s" % (
                            program, n, complaint))
            med = {v: [statistics.median(r[i] for r in results[v]) for i in range(2)]
                   for v in variants}
            pairs = list(zip(results[("korven", links)], results[("floor", links)]))
            wall_ratio = statistics.median(k[0] / f[0] for k, f in pairs)
            cpu_ratio = statistics.median(k[1] / max(f[1], 1e-6) for k, f in pairs)
            forwards = tickets * links
            per_forward = {p: [(med[(p, links)][i] - med[(p, 0)][i]) / forwards * 1e6
                               for i in range(2)] for p in programs}
            peak = {}
            for p in programs:
                words = hub_reported_run(
                    p, programs[p], template, base, areas, links,
                    lambda report: ["/usr/bin/time", "-f", "%M", "-o", report]).split() \
                    if timer else []
                peak[p] = int(words[-1]) if words and words[-1].isdigit() else 0
            print("%5d tickets, %3d areas, %4d links, %-5s: wall %5.2f (%.3f s / %.3f s)"
                  "  CPU %5.2f (%.3f s / %.3f s)  peak KB %d / %d" % (
                      tickets, areas, links, fs, wall_ratio, med[("korven", links)][0],
                      med[("floor", links)][0], cpu_ratio, med[("korven", links)][1],
                      med[("floor", links)][1], peak["korven"], peak["floor"]))
            print("       per forward: Korven CPU %.1f us (wall %.1f us), floor CPU %.1f us "
                  "(wall %.1f us); with no links: Korven %.3f s CPU, floor %.3f s" % (
                      per_forward["korven"][1], per_forward["korven"][0],
                      per_forward["floor"][1], per_forward["floor"][0],
                      med[("korven", 0)][1], med[("floor", 0)][1]))
            if strace:
                calls = {}
                for p in programs:
                    counts = []
                    for n in (links, 0):
                        summary = hub_reported_run(
                            p, programs[p], template, base, areas, n,
                            lambda report: ["strace", "-f", "-c", "-o", report])
                        counts.append(sum(int(f[3]) for f in (l.split() for l in
                                                                summary.splitlines())
                                          if len(f) >= 5 and f[3].isdigit() and f[-1] != "total"))
                    calls[p] = (counts[0] - counts[1]) / forwards
                print("       system calls per forward: Korven %.1f, floor %.1f" % (
                    calls["korven"], calls["floor"]))
            if timer:
                peaks.setdefault((fs, areas, links), []).append(
                    (tickets, peak["korven"], peak["floor"]))
            shutil.rmtree(template)
    for (fs, areas, links), points in sorted(peaks.items()):
        sizes = sorted(set(p[0] for p in points))
        if len(sizes) < 2:
            continue
        few = [p for p in points if p[0] == sizes[0]]
        many = [p for p in points if p[0] == sizes[-1]]
        span = (sizes[-1] - sizes[0]) / 1000
        growth = [(statistics.median(p[i] for p in many) - statistics.median(p[i] for p in few))
                  / span for i in (1, 2)]
        print("%s: KB of peak memory per 1,000 tickets (%d to %d tickets, %d areas, %d links): "
              "Korven %.1f, floor %.1f" % (fs, sizes[0], sizes[-1], areas, links, *growth))
    return failures


def parse_hub_sets(text):
    sets = []
    for item in text.split(","):
        tickets, areas, links = (int(n) for n in item.split("x"))
        sets.append((tickets, areas, links))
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
    parser.add_argument("--empty-runs", type=int, default=50)
    parser.add_argument("--new-areas", type=int, default=1000)
    parser.add_argument("--hub", action="store_true", help="the hub sets against floor_hub.c")
    parser.add_argument("--hub-sets", type=parse_hub_sets, default=HUB_SETS,
                        help="TICKETSxAREASxLINKS,... (default: 1000x10x20,100x10x200)")
    parser.add_argument("--record", action="store_true",
                        help="compare Korven keeping its record (StatePath) with Korven without")
    args = parser.parse_args()
    if args.quick:
        args.sets, args.rounds = [(1000, 10)], 1
        args.empty_runs, args.new_areas = min(args.empty_runs, 10), min(args.new_areas, 100)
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
    floor_name = "floor_hub" if args.hub else "floor"
    floor = os.path.abspath(args.floor or os.path.join(os.path.dirname(korven), floor_name))
    if not os.path.exists(floor):
        build_floor(floor, find_floor_source(args.floor_src, floor_name + ".c"))
    programs = {"floor": floor, "korven": korven}
    strace = None if args.no_strace else shutil.which("strace")
    if not strace and not args.no_strace:
        print("strace not found: no system call counts")
    timer = os.path.exists("/usr/bin/time")
    if not timer:
        print("GNU time (/usr/bin/time) not found: no peak memory figures")
    if args.hub:
        if args.quick:
            args.hub_sets = [HUB_SETS[0]]
        if hub_sets(korven, floor, args.hub_sets, args.rounds, places, args.fs.split(","),
                    line_end, strace, timer):
            print("!!! some runs did not do the whole work: their figures are worthless")
            sys.exit(1)
        return
    print("%d rounds, medians; ratio = Korven / floor; CPU = user + sys" % args.rounds)
    failures = 0
    if args.empty_runs > 0:
        fs = args.fs.split(",")[0]
        print("empty run on %s:" % fs)
        if not empty_run_set(programs, places[fs], args.empty_runs, strace):
            failures += 1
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
            print("       per ticket: wall %.1f us / %.1f us, CPU %.1f us / %.1f us" % (
                med["korven"][0] / tickets * 1e6, med["floor"][0] / tickets * 1e6,
                med["korven"][1] / tickets * 1e6, med["floor"][1] / tickets * 1e6))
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
        if args.new_areas > 0:
            if not new_areas_set(programs, base, fs, args.new_areas, args.rounds, line_end):
                failures += 1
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
