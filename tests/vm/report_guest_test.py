"""One guest test's result, as the guest wrote it during vm.boot_and_run: passes only if the
guest ran the test and it passed; prints what the test printed."""

import pathlib
import sys

results, name = pathlib.Path(sys.argv[1]), sys.argv[2]
result = results / f"{name}.result"
log = results / f"{name}.log"
if log.exists():
    sys.stdout.write(log.read_text(errors="replace"))
if not result.exists():
    print(f"the guest did not run {name} (see vm.boot_and_run and {results / 'console.log'})")
    sys.exit(1)
verdict = result.read_text().split()
print(f"{name}: {' '.join(verdict)} (in the guest)")
sys.exit(0 if verdict and verdict[0] == "PASS" else 1)
