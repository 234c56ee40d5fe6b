"""Waiting and stopping with a bound, so that no end-to-end test can hang."""

import ctypes
import os
import select
import signal
import subprocess
import time


def wait_until(predicate, timeout, what, interval=0.05):
    """Returns the first truthy value of predicate(), or fails naming what was awaited."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError(f"timed out after {timeout:.1f} s waiting for {what}")
        time.sleep(interval)


def read_line(stream, timeout, what):
    """Reads one line from a pipe within timeout seconds."""
    ready, _, _ = select.select([stream], [], [], timeout)
    if not ready:
        raise AssertionError(f"timed out after {timeout:.1f} s waiting for {what}")
    line = stream.readline()
    if not line:
        raise AssertionError(f"{what}: the process closed its output")
    return line.strip()


_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1


def _die_with_parent():
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


def start_in_own_group(args, **kwargs):
    """Starts a process as the leader of a new process group, so that it and everything it
    starts can be stopped together. It is killed if the test runner dies first (a ctest
    timeout kills the runner without letting it clean up)."""
    return subprocess.Popen(args, start_new_session=True, preexec_fn=_die_with_parent, **kwargs)


def group_is_empty(pgid):
    try:
        os.killpg(pgid, 0)
    except ProcessLookupError:
        return True
    return False


def stop_group(process, grace=2.0):
    """Stops a process and its whole group: SIGTERM, then SIGKILL after the grace period.
    Returns True if nothing of the group is left."""
    pgid = process.pid
    for sig, wait in ((signal.SIGTERM, grace), (signal.SIGKILL, grace)):
        if group_is_empty(pgid) and process.poll() is not None:
            break
        try:
            os.killpg(pgid, sig)
        except ProcessLookupError:
            pass
        try:
            process.wait(timeout=wait)
        except subprocess.TimeoutExpired:
            continue
        deadline = time.monotonic() + wait
        while not group_is_empty(pgid) and time.monotonic() < deadline:
            time.sleep(0.02)
    if process.poll() is None:
        process.kill()
        process.wait(timeout=grace)
    return group_is_empty(pgid)
