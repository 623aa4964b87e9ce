#!/usr/bin/env python3
# The engine against a bare replay of its own GL calls, part by part of the
# sample demo. For each row of the parts table in demos/sample/README.md, a
# few frames from the middle of the part are drawn by
#   bench    `bench_sample START FRAMES` (default): Update and a read-back per
#            frame in one process, nothing written
#   capture  `showrunner-tool capture` (its frames are also written as PNG by
#            worker threads, which costs it time the replay does not spend)
# and timed ("ours": the mean of frames 2 to N for bench, capture's own mean
# of all N for capture); the same run is recorded with `apitrace trace` and
# replayed by `glretrace --benchmark --pcpu`: the same GL calls with no engine
# around them ("replay": the time between the starts of consecutive frames,
# frames 2 to N). Prints part, ours, replay and their ratio. Needs Debian's
# apitrace and xvfb: everything runs on a virtual X display through GLX
# (apitrace's EGL tracer and libepoxy do not get along), capture with its
# sandbox off so that the tracer can write its file. The device marks each
# frame's end for the tracer where no window is swapped. A release build
# makes sense:
#
#   bench/replay_compare.py --build build/release [--through capture] [--frames 10] [--parts lights,ocean]
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PART_ROW = re.compile(r"^\|\s*([^|]+?)\s*\|\s*([0-9.]+)\s*-\s*([0-9.]+)\s*\|")
CAPTURE_LAST = re.compile(r"^frames: (\d+), mean ([0-9.]+) ms, max ([0-9.]+) ms$")
BENCH_RANGE = re.compile(r"^range: (\d+) frames from [0-9.]+ s, mean ([0-9.]+) ms")
XVFB = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24"]


def read_parts(readme):
    parts, inside = [], False
    with open(readme) as f:
        for line in f:
            if line.startswith("## "):
                inside = line.strip() == "## Parts"
                continue
            match = PART_ROW.match(line) if inside else None
            if match:
                parts.append((match.group(1), float(match.group(2)), float(match.group(3))))
    return parts


def run(command, what):
    env = dict(os.environ, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy")
    result = subprocess.run(XVFB + command, env=env, capture_output=True, text=True)
    if result.returncode != 0:
        tail = (result.stderr or result.stdout).strip().splitlines()[-3:]
        raise RuntimeError(f"{what} failed (exit {result.returncode}): " + " / ".join(tail))
    return result


def drawing(args, start, out):
    if args.through == "bench":
        return [args.bench, f"{start:g}", str(args.frames)]
    return [args.tool, "capture", args.demo, "--no-sandbox", "--start", f"{start:g}", "--frames", str(args.frames),
            "--fps", f"{args.fps:g}", "--size", args.size, "--png-level", "0", "--out", out]


def our_mean(args, start, scratch):
    result = run(drawing(args, start, os.path.join(scratch, "ours")), args.through)
    lines = [line for line in result.stdout.splitlines() if line.strip()]
    match = (BENCH_RANGE if args.through == "bench" else CAPTURE_LAST).match(lines[-1]) if lines else None
    if not match or int(match.group(1)) != args.frames:
        raise RuntimeError(f"{args.through} printed no mean for {args.frames} frames")
    return float(match.group(2))


def replay_mean(args, start, scratch):
    trace = os.path.join(scratch, "part.trace")
    if os.path.exists(trace):
        os.remove(trace)
    run([args.apitrace, "trace", "--output", trace] + drawing(args, start, os.path.join(scratch, "traced")),
        "apitrace trace")
    result = run([args.glretrace, "--benchmark", "--pcpu", "--min-cpu-time=0", trace], "glretrace")
    # Per call "call NO gpu_start gpu_dura cpu_start cpu_dura ..." (ns), and
    # "frame_end" where a frame ends: a frame starts with the call after it.
    starts, ended = [], False
    for line in result.stdout.splitlines():
        fields = line.split()
        if fields == ["frame_end"]:
            ended = True
        elif ended and len(fields) > 5 and fields[0] == "call":
            starts.append(int(fields[4]))
            ended = False
    if len(starts) < args.frames:
        raise RuntimeError(f"glretrace reported {len(starts)} frames; the capture drew at least {args.frames}")
    captured = starts[-args.frames:]
    return (captured[-1] - captured[0]) / 1e6 / (args.frames - 1)


def main():
    parser = argparse.ArgumentParser(description="ours against a bare replay, per part of the sample demo")
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"), help="a build folder")
    parser.add_argument("--through", choices=("bench", "capture"), default="bench", help="what draws the frames")
    parser.add_argument("--frames", type=int, default=10, help="frames per part (at least 2)")
    parser.add_argument("--fps", type=float, default=30.0, help="frames per second of demo time")
    parser.add_argument("--size", default="1024x768", help="capture only (bench_sample draws 1024x768)")
    parser.add_argument("--parts", default="", help="comma-separated part names (default: all)")
    parser.add_argument("--apitrace", default="apitrace")
    parser.add_argument("--glretrace", default="glretrace")
    args = parser.parse_args()
    if args.frames < 2:
        parser.error("--frames must be at least 2")
    os.environ["SAMPLE_BENCH_FPS"] = f"{args.fps:g}"
    args.tool = os.path.join(args.build, "tools", "showrunner-tool")
    args.demo = os.path.join(args.build, "demos", "sample", "sample.dat")
    args.bench = os.path.join(args.build, "bench", "bench_sample")
    readme = os.path.join(ROOT, "demos", "sample", "README.md")
    for program in (args.apitrace, args.glretrace, "xvfb-run"):
        if not shutil.which(program):
            print(f"replay_compare: {program} is missing (Debian's packages 'apitrace' and 'xvfb')", file=sys.stderr)
            return 1
    for path in (args.bench if args.through == "bench" else args.tool, args.demo):
        if not os.path.exists(path):
            print(f"replay_compare: {path} is missing: build {os.path.basename(path)}", file=sys.stderr)
            return 1
    wanted = set(filter(None, args.parts.split(",")))
    parts = [p for p in read_parts(readme) if not wanted or p[0] in wanted]
    if not parts:
        print(f"replay_compare: no parts to run from {readme}", file=sys.stderr)
        return 1
    print(f"sample through {args.through}, {args.frames} frames per part; ms per frame")
    print(f"{'part':<10} {'ours':>8} {'replay':>8} {'ratio':>6}", flush=True)
    failed = False
    with tempfile.TemporaryDirectory(prefix="replay_compare_") as scratch:
        for name, begin, end in parts:
            start = max(begin, 0.5 * (begin + end) - 0.5 * args.frames / args.fps)
            try:
                ours = our_mean(args, start, scratch)
                replay = replay_mean(args, start, scratch)
            except RuntimeError as error:
                print(f"{name:<10} {error}", flush=True)
                failed = True
                continue
            print(f"{name:<10} {ours:8.2f} {replay:8.2f} {ours / replay:6.2f}", flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
