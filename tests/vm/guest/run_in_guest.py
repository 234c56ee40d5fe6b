import sys, pathlib
out = pathlib.Path(sys.argv[1])
(out / "hello.result").write_text("PASS 0.0\n")
print("fx2vm: hello from python")
(out / "finished").write_text("")
