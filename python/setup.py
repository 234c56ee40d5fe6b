"""The C extension fx2control, built against the installed libfx2control as pkg-config finds it
(PKG_CONFIG_PATH for a library installed elsewhere than the system's places; PKG_CONFIG names
another pkg-config, as other build systems take it), with the version of that library and the
module's type hints as the package fx2control-stubs."""

import os
import shlex
import shutil
import subprocess
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent


def pkg_config(*asked):
    program = shlex.split(os.environ.get("PKG_CONFIG", "pkg-config"))
    try:
        return subprocess.run([*program, *asked, "fx2control"], check=True, text=True,
                              capture_output=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError) as error:
        raise SystemExit("fx2control: pkg-config cannot find libfx2control (install "
                         "libfx2control-dev, or set PKG_CONFIG_PATH to where fx2control.pc "
                         f"is): {getattr(error, 'stderr', '') or error}") from error


def flags(option, prefix):
    return [flag[len(prefix):] for flag in shlex.split(pkg_config(option))
            if flag.startswith(prefix)]


def on_the_system_library_path(folder):
    return folder in ("/lib", "/lib64", "/usr/lib", "/usr/lib64") or folder.startswith(
        ("/usr/lib/", "/lib/"))


class BuildWithStubs(build_ext):
    """The extension, and its type hints as a stub-only package beside it."""

    def run(self):
        super().run()
        stubs = Path(self.build_lib) / "fx2control-stubs"
        stubs.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(HERE / "fx2control.pyi", stubs / "__init__.pyi")


library_dir = pkg_config("--variable=libdir")
setup(
    version=pkg_config("--modversion"),
    ext_modules=[Extension(
        "fx2control",
        sources=sorted(path.name for path in HERE.glob("*.c")),
        include_dirs=flags("--cflags-only-I", "-I"),
        library_dirs=flags("--libs-only-L", "-L"),
        libraries=flags("--libs-only-l", "-l"),
        # Found where it was installed, as fx2ctl finds it, when that is not where the system
        # looks anyway.
        runtime_library_dirs=[] if on_the_system_library_path(library_dir) else [library_dir],
        extra_compile_args=["-fvisibility=hidden"],
    )],
    cmdclass={"build_ext": BuildWithStubs},
)
