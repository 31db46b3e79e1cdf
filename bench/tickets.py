#!/usr/bin/env python3
"""Tickets per second of one Korven run over a large inbound.

Builds inbound directories the way real hatchers fill them (CR LF tickets with
Area, Areadesc, Origin, From, To, File, Desc, Ldesc, Crc, Size, Path, Seenby and
Pw lines; 1 KiB files; upper-case names in the tickets, lower-case names on
disk for half of them), runs korven once on a fresh copy of each, and prints
tickets per second.

usage: bench/tickets.py [path/to/korven] [--dir DIR] [--lf]
  --lf: tickets end their lines with LF alone, as hatchers on Unix write them
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zlib

CASES = [(1000, 10), (10000, 10), (10000, 1000)]


def make_node(root, tickets, areas, line_end):
    inbound = os.path.join(root, "in")
    os.makedirs(inbound)
    os.makedirs(os.path.join(root, "files"))
    for i in range(tickets):
        name = "F%07d.ZIP" % i
        data = os.urandom(1024)
        disk_name = name.lower() if i % 2 else name
        with open(os.path.join(inbound, disk_name), "wb") as f:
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
    control = "[Paths]\r\nLogPath %s\r\nFilesPath %s\r\nEchosPath %s\r\n" % (
        root, os.path.join(root, "in"), os.path.join(root, "files"))
    with open(os.path.join(root, "KORVEN.CTL"), "wb") as f:
        f.write(control.encode())


def run_case(korven, base, tickets, areas, line_end):
    template = tempfile.mkdtemp(prefix="korven-bench-template-", dir=base)
    make_node(template, tickets, areas, line_end)
    run = template + "-run"
    shutil.copytree(template, run)
    # The control file names the template's paths; point it at the copy.
    ctl = os.path.join(run, "KORVEN.CTL")
    with open(ctl, "rb") as f:
        text = f.read().replace(template.encode(), run.encode())
    with open(ctl, "wb") as f:
        f.write(text)
    shutil.copy2(korven, os.path.join(run, "korven"))
    subprocess.run(["sync"], check=False)
    start = time.perf_counter()
    subprocess.run([os.path.join(run, "korven")], check=True, stdout=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    left = [n for n in os.listdir(os.path.join(run, "in")) if n.upper().endswith(".TIC")]
    errors = open(os.path.join(run, "KORVEN.LOG"), "rb").read().count(b"!!! Error")
    shutil.rmtree(template)
    shutil.rmtree(run)
    return elapsed, left, errors


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("korven", nargs="?", default="build/korven")
    parser.add_argument("--dir", default=os.environ.get("KORVEN_BENCH_DIR", tempfile.gettempdir()))
    parser.add_argument("--lf", action="store_true")
    args = parser.parse_args()
    line_end = "\n" if args.lf else "\r\n"
    korven = os.path.abspath(args.korven)
    if not os.path.exists(korven):
        sys.exit("no korven at %s: build it first (scripts/test.sh)" % korven)
    for tickets, areas in CASES:
        elapsed, left, errors = run_case(korven, args.dir, tickets, areas, line_end)
        note = "" if not left and not errors else "  (%d tickets left, %d error lines!)" % (
            len(left), errors)
        print("%6d tickets over %4d areas: %8.0f tickets/s  (%.2f s)%s" % (
            tickets, areas, tickets / elapsed, elapsed, note))


if __name__ == "__main__":
    main()
