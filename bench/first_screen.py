#!/usr/bin/env python3
"""How soon the real window shows the first screen of a file's text.

    bench/first_screen.py BIN_DIR FILE... [--rounds N] [--against OTHER_BIN_DIR]

Runs BIN_DIR/vantel on each FILE under Xvfb (with openbox; the script starts them itself when
DISPLAY is not set), rounds interleaved over the files, and measures from the moment the
program is started to its first paint of a pane that holds text (the panes log each paint
through VANTEL_PAINT_LOG: time, focus, text length). The same is measured for a file of one
line, the baseline of the run: the floor of starting the program and showing any text. With
--against, OTHER_BIN_DIR/vantel (another build, such as one from before a change) runs in the
same rounds, interleaved, and the ratio of the medians is printed. Medians and ranges in
milliseconds; a file shows its first screen within 0.1 s when its median is below 100.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def under_xvfb():
    if os.environ.get("DISPLAY"):
        return False
    cmd = ["xvfb-run", "-a", "-s", "-screen 0 1600x1000x24", sys.executable] + sys.argv
    sys.exit(subprocess.call(cmd))


def one_run(vantel, file, work):
    log = os.path.join(work, "paint.log")
    if os.path.exists(log):
        os.remove(log)
    env = dict(os.environ, VANTEL_PAINT_LOG=log, XDG_CONFIG_HOME=os.path.join(work, "xdg"),
               XDG_STATE_HOME=os.path.join(work, "state"))
    args = [vantel] + ([file] if file else [])
    start = time.time()
    proc = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    text = None
    deadline = start + 60
    while time.time() < deadline and text is None:
        time.sleep(0.002)
        try:
            with open(log) as f:
                for line in f:
                    parts = line.split()
                    if len(parts) != 3:
                        continue
                    t, n = float(parts[0]), int(parts[2])
                    if n > 0:
                        text = t
                        break
        except FileNotFoundError:
            pass
    proc.kill()
    proc.wait()
    return None if text is None else (text - start) * 1000


def summary(values):
    values = [v for v in values if v is not None]
    if not values:
        return "n/a"
    return "%.0f [%.0f-%.0f]" % (statistics.median(values), min(values), max(values))


def main():
    under_xvfb()
    args = sys.argv[1:]
    rounds = 5
    other = None
    for flag in ("--rounds", "--against"):
        if flag in args:
            i = args.index(flag)
            if flag == "--rounds":
                rounds = int(args[i + 1])
            else:
                other = os.path.join(args[i + 1], "vantel")
            del args[i:i + 2]
    if len(args) < 2:
        sys.exit(__doc__)
    builds = [os.path.join(args[0], "vantel")] + ([other] if other else [])
    work = tempfile.mkdtemp(prefix="first_screen.")
    small = os.path.join(work, "one-line.txt")
    with open(small, "w") as f:
        f.write("one line\n")
    files = [small] + args[1:]
    wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
    try:
        results = {(b, f): [] for b in builds for f in files}
        # A first run of each warms the page cache and the fonts.
        for b in builds:
            for f in files:
                one_run(b, f, work)
        for _ in range(rounds):
            for f in files:
                for b in builds:
                    results[(b, f)].append(one_run(b, f, work))
        head = "| file | size | first text (ms) |"
        if other:
            head += " other build (ms) | ratio |"
        print(head)
        print("|---" * (head.count("|") - 1) + "|")
        for f in files:
            name = "one line (baseline)" if f == small else os.path.basename(f)
            row = "| %s | %.0f MB | %s |" % (name, os.path.getsize(f) / 1e6,
                                             summary(results[(builds[0], f)]))
            if other:
                a = [v for v in results[(builds[0], f)] if v is not None]
                b = [v for v in results[(builds[1], f)] if v is not None]
                ratio = statistics.median(a) / statistics.median(b) if a and b else float("nan")
                row += " %s | %.2f |" % (summary(results[(builds[1], f)]), ratio)
            print(row)
    finally:
        wm.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
