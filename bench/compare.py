#!/usr/bin/env python3
"""Vantel against vim on whole files, in one table.

    bench/compare.py BUILD_BIN FILE... [--rounds N] [--no-window] [--skip MEASURE,...]

BUILD_BIN is the folder holding vantel-bench and vantel (build/bin). For every FILE (make them
with `vantel-bench gen FILE MB [text|empty|long]`) each round runs, in turn and every other round
in the reverse order, vim and Vantel on: load, save, search for a text that is not there (the
whole file is scanned), replace-all of "the" by "THE", and the time to the first screen. The
machine is shared and noisy, so each figure is the median of the rounds with its range, and each
ratio is Vantel's median over vim's median of the same run.

  load    vim -es reading the file and quitting (the process), against vantel-bench load's
          load_ms (the load alone) and its process
  save    vim's :w! beyond its load (its median subtracted), against save_ms (a durable save,
          ending in fsync; vim's :w also fsyncs)
  search  vim's /TEXT beyond its load, against search_ms
  replace vim's :%s/the/THE/g beyond its load, against replace_ms
  memory  peak resident bytes per line of the file, both processes, and as a multiple of the file;
          Vantel's also with word wrap on (at column 80) against vim's
  first screen  from start to the first screen of the file's text: vim in a terminal (its
          cursor shown again, as it draws the screen after reading the file), Vantel's first
          paint of a pane holding text (bench/first_screen.py's measure: the script runs itself
          under xvfb-run with openbox when there is no display); skipped with --no-window or
          where they are missing
--skip leaves out measures by name (load, save, search, replace, window: the first screen), for
instance one that a build under test has made too slow to wait for.
"""

import atexit
import os
import pty
import re
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from first_screen import one_run as first_text_ms, under_xvfb

# Encoding UTF-8 whatever the locale, as vim users on this desktop have it.
VIM = ["vim", "-u", "NONE", "-i", "NONE", "-n", "-es", "--cmd", "set enc=utf-8"]
MISSING = "zq9xjw7vk"  # a text no corpus holds


# A child's peak resident size as wait4 gives it starts from the size of the process it was
# forked from (exec keeps the larger), so a program started straight from this interpreter
# never reads below the interpreter's own ~18 MB. GNU time, small itself, starts the program
# and reports the peak of that process alone.
GNU_TIME = "/usr/bin/time" if os.access("/usr/bin/time", os.X_OK) else None


def run_rss(cmd, ok_codes=(0,)):
    """Wall milliseconds, stdout and peak resident kB of one child process."""
    peak_file = None
    if GNU_TIME:
        handle, peak_file = tempfile.mkstemp(prefix="compare-peak-")
        os.close(handle)
        cmd = [GNU_TIME, "-q", "-f", "%M", "-o", peak_file] + cmd
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    out = proc.stdout.read().decode(errors="replace")
    _, status, usage = os.wait4(proc.pid, 0)
    wall = (time.perf_counter() - start) * 1000
    code = os.waitstatus_to_exitcode(status)
    peak = usage.ru_maxrss
    if peak_file:
        with open(peak_file) as f:
            text = f.read().split()
        os.unlink(peak_file)
        peak = int(text[-1]) if text and text[-1].isdigit() else peak
    if code not in ok_codes:
        # A shared machine may kill a large run: the round counts without it.
        print(f"note: {' '.join(cmd)} failed ({code})", file=sys.stderr)
        return None
    return wall, out, peak


def field(text, key):
    match = re.search(key + r"=([\d.]+)", text)
    if not match:
        sys.exit(f"no {key} in: {text.strip()}")
    return float(match.group(1))


def vim_screen_ms(path):
    """Milliseconds until vim in a terminal starts showing its screen: it hides the cursor
    while it reads the file and shows it again (ESC [ ? 25 h) as it draws the first screen."""
    start = time.perf_counter()
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["TERM"] = "xterm"
        os.execvp("vim", ["vim", "-u", "NONE", "-i", "NONE", "-n", path])
    seen = b""
    shown = None
    deadline = start + 120
    while time.perf_counter() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.5)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        seen = (seen + chunk)[-4096:]
        if b"\x1b[6n" in chunk or b"\x1b[c" in chunk:
            os.write(fd, b"\x1b[1;1R")
        if b"\x1b[?25h" in seen:
            shown = (time.perf_counter() - start) * 1000
            break
    os.write(fd, b"\x1b:qa!\r")
    try:
        os.waitpid(pid, 0)
    finally:
        os.close(fd)
    return shown


def vantel_screen_ms(bin_dir, path, work):
    """Milliseconds until Vantel's window first paints the file's text (under this script's
    display and window manager; work holds the paint log)."""
    return first_text_ms(os.path.join(bin_dir, "vantel"), path, work)


def describe(values, scale=1.0, digits=1):
    values = [v * scale for v in values if v is not None]
    if not values:
        return "-", None
    med = statistics.median(values)
    return f"{med:9.{digits}f} [{min(values):.{digits}f}-{max(values):.{digits}f}]", med


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    rounds = 5
    if "--rounds" in sys.argv:
        rounds = int(sys.argv[sys.argv.index("--rounds") + 1])
        args.remove(str(rounds))
    skip = set()
    if "--skip" in sys.argv:
        skip = set(sys.argv[sys.argv.index("--skip") + 1].split(","))
        args.remove(sys.argv[sys.argv.index("--skip") + 1])
    window = ("--no-window" not in sys.argv and "window" not in skip and shutil.which("xvfb-run")
              and shutil.which("openbox"))
    if len(args) < 2:
        sys.exit(__doc__)
    work = None
    if window:
        under_xvfb()
        work = tempfile.mkdtemp(prefix="compare.")
        wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        atexit.register(shutil.rmtree, work, True)
        atexit.register(wm.kill)
        time.sleep(1)
    bin_dir, files = args[0], args[1:]
    bench = os.path.join(bin_dir, "vantel-bench")
    table = []
    for path in files:
        size = os.path.getsize(path)
        with open(path, "rb") as f:
            lines = sum(chunk.count(b"\n") for chunk in iter(lambda: f.read(1 << 20), b""))
        out = os.path.join(tempfile.gettempdir(), f".compare-{os.getpid()}.out")
        m = {k: [] for k in ("vim_load", "vim_save", "vim_search", "vim_replace", "vim_rss",
                             "v_load", "v_load_proc", "v_save", "v_search", "v_replace",
                             "v_rss", "v_rss_wrap", "vim_screen", "v_screen")}
        steps = [
            ("vim_load", lambda: run_rss(VIM + ["-c", "q!", path])),
            ("vim_save", lambda: run_rss(VIM + ["-c", f"w! {out}", "-c", "q!", path])),
            ("vim_search", lambda: run_rss(VIM + ["-c", f"silent! /{MISSING}", "-c", "q!", path])),
            ("vim_replace", lambda: run_rss(VIM + ["-c", "silent! %s/the/THE/g", "-c", "q!",
                                                   path])),
            ("v_load", lambda: run_rss([bench, "load", path])),
            ("v_loadwrap", lambda: run_rss([bench, "load", path, "wrap"])),
            ("v_save", lambda: run_rss([bench, "save", path, out])),
            ("v_search", lambda: run_rss([bench, "search", path, MISSING])),
            ("v_replace", lambda: run_rss([bench, "replace-all", path, "the", "THE"])),
        ]
        if window:
            steps += [("vim_screen", lambda: vim_screen_ms(path)),
                      ("v_screen", lambda: vantel_screen_ms(bin_dir, path, work))]
        # (The load runs always: the other measures subtract vim's.)
        steps = [(n, f) for n, f in steps if n.split("_")[1] not in skip - {"load"}]
        for r in range(rounds):
            for name, step in steps if r % 2 == 0 else list(reversed(steps)):
                if os.path.exists(out):
                    os.unlink(out)
                result = step()
                if result is None:
                    continue
                if name.endswith("screen"):
                    m[name].append(result)
                    continue
                wall, text, rss = result
                if name == "vim_load":
                    m["vim_load"].append(wall)
                    m["vim_rss"].append(rss)
                elif name.startswith("vim_"):
                    m[name].append(wall)  # the load is subtracted below
                elif name == "v_loadwrap":
                    m["v_rss_wrap"].append(rss)
                elif name == "v_load":
                    m["v_load"].append(field(text, "load_ms"))
                    m["v_load_proc"].append(wall)
                    m["v_rss"].append(rss)
                else:
                    key = {"v_save": "save_ms", "v_search": "search_ms",
                           "v_replace": "replace_ms"}[name]
                    m[name].append(field(text, key))
        if os.path.exists(out):
            os.unlink(out)
        vim_load = statistics.median(m["vim_load"])
        for k in ("vim_save", "vim_search", "vim_replace"):
            m[k] = [max(v - vim_load, 0.0) for v in m[k]]
        table.append((path, size, lines, m))

    print(f"{rounds} interleaved rounds; milliseconds (memory: bytes per line), median [range]; "
          "ratio = Vantel / vim")
    print(f"{'file':24s} {'measure':16s} {'Vantel':>26s} {'vim':>26s} {'ratio':>7s}")
    for path, size, lines, m in table:
        name = os.path.basename(path)
        rows = [
            ("load", m["v_load"], m["vim_load"], 1, 1),
            ("load (process)", m["v_load_proc"], m["vim_load"], 1, 1),
            ("save", m["v_save"], m["vim_save"], 1, 1),
            ("search", m["v_search"], m["vim_search"], 1, 1),
            ("replace", m["v_replace"], m["vim_replace"], 1, 1),
            ("memory/line", m["v_rss"], m["vim_rss"], 1024 / max(lines, 1), 1024 / max(lines, 1)),
            ("memory/file", m["v_rss"], m["vim_rss"], 1024 / size, 1024 / size),
            ("memory/file wrap", m["v_rss_wrap"], m["vim_rss"], 1024 / size, 1024 / size),
            ("first screen", m["v_screen"], m["vim_screen"], 1, 1),
        ]
        for label, ours, theirs, s1, s2 in rows:
            digits = 3 if label.startswith("memory/file") else 1
            a, am = describe(ours, s1, digits)
            b, bm = describe(theirs, s2, digits)
            ratio = f"{am / bm:7.2f}" if am is not None and bm else "      -"
            print(f"{name:24s} {label:16s} {a:>26s} {b:>26s} {ratio}")
        print(f"{'':24s} ({size} bytes, {lines} lines)")


if __name__ == "__main__":
    main()
