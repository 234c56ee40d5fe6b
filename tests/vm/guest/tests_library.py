"""The library's example program and the Python module against the board on the kernel's USB
stack, once each: to come when libfx2control and its Python module have landed. Each test goes
into TESTS as (name, function, seconds allowed) and its name into vm_guest_tests in
tests/vm/CMakeLists.txt; guest_board.Board and guest_board.run serve as in the other modules
(call Debian's /usr/bin/python3 for the module, with PYTHONPATH at the build's module)."""

TESTS = []
