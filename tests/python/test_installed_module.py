"""The module as installed: it loads the installed library, says the project's version and
tells a user what its calls take."""

import json
import os
import subprocess

from conftest import module_dir, script_command, script_environment, stage


def run_script(script):
    result = subprocess.run(script_command(script), capture_output=True, text=True, timeout=30,
                            env=script_environment(), stdin=subprocess.DEVNULL)
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout.splitlines()[-1])


def test_the_module_loads_the_installed_library_beside_it():
    loaded = run_script("""
        import json
        with open("/proc/self/maps") as maps:
            libraries = {line.split()[-1] for line in maps if "libfx2control" in line}
        print(json.dumps([fx2control.__file__, sorted(libraries)]))
        """)
    module_file, libraries = loaded
    assert os.path.dirname(module_file) == os.path.realpath(module_dir())
    # The build tree's library lies outside the stage.
    assert len(libraries) == 1, libraries
    assert libraries[0].startswith(os.path.join(os.path.realpath(stage()), "lib", "")), libraries


def test_the_version_is_the_one_fx2ctl_prints():
    fx2ctl = subprocess.run([str(stage() / "bin" / "fx2ctl"), "--version"], capture_output=True,
                            text=True, timeout=10, check=True)
    version = run_script("import json; print(json.dumps(fx2control.__version__))")
    assert fx2ctl.stdout.split()[-1] == version
    # The project's version as CMake has it, where the build runs the test.
    assert version == os.environ.get("FX2_VERSION", version)


def test_help_shows_the_signatures_and_what_they_raise():
    shown = run_script("""
        import inspect, json, pydoc
        print(json.dumps([str(inspect.signature(fx2control.open)),
                          str(inspect.signature(fx2control.Board.write)),
                          pydoc.render_doc(fx2control.open, renderer=pydoc.plaintext)]))
        """)
    open_signature, write_signature, open_help = shown
    assert open_signature == "(board=None, mode=2388, lines=None)"
    assert write_signature == "(self, port, value, /)"
    for needed in ("FX2_CONTROL_BOARD", "'1-1.4'", "0x0954", "None sends none", "NoBoard",
                   "AccessDenied", "ValueError"):
        assert needed in open_help
