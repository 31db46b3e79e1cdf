#!/usr/bin/env python3
"""Times "korven explain NAME" over a record of 1,000 and of 1,000,000
tickets: the record keeps each name's entries in a file of their own of
4096, and the last runs' entries in up to 7 segments that explain reads
only the index and the name's lines of, so the time should barely grow
with the record.

    bench/record_explain.py build/korven [--sizes 1000,1000000] [--dir /tmp]

Each record is written here the way runs write it (one stored entry and
one ticket-name line per ticket, about as long as a run's), then explain
runs --repeat times for a name in it; the median time of each size and
the ratio of the largest to the smallest are printed.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time
import zlib


def upper_hash_slot(name):
    value = 2166136261
    for byte in name.upper().encode("latin-1"):
        value ^= byte
        value = (value * 16777619) & 0xFFFFFFFF
    return "%03X" % (value % 4096)


def line(fields):
    text = "\t".join("%s=%s" % field for field in fields)
    return "%s\t~%08x\n" % (text, zlib.crc32(text.encode("latin-1")) & 0xFFFFFFFF)


def segment_text(lines):
    """A segment of (slot, line) pairs: the lines by slot, an index, a trailer."""
    text, index = [], []
    offset = 0
    for slot in sorted(set(slot for slot, _ in lines)):
        chunk = "".join(line for s, line in lines if s == slot)
        index.append("#%s %d %d\n" % (slot, offset, len(chunk.encode("latin-1"))))
        text.append(chunk)
        offset += len(chunk.encode("latin-1"))
    return "".join(text) + "".join(index) + "#index %012d\n" % offset


def write_record(state, tickets, segments):
    record = os.path.join(state, "record")
    os.makedirs(record)
    with open(os.path.join(record, "VERSION"), "w") as f:
        f.write("Korven record 2\n")
    with open(os.path.join(record, "PRUNED"), "w") as f:
        f.write(time.strftime("%Y-%m-%d") + "\n")
    files = {}
    # The newest tickets in segments, as the last runs left them.
    per_segment = min(10000, tickets // (2 * segments)) if segments else 0
    in_files = tickets - per_segment * segments
    segment_lines = []
    for i in range(tickets):
        name, tic, area = "F%07d.ZIP" % i, "T%07d.TIC" % i, "BENCH%04d" % (i % 10)
        stamp = time.strftime("%Y-%m-%d %H:%M:%S")
        entry = line([
            ("k", "ticket"), ("t", stamp), ("tic", tic), ("in", "/var/spool/ftn/inb/"),
            ("from", "2:5020/10"), ("origin", "2:5020/1"), ("area", area), ("file", name),
            ("size", "1024"), ("crc", "%08X" % i), ("result", "stored"),
            ("stored", "/var/spool/ftn/fileecho/%s/%s" % (area, name)),
            ("desc", "Benchmark file number %d" % i), ("ldesc", "Second line"),
            ("disposal", "erased"), ("log", "Loading %s:" % tic),
            ("log", ">>> File was hatched by 2:5020/1."), ("log", ">>> File comes from 2:5020/10."),
            ("log", ">>> Moving file %s to fileecho %s." % (name, area))])
        pointer = line([("k", "tic"), ("tic", tic), ("file", name)])
        if i < in_files:
            files.setdefault(upper_hash_slot(name), []).append(entry)
            files.setdefault(upper_hash_slot(tic), []).append(pointer)
            continue
        segment_lines += [(upper_hash_slot(name), entry), (upper_hash_slot(tic), pointer)]
        if len(segment_lines) == 2 * per_segment:
            os.makedirs(os.path.join(record, "SEGMENTS"), exist_ok=True)
            number = (i - in_files) // per_segment + 1
            with open(os.path.join(record, "SEGMENTS", "%08d.SEG" % number), "w",
                      encoding="latin-1") as f:
                f.write(segment_text(segment_lines))
            segment_lines = []
    for slot, lines in files.items():
        with open(os.path.join(record, slot + ".TXT"), "w", encoding="latin-1") as f:
            f.writelines(lines)
    return sum(os.path.getsize(os.path.join(top, n))
               for top, _, names in os.walk(record) for n in names)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("korven", nargs="?", default="build/korven")
    parser.add_argument("--sizes", default="1000,1000000")
    parser.add_argument("--dir", default=os.environ.get("KORVEN_BENCH_DIR", "/tmp"))
    parser.add_argument("--repeat", type=int, default=31)
    parser.add_argument("--segments", type=int, default=7,
                        help="segments the last runs left, not merged yet (at most 7)")
    args = parser.parse_args()
    korven = os.path.abspath(args.korven)
    medians = {}
    for tickets in [int(n) for n in args.sizes.split(",")]:
        node = tempfile.mkdtemp(prefix="korven-bench-record-", dir=args.dir)
        for sub in ("in", "files", "state"):
            os.makedirs(os.path.join(node, sub), exist_ok=True)
        size = write_record(os.path.join(node, "state"), tickets, args.segments)
        control = os.path.join(node, "KORVEN.CTL")
        with open(control, "w") as f:
            f.write("[Paths]\r\nLogPath %s\r\nFilesPath %s/in\r\nEchosPath %s/files\r\n"
                    "StatePath %s/state\r\n" % (node, node, node, node))
        name = "F%07d.ZIP" % (tickets // 2)
        times = []
        for _ in range(args.repeat):
            start = time.perf_counter()
            done = subprocess.run([korven, "-c", control, "explain", name, "--json"],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            times.append(time.perf_counter() - start)
            if done.returncode != 0 or name.encode() not in done.stdout:
                raise SystemExit("!!! explain %s found nothing" % name)
        medians[tickets] = statistics.median(times)
        print("%8d tickets, record %6.1f MB (%.0f bytes a ticket): explain %.2f ms" % (
            tickets, size / 1e6, size / tickets, medians[tickets] * 1000))
        shutil.rmtree(node)
    sizes = sorted(medians)
    print("largest / smallest: %.2f (goal: at most 2)" % (medians[sizes[-1]] / medians[sizes[0]]))


if __name__ == "__main__":
    main()
