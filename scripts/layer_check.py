#!/usr/bin/env python3
"""The layer check: every #include "..." in src/ must point to the including
file's own layer or to one its row of the layer table (docs/architecture.md)
may use. It reports an include that points up the table, one that skips the
Gr interface (the dx9 backend or the GPU layer seen from above gr), and any
other include the row does not allow, by file and line. The allow-list
(scripts/layer_allow.txt) holds the deliberate exceptions, one per line with
its reason; an entry that no longer matches an include is reported too, so the
list only shrinks as the code is fixed.

usage: layer_check.py [--src DIR] [--table FILE] [--allow FILE]
Exit status: 0 clean, 1 violations found, 2 bad usage or unreadable table.
"""
import argparse
import fnmatch
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
# Layers beneath the Gr interface: code above gr reaches them only through it.
BENEATH_GR = {"dx9", "gpu"}


class Layer:
    def __init__(self, name, rank, patterns, uses):
        self.name, self.rank, self.patterns, self.uses = name, rank, patterns, uses


def read_table(path):
    """The layer rows of the table that follows the marker comment, lowest first."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    try:
        start = next(i for i, line in enumerate(lines) if "layer table" in line and line.startswith("<!--"))
    except StopIteration:
        raise ValueError(f"{path}: no '<!-- layer table ... -->' marker")
    layers = []
    for number, line in enumerate(lines[start + 1:], start + 2):
        if not line.startswith("|"):
            if layers:
                break
            continue
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) != 5:
            raise ValueError(f"{path}:{number}: a layer row has 5 cells, this one {len(cells)}")
        if cells[0] in ("Layer", "") or set(cells[0]) <= set("-"):
            continue
        patterns = re.findall(r"`([^`]+)`", cells[1])
        if not patterns:
            raise ValueError(f"{path}:{number}: layer '{cells[0]}' names no folder")
        uses = [u.strip("`") for u in cells[4].split()]
        layers.append(Layer(cells[0], len(layers), patterns, uses))
    if not layers:
        raise ValueError(f"{path}: the layer table has no rows")
    names = {layer.name for layer in layers}
    for layer in layers:
        for use in layer.uses:
            if "/" not in use and use not in names:
                raise ValueError(f"{path}: layer '{layer.name}' may use '{use}', which is no layer")
    return layers


def layer_of(path, layers):
    """The layer of a path relative to src/ ("Dx9/GrDevice.h"), or None.

    A pattern with a wildcard matches file names in its folder ("Dx9/Gr*");
    otherwise it is a folder and matches the files directly in it. The most
    specific pattern wins."""
    folder, name = os.path.split(path)
    best, best_length = None, -1
    for layer in layers:
        for pattern in layer.patterns:
            if any(c in pattern for c in "*?["):
                hit = fnmatch.fnmatchcase(path, pattern) and os.path.dirname(pattern) == folder
            else:
                hit = pattern == folder
            if hit and len(pattern) > best_length:
                best, best_length = layer, len(pattern)
    return best


def read_allow(path):
    """(file, include) -> reason, with each entry's line number."""
    entries = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            text = line.split("#", 1)
            body, reason = text[0].strip(), (text[1].strip() if len(text) > 1 else "")
            if not body:
                continue
            match = re.fullmatch(r"(\S+)\s*->\s*(\S+)", body)
            if not match:
                raise ValueError(f"{path}:{number}: expected 'src/FILE -> INCLUDE  # why'")
            if not reason:
                raise ValueError(f"{path}:{number}: the exception says no reason")
            entries[(match.group(1), match.group(2))] = number
    return entries


def verdict(source, target, included, layers):
    """Why an include from layer source to layer target breaks the table, or None."""
    if target is source or target.name in source.uses or included in source.uses:
        return None
    gr = next((layer for layer in layers if layer.name == "gr"), None)
    if target.name in BENEATH_GR and gr is not None and source.rank > gr.rank:
        return "skips the Gr interface"
    if target.rank > source.rank:
        return "points up the table"
    return "is not among what the layer may use"


def check(src, layers, allow):
    problems, used = [], set()
    for directory, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".cpp", ".h", ".c")):
                continue
            path = os.path.join(directory, name)
            relative = os.path.relpath(path, src).replace(os.sep, "/")
            source = layer_of(relative, layers)
            if source is None:
                continue  # the player's entry and anything outside the table sits on top
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    included = match.group(1)
                    if "/" not in included:
                        included = os.path.join(os.path.dirname(relative), included).replace(os.sep, "/")
                    target = layer_of(included, layers)
                    if target is None:
                        continue  # not an engine header (generated or third-party)
                    why = verdict(source, target, included, layers)
                    if why is None:
                        continue
                    key = ("src/" + relative, included)
                    if key in allow:
                        used.add(key)
                        continue
                    problems.append(f"src/{relative}:{number}: #include \"{included}\" {why} "
                                    f"({source.name} -> {target.name})")
    for key, number in sorted(allow.items(), key=lambda item: item[1]):
        if key not in used:
            problems.append(f"allow-list line {number}: '{key[0]} -> {key[1]}' matches no breaking include; remove it")
    return problems


def main(argv):
    parser = argparse.ArgumentParser(description="Checks that includes follow the layer table.")
    parser.add_argument("--src", default=os.path.join(ROOT, "src"))
    parser.add_argument("--table", default=os.path.join(ROOT, "docs", "architecture.md"))
    parser.add_argument("--allow", default=os.path.join(ROOT, "scripts", "layer_allow.txt"))
    args = parser.parse_args(argv)
    try:
        layers = read_table(args.table)
        allow = read_allow(args.allow)
    except (OSError, ValueError) as error:
        print(f"layer_check: {error}", file=sys.stderr)
        return 2
    problems = check(args.src, layers, allow)
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"layer_check: {len(problems)} include(s) against the layer table (docs/architecture.md)",
              file=sys.stderr)
        return 1
    print(f"layer_check: {len(layers)} layers, every include follows the table")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
