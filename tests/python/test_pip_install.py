"""`pip install ./python` as a user of the installed library runs it: the module built into a
fresh venv from Debian's own python3-venv and setuptools, with nothing from a package index, its
metadata and type hints installed, and the module driving a board from there."""

import json
import os
import shutil
import subprocess
import textwrap
from pathlib import Path

from conftest import PYTHON, launcher, stage

SOURCES = Path(__file__).resolve().parents[2] / "python"


def test_pip_builds_the_module_into_a_venv_with_its_metadata(tmp_path):
    # A copy: the build writes beside its sources, and the tree stays as it is.
    sources = tmp_path / "python"
    shutil.copytree(SOURCES, sources, ignore=shutil.ignore_patterns("build", "*.egg-info"))
    venv = tmp_path / "venv"
    subprocess.run([PYTHON, "-m", "venv", "--system-site-packages", str(venv)], check=True,
                   timeout=120)
    env = {name: value for name, value in os.environ.items() if name != "PYTHONPATH"}
    env.update(PIP_DISABLE_PIP_VERSION_CHECK="1", PIP_NO_INPUT="1")
    if stage() != Path("/usr"):
        # A staged install sits elsewhere than the prefix it was built for: pkg-config is told
        # to take the prefix from where fx2control.pc is. The packages' (autopkgtest) need not.
        env.update(PKG_CONFIG="pkg-config --define-prefix",
                   PKG_CONFIG_PATH=str(stage() / "lib" / "pkgconfig"))
    installed = subprocess.run(
        [str(venv / "bin" / "pip"), "install", "--no-build-isolation", "--no-index",
         str(sources)], env=env, capture_output=True, text=True, timeout=300)
    assert installed.returncode == 0, installed.stdout + installed.stderr

    script = """
        import importlib.metadata, json, fx2control
        files = [str(f) for f in importlib.metadata.files("fx2control")]
        with fx2control.open() as b:
            print(json.dumps([fx2control.__file__, importlib.metadata.version("fx2control"),
                              fx2control.__version__, sorted(files), b.read('A')]))
        """
    ran = subprocess.run([launcher(), "--port-a", "5A", "--", str(venv / "bin" / "python"),
                          "-c", textwrap.dedent(script)],
                         env=env, capture_output=True, text=True, timeout=60,
                         stdin=subprocess.DEVNULL)
    assert ran.returncode == 0, ran.stderr
    module_file, version, module_version, files, port_a = json.loads(
        [line for line in ran.stdout.splitlines() if line.startswith("[")][-1])
    assert module_file.startswith(str(venv))
    assert version == module_version == os.environ.get("FX2_VERSION", version)
    assert "fx2control-stubs/__init__.pyi" in files
    assert any(name.startswith("fx2control.cpython") for name in files)
    assert port_a == 0x5A
