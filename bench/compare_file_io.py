#!/usr/bin/env python3
"""Loading and saving a large file against the usual tools, in the same run.

    bench/compare_file_io.py BENCH FILE [ROUNDS]

BENCH is a vantel-bench binary, FILE a large text file (vantel-bench gen FILE 100). Each round
runs, one after the other (every other round in the reverse order): vim reading the file,
`vantel-bench load`, then cp, cp followed by sync of the copy, dd with conv=fsync and
`vantel-bench save` to a fresh file beside FILE. The machine's load changes from round to round,
so the figures are medians of interleaved rounds and the ratios are taken against the tools'
medians of the same run. A save is durable (it ends with
an fsync), which plain cp is not: compare it with both.
"""

import os
import re
import statistics
import subprocess
import sys
import time


def run(cmd):
    start = time.perf_counter()
    done = subprocess.run(cmd, capture_output=True, text=True)
    wall = (time.perf_counter() - start) * 1000
    if done.returncode != 0:
        sys.exit(f"{' '.join(cmd)} failed: {done.stderr.strip()}")
    return wall, done.stdout


def field(text, key):
    match = re.search(key + r"=([\d.]+)", text)
    return float(match.group(1)) if match else None


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    bench, path = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) == 4 else 9
    out = os.path.join(os.path.dirname(os.path.abspath(path)), ".compare-file-io.out")
    vim = ["vim", "-u", "NONE", "-i", "NONE", "-n", "-es", "-c", "q!", path]
    tools = {
        "vim": lambda: run(vim),
        "load": lambda: run([bench, "load", path]),
        "cp": lambda: run(["cp", path, out]),
        "cp+sync": lambda: run(["sh", "-c", 'cp "$1" "$2" && sync "$2"', "-", path, out]),
        "dd fsync": lambda: run(["dd", f"if={path}", f"of={out}", "bs=1M", "conv=fsync",
                                 "status=none"]),
        "save": lambda: run([bench, "save", path, out]),
    }
    wall = {name: [] for name in tools}
    inner = {"load": [], "save": []}
    rss = 0
    same = True
    for r in range(rounds):
        # Every other round backwards: a program run just after another one that freed much
        # memory finds its pages ready and runs faster, whichever program it is.
        order = list(tools.items())
        for name, tool in order if r % 2 == 0 else reversed(order):
            if os.path.exists(out):
                os.unlink(out)
            subprocess.run(["sync"])
            ms, text = tool()
            wall[name].append(ms)
            if name in inner:
                inner[name].append(field(text, name + "_ms"))
                rss = max(rss, int(field(text, "peak_rss_kb")))
            if name == "save":
                same = same and subprocess.run(["cmp", "-s", path, out]).returncode == 0
    if os.path.exists(out):
        os.unlink(out)

    med = {name: statistics.median(v) for name, v in wall.items()}
    print(f"{rounds} rounds, file {os.path.getsize(path)} bytes")
    for name in tools:
        print(f"  {name:9s} process median {med[name]:8.1f} ms  best {min(wall[name]):8.1f} ms")
    load, save = statistics.median(inner["load"]), statistics.median(inner["save"])
    print(f"  load_ms median {load:.1f}: {load / med['vim']:.2f} x vim "
          f"(process {med['load'] / med['vim']:.2f} x)")
    print(f"  save_ms median {save:.1f}: {save / med['cp']:.2f} x cp, "
          f"{save / med['cp+sync']:.2f} x cp+sync, {save / med['dd fsync']:.2f} x dd fsync")
    print(f"  peak RSS {rss} kB: {rss * 1024 / os.path.getsize(path):.2f} x the file")
    print(f"  saved files {'identical to' if same else 'DIFFER from'} the input")


if __name__ == "__main__":
    main()
