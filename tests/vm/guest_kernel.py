"""Debian's own kernel for the test guest: the package that linux-image-amd64 points at,
fetched with apt-get download into a cache outside the source tree, checked against the SHA256
that apt's metadata gives, unpacked (never installed) and made ready to boot.

A second run finds everything in the cache and downloads nothing. Whatever cannot be had is an
error with its reason: the stage that needs the kernel then fails, it never passes unrun."""

import hashlib
import lzma
import os
import pathlib
import re
import shutil
import subprocess
import tempfile

META_PACKAGE = "linux-image-amd64"
# Bump when what is derived from the package (the stamp's contents) changes shape.
LAYOUT = "1"


class KernelUnavailable(Exception):
    pass


def cache_root():
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return pathlib.Path(base) / "fx2-control" / "vm-kernel"


def _apt_show(spec):
    result = subprocess.run(["apt-cache", "show", "--no-all-versions", spec],
                            capture_output=True, text=True)
    if result.returncode != 0 or not result.stdout.strip():
        raise KernelUnavailable(
            f"apt knows no package {spec} (run 'apt-get update' first): "
            f"{result.stderr.strip()}")
    fields = {}
    key = None
    for line in result.stdout.splitlines():
        if not line:
            break  # the first record only
        if line[0].isspace() and key:
            fields[key] += "\n" + line.strip()
            continue
        key, _, value = line.partition(":")
        fields[key] = value.strip()
    return fields


class ExactPackage:
    """One version of one package, as apt's metadata names its file and SHA256."""

    def __init__(self, name, version):
        self.name, self.version = name, version
        record = _apt_show(f"{self.name}={self.version}")
        self.depends = record.get("Depends", "")
        self.sha256 = record.get("SHA256", "")
        self.filename = pathlib.PurePosixPath(record.get("Filename", "")).name
        if not re.fullmatch(r"[0-9a-f]{64}", self.sha256) or not self.filename.endswith(".deb"):
            raise KernelUnavailable(f"apt's record of {self.name} has no SHA256 or file name")


class KernelPackage(ExactPackage):
    """The real package behind the meta package, as apt's metadata names it."""

    def __init__(self):
        meta = _apt_show(META_PACKAGE)
        match = re.search(r"(linux-image-[^\s,(]+)\s*\(=\s*([^)\s]+)\)", meta.get("Depends", ""))
        if not match:
            raise KernelUnavailable(f"{META_PACKAGE} depends on no kernel image: "
                                    f"{meta.get('Depends')!r}")
        super().__init__(match.group(1), match.group(2))
        self.release = self.name[len("linux-image-"):]  # the kernel's uname -r


def _sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def download(package, folder):
    """The .deb in the cache, checked; downloaded only when missing or wrong."""
    deb = folder / package.filename
    if deb.exists() and _sha256(deb) == package.sha256:
        return deb
    with tempfile.TemporaryDirectory(dir=folder) as scratch:
        # apt's sandbox user may not write into a root-owned cache; the hash check below is
        # what vouches for the file either way.
        result = subprocess.run(
            ["apt-get", "download", "-q", "-o", "APT::Sandbox::User=root",
             f"{package.name}={package.version}"],
            cwd=scratch, capture_output=True, text=True)
        fetched = pathlib.Path(scratch) / package.filename
        if result.returncode != 0 or not fetched.exists():
            raise KernelUnavailable(f"apt-get download {package.name}={package.version} failed: "
                                    f"{result.stderr.strip() or result.stdout.strip()}")
        actual = _sha256(fetched)
        if actual != package.sha256:
            raise KernelUnavailable(f"{package.filename}: SHA256 {actual}, "
                                    f"apt's metadata says {package.sha256}")
        os.replace(fetched, deb)
    return deb


def _vmlinux_from_bzimage(bzimage, vmlinux):
    """The uncompressed kernel inside the bzImage: an ELF with a PVH entry, which qemu starts
    straight from qboot, faster than the bzImage through a BIOS."""
    data = bzimage.read_bytes()
    start = data.find(b"\xfd7zXZ\x00")
    if start < 0:
        raise KernelUnavailable(f"{bzimage.name}: no xz-compressed kernel inside")
    decompressor = lzma.LZMADecompressor(format=lzma.FORMAT_XZ)
    elf = decompressor.decompress(data[start:])
    if not elf.startswith(b"\x7fELF"):
        raise KernelUnavailable(f"{bzimage.name}: the compressed payload is not an ELF kernel")
    vmlinux.write_bytes(elf)


class PreparedKernel:
    """vmlinux, the unpacked module tree (with depmod's tables) and the release string."""

    def __init__(self, root, release):
        self.root = root
        self.release = release
        self.vmlinux = root / "vmlinux"
        self.modules = root / "tree" / "lib" / "modules" / release


def prepare(log=print):
    if not shutil.which("apt-get") or not shutil.which("dpkg-deb"):
        raise KernelUnavailable("apt-get and dpkg-deb are needed to fetch the guest's kernel")
    package = KernelPackage()
    folder = cache_root() / f"{package.name}_{package.version}"
    folder.mkdir(parents=True, exist_ok=True)
    stamp = folder / "ready"
    expected = f"{LAYOUT} {package.sha256}\n"
    kernel = PreparedKernel(folder, package.release)
    deb = download(package, folder)
    if stamp.exists() and stamp.read_text() == expected and kernel.vmlinux.exists():
        return kernel
    log(f"unpacking {deb.name} into {folder}")
    tree = folder / "tree"
    shutil.rmtree(tree, ignore_errors=True)
    subprocess.run(["dpkg-deb", "-x", str(deb), str(tree)], check=True)
    subprocess.run(["depmod", "-b", str(tree), package.release], check=True)
    _vmlinux_from_bzimage(tree / "boot" / f"vmlinuz-{package.release}", kernel.vmlinux)
    stamp.write_text(expected)
    return kernel
