#!/usr/bin/env python3
"""The layer check's own test: on a copy of src/, the check passes as the tree
is, and fails, naming the file and line, once an include is added that points
up the table, one that skips the Gr interface, or one the row does not allow;
a stale allow-list entry fails it too. Exit 0 when every case behaves."""
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CHECK = os.path.join(ROOT, "scripts", "layer_check.py")
ALLOW = os.path.join(ROOT, "scripts", "layer_allow.txt")

# (what is added, file it goes into, include added, text the report must hold)
CASES = [
    ("an upward include", "Rtl/Str.cpp", "FX/FxStartup.h", "points up the table (base -> fx)"),
    ("the demo core reaching the framework", "Demo/Demo.cpp", "FX/FxColorClear.h", "points up the table (demo -> fx)"),
    ("the backend seen from above Gr", "Demo/Playback.cpp", "Dx9/Dx9Dev.h", "skips the Gr interface (demo -> dx9)"),
    ("the GPU layer seen from above Gr", "Scene/SceneCamera.cpp", "Platform/Gpu/Device.h",
     "skips the Gr interface (scene -> gpu)"),
    ("the shell past IDemo", "Shell/Shell.cpp", "Demo/Demo.h", "is not among what the layer may use (shell -> demo)"),
    ("a sibling layer", "Scene/Scene.cpp", "Demo/Demo.h", "is not among what the layer may use (scene -> demo)"),
]


def run(src, allow=ALLOW):
    result = subprocess.run([sys.executable, CHECK, "--src", src, "--allow", allow],
                            capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


def append_include(src, relative, include):
    path = os.path.join(src, relative)
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    with open(path, "a", encoding="utf-8") as f:
        f.write(f'#include "{include}"\n')
    return len(lines) + 1


def main():
    failures = []
    with tempfile.TemporaryDirectory() as temp:
        pristine = os.path.join(temp, "pristine")
        shutil.copytree(os.path.join(ROOT, "src"), pristine)
        code, output = run(pristine)
        if code != 0:
            failures.append(f"the tree as it is: exit {code}, expected 0\n{output}")
        for number, (what, relative, include, expected) in enumerate(CASES):
            src = os.path.join(temp, f"case{number}")
            shutil.copytree(pristine, src)
            line = append_include(src, relative, include)
            code, output = run(src)
            where = f"src/{relative}:{line}: #include \"{include}\" {expected}"
            if code != 1 or where not in output:
                failures.append(f"{what}: exit {code}, expected 1 with '{where}'\n{output}")
        stale = os.path.join(temp, "stale_allow.txt")
        shutil.copy(ALLOW, stale)
        with open(stale, "a", encoding="utf-8") as f:
            f.write("src/Rtl/Str.cpp -> FX/FxStartup.h  # no such include\n")
        code, output = run(pristine, stale)
        if code != 1 or "matches no breaking include" not in output:
            failures.append(f"a stale allow-list entry: exit {code}, expected 1\n{output}")
    for failure in failures:
        print(failure, file=sys.stderr)
    print(f"layer_check_test: {len(CASES) + 2 - len(failures)} of {len(CASES) + 2} cases behave")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
