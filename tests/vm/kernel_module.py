"""The fx2-gpio module (kernel/) built against exactly the guest's kernel: that kernel's
linux-headers packages fetched as the kernel itself is (guest_kernel: apt-get download into the
same cache, checked against apt's SHA256, unpacked with dpkg-deb, never installed, no root
needed), then kbuild with warnings as errors. checkpatch.pl, which the headers do not ship,
comes out of the same kernel's linux-source package, once, into the cache.

    kernel_module.py build --source SRC --out DIR    # DIR/fx2-gpio.ko
    kernel_module.py checkpatch --source SRC          # checkpatch.pl --strict on kernel/

The module is built in a folder laid out as the DKMS package ships it: the driver's files and a
copy of protocol/board_protocol.h side by side."""

import argparse
import re
import shutil
import subprocess
import sys
import tarfile
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import guest_kernel  # noqa: E402

MODULE = "fx2-gpio"
# What the DKMS package ships, relative to the source tree; the build uses the same list.
MODULE_FILES = ["kernel/fx2-gpio.c", "kernel/Kbuild", "kernel/Makefile",
                "protocol/board_protocol.h"]
CHECKPATCH_FILES = ["scripts/checkpatch.pl", "scripts/spelling.txt",
                    "scripts/const_structs.checkpatch"]
# Bump when what is unpacked below (the stamps' contents) changes shape.
LAYOUT = "1"


def _kernel_folder(kernel):
    folder = guest_kernel.cache_root() / f"{kernel.name}_{kernel.version}"
    folder.mkdir(parents=True, exist_ok=True)
    return folder


def _header_packages(kernel):
    """linux-headers-RELEASE and what it needs unpacked beside it: its -common part and the
    kbuild tools (the compiler package it also names is the host's gcc, a mere dependency)."""
    headers = guest_kernel.ExactPackage(f"linux-headers-{kernel.release}", kernel.version)
    packages = [headers]
    for name in re.findall(r"(linux-(?:headers|kbuild)-[^\s,(]+)", headers.depends):
        packages.append(guest_kernel.ExactPackage(name, kernel.version))
    return packages


def prepare_headers(kernel, log=print):
    """The unpacked headers tree for kernel (KDIR for kbuild)."""
    folder = _kernel_folder(kernel)
    packages = _header_packages(kernel)
    tree = folder / "headers"
    kdir = tree / "usr" / "src" / f"linux-headers-{kernel.release}"
    stamp = folder / "headers-ready"
    expected = LAYOUT + "".join(f" {package.sha256}" for package in packages) + "\n"
    debs = [guest_kernel.download(package, folder) for package in packages]
    if stamp.exists() and stamp.read_text() == expected and kdir.is_dir():
        return kdir
    log(f"unpacking {', '.join(deb.name for deb in debs)} into {tree}")
    shutil.rmtree(tree, ignore_errors=True)
    for deb in debs:
        subprocess.run(["dpkg-deb", "-x", str(deb), str(tree)], check=True)
    # The arch part includes the common part by its installed path: point it at this copy.
    makefile = kdir / "Makefile"
    makefile.write_text(makefile.read_text().replace("include /usr/src/", f"include {tree}/usr/src/"))
    stamp.write_text(expected)
    return kdir


def prepare_checkpatch(kernel, log=print):
    """checkpatch.pl of the guest's own kernel version, with the word lists it reads."""
    folder = _kernel_folder(kernel)
    package = guest_kernel.ExactPackage(f"linux-source-{kernel.version.split('.')[0]}."
                                        f"{kernel.version.split('.')[1]}", kernel.version)
    target = folder / "checkpatch"
    script = target / "scripts" / "checkpatch.pl"
    stamp = folder / "checkpatch-ready"
    expected = f"{LAYOUT} {package.sha256}\n"
    if stamp.exists() and stamp.read_text() == expected and script.exists():
        return script
    deb = guest_kernel.download(package, folder)
    log(f"taking checkpatch.pl out of {deb.name}")
    shutil.rmtree(target, ignore_errors=True)
    target.mkdir()
    inner = subprocess.Popen(["dpkg-deb", "--fsys-tarfile", str(deb)], stdout=subprocess.PIPE)
    with tarfile.open(fileobj=inner.stdout, mode="r|") as outer:
        for member in outer:
            if member.name.endswith(".tar.xz") and "/usr/src/linux-source-" in member.name:
                with tarfile.open(fileobj=outer.extractfile(member), mode="r|xz") as source:
                    for entry in source:
                        relative = entry.name.split("/", 1)[-1]
                        if relative in CHECKPATCH_FILES:
                            (target / relative).parent.mkdir(parents=True, exist_ok=True)
                            (target / relative).write_bytes(source.extractfile(entry).read())
                break
    inner.stdout.close()
    inner.wait()
    missing = [name for name in CHECKPATCH_FILES if not (target / name).exists()]
    if missing:
        raise guest_kernel.KernelUnavailable(f"{deb.name} holds no {', '.join(missing)}")
    script.chmod(0o755)
    stamp.write_text(expected)
    deb.unlink()  # 140 MB, of which three files were wanted: the stamp stands for it now
    return script


def lay_out(source, folder):
    """The DKMS package's folder: the driver and the protocol header side by side."""
    folder.mkdir(parents=True, exist_ok=True)
    for name in MODULE_FILES:
        shutil.copy2(pathlib.Path(source) / name, folder / pathlib.Path(name).name)


def build(source, out, log=print, echo=True):
    """Builds the module in out (laid out as DKMS ships it); returns the .ko's path."""
    kernel = guest_kernel.KernelPackage()
    kdir = prepare_headers(kernel, log)
    out = pathlib.Path(out).resolve()
    lay_out(source, out)
    # W=1: the kernel's extra warnings too, each of them fatal here. Not in Kbuild itself: DKMS
    # builds the same files for kernels and compilers to come, whose new warnings must not stop
    # a user's install.
    result = subprocess.run(["make", "-C", str(kdir), f"M={out}", "W=1", "KCFLAGS=-Werror",
                             "modules"],
                            capture_output=True, text=True)
    if echo or result.returncode != 0:
        sys.stdout.write(result.stdout)
        sys.stderr.write(result.stderr)
    if result.returncode != 0:
        raise subprocess.CalledProcessError(result.returncode, "make modules")
    module = out / f"{MODULE}.ko"
    vermagic = subprocess.run(["modinfo", "-F", "vermagic", str(module)], capture_output=True,
                              text=True, check=True).stdout.split()
    if not vermagic or vermagic[0] != kernel.release:
        raise guest_kernel.KernelUnavailable(f"{module} is for {vermagic}, not {kernel.release}")
    return module


def checkpatch(source, log=print):
    script = prepare_checkpatch(guest_kernel.KernelPackage(), log)
    files = sorted(str(path) for path in (pathlib.Path(source) / "kernel").iterdir()
                   if path.suffix in (".c", ".h") or path.name in ("Kbuild", "Makefile"))
    return subprocess.run(["perl", str(script), "--strict", "--no-tree", "--terse",
                           "--show-types", "-f", *files]).returncode


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("action", choices=["build", "checkpatch"])
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--out", help="build: where the module is built")
    args = parser.parse_args()
    try:
        if args.action == "build":
            print(build(args.source, args.out or "fx2-gpio"))
            return 0
        return checkpatch(args.source)
    except (guest_kernel.KernelUnavailable, subprocess.CalledProcessError, OSError) as error:
        print(f"FAILED: {error}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
