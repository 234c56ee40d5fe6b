"""The guest's first root: busybox-static, the modules that reach the host's root (9p over
virtio, overlay), and /init (guest/init), packed as a newc cpio archive. Everything else the
guest runs comes from the host's root, read-only over 9p."""

import os
import pathlib
import shutil
import subprocess
import tempfile

# What /init needs before it can mount the host's root; modprobe lists their dependencies.
EARLY_MODULES = ["virtio_pci", "9pnet_virtio", "9p", "overlay"]
BUSYBOX = "/bin/busybox"


def _modules_in_load_order(kernel):
    order = []
    for module in EARLY_MODULES:
        result = subprocess.run(
            ["modprobe", "-d", str(kernel.modules.parents[2]), "-S", kernel.release,
             "--show-depends", module], capture_output=True, text=True, check=True)
        for line in result.stdout.splitlines():
            words = line.split()
            if words and words[0] == "insmod" and words[1] not in order:
                order.append(words[1])
    return [pathlib.Path(path) for path in order]


def build(kernel, init_script, archive):
    if not os.access(BUSYBOX, os.X_OK):
        raise FileNotFoundError(f"{BUSYBOX} is missing (Debian's busybox-static)")
    with tempfile.TemporaryDirectory() as scratch:
        root = pathlib.Path(scratch)
        for folder in ["bin", "dev", "proc", "sys", "modules", "host", "rw", "newroot"]:
            (root / folder).mkdir()
        shutil.copy(BUSYBOX, root / "bin" / "busybox")
        shutil.copy(init_script, root / "init")
        (root / "init").chmod(0o755)
        names = []
        for index, module in enumerate(_modules_in_load_order(kernel)):
            name = f"{index:02d}-{module.name}"
            shutil.copy(module, root / "modules" / name)
            names.append(name)
        (root / "modules" / "order").write_text("\n".join(names) + "\n")
        files = sorted(str(path.relative_to(root)) for path in root.rglob("*"))
        with open(archive, "wb") as out:
            subprocess.run(["cpio", "--quiet", "-o", "-H", "newc", "--owner=0:0"],
                           input="\n".join(files).encode(), cwd=root, stdout=out, check=True)
