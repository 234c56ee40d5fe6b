#!/usr/bin/python3
"""Pulls the virtual board out and puts it back at random moments while programs reopen it, and
prints what came of it: the cycles done, the opens that worked and failed, how the launcher
ended, whether its testbed folder is gone.

    bench/virtual_board_churn.py [--build build/default] [--cycles 10000] [--max-gap-ms 50]
                                 [--programs 1] [--seed 1]

Each cycle types "unplug" and then "plug" into the launcher, each after a random pause of 0 to
max-gap ms; each program (the tests' board_probe) opens the board, reads port A and closes it
every 2 ms meanwhile.
"""

import argparse
import os
import random
import re
import subprocess
import sys
import tempfile
import threading
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build/default")
    parser.add_argument("--cycles", type=int, default=10000)
    parser.add_argument("--max-gap-ms", type=float, default=50)
    parser.add_argument("--programs", type=int, default=1)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    launcher = os.path.join(args.build, "virtual_board", "fx2-virtual-board")
    probe = os.path.join(args.build, "tests", "virtual_board", "board_probe")
    rng = random.Random(args.seed)
    with tempfile.TemporaryDirectory() as scratch:
        stop = os.path.join(scratch, "stop")
        reopen = " & ".join([f'"$0" reopen:{stop}'] * args.programs)
        script = f'echo "folder $UMOCKDEV_DIR" >&2; {reopen}; wait'
        process = subprocess.Popen([launcher, "--", "sh", "-c", script, probe],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        out, err = [], []
        readers = [threading.Thread(target=lambda s=s, l=l: l.extend(s), daemon=True)
                   for s, l in ((process.stdout, out), (process.stderr, err))]
        for reader in readers:
            reader.start()
        started = time.monotonic()
        done = 0
        try:
            for done in range(1, args.cycles + 1):
                for command in ("unplug", "plug"):
                    time.sleep(rng.uniform(0, args.max_gap_ms / 1000))
                    process.stdin.write(command + "\n")
                    process.stdin.flush()
        except BrokenPipeError:
            done -= 1
        elapsed = time.monotonic() - started
        open(stop, "w").close()
        status = process.wait(timeout=120)
        for reader in readers:
            reader.join(timeout=5)
    folder = next((line.split()[1] for line in err if line.startswith("folder ")), None)
    time.sleep(0.5)  # after an abort, the launcher's guard removes the folder
    opened = failed = 0
    for line in out:
        if found := re.match(r"reopened (\d+) (\d+)", line):
            opened += int(found[1])
            failed += int(found[2])
    aborts = [line.strip() for line in err
              if "abort" in line.lower() or "cannot connect" in line or "sendmsg" in line]
    print(f"cycles done:        {done} of {args.cycles} (gaps 0-{args.max_gap_ms:g} ms, "
          f"{args.programs} program(s) reopening every 2 ms)")
    print(f"time:               {elapsed:.1f} s")
    print(f"opens:              {opened} worked, {failed} failed (board out, or pulled meanwhile)")
    print(f"launcher exit:      {status}" + (" (killed by a signal)" if status < 0 else ""))
    print(f"testbed folder:     {'left behind' if folder and os.path.exists(folder) else 'removed'}")
    print(f"umockdev's remarks: {aborts[:3] if aborts else 'none'}")
    return 0 if status == 0 and done == args.cycles else 1


if __name__ == "__main__":
    sys.exit(main())
