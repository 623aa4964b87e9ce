# The script side of fuzz_script_calls: turns the fuzzer's bytes into calls of
# the functions and methods of demo, demoMath, render and scene (and of the
# objects they return) with arguments of every type, wrong ones included,
# made while the effect is created, while it renders and outside any effect.
# A module function may refuse anything with an exception; a SystemError that
# comes from the interpreter (a function that failed without saying why, or
# said why and still returned something) or without a message is a finding:
# the call is printed and the process aborts, which libFuzzer reports.
import math
import os
import struct
import sys

import demo
import demoMath
import render
import scene

INPUT = b""  # the C++ side sets it before each prepare()

MODULES = (demo, demoMath, render, scene)
NAMES = ("picture", "model", "material", "speed", "label", "mode", "flag", "fuzz", "", "p" * 200,
         "camera01", "cam", "floor", "wood", "float", "bool", "string", "enum", "image", "scene",
         "e\u0301\u4e2d", "a\0b", "gfx\\logo.png", "..", "/")
HUGE = (2 ** 31, -2 ** 31 - 1, 2 ** 32, 2 ** 63, -2 ** 64, 10 ** 30)
SPECIAL = (math.nan, math.inf, -math.inf, -0.0, 1e38, 5e-324, 3.4e38 * 10)
INTERPRETER_MARKERS = ("without setting an exception", "with an exception set", "without exception set",
                       "bad argument to internal function", "unknown opcode")
MAX_CALLS = 24
PHASES = ("render", "render", "create", "outside")


class Hostile:
    """An argument whose every conversion raises."""

    def _fail(self, *args):
        raise ValueError("hostile conversion")

    __float__ = __int__ = __index__ = __len__ = __iter__ = __str__ = __getitem__ = _fail
    __bool__ = __hash__ = __eq__ = __lt__ = _fail

    def __repr__(self):
        return "Hostile()"


# Argument kinds 1-9: a value read from the input, the same at every call.
PLAIN_VALUES = {
    1: lambda reader: bool(reader.byte() & 1),
    2: lambda reader: struct.unpack("b", bytes([reader.byte()]))[0],
    3: lambda reader: struct.unpack("<i", reader.take(4).ljust(4, b"\0"))[0],
    4: lambda reader: HUGE[reader.byte() % len(HUGE)],
    5: lambda reader: struct.unpack("<f", reader.take(4).ljust(4, b"\0"))[0],
    6: lambda reader: SPECIAL[reader.byte() % len(SPECIAL)],
    7: lambda reader: NAMES[reader.byte() % len(NAMES)],
    # Lone surrogates included: text that cannot become UTF-8.
    8: lambda reader: reader.take(reader.byte() % 64).decode("utf-8", "surrogateescape"),
    9: lambda reader: reader.take(reader.byte() % 64),
}


class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def left(self):
        return self.at < len(self.data)

    def byte(self):
        if self.at >= len(self.data):
            return 0
        self.at += 1
        return self.data[self.at - 1]

    def take(self, count):
        part = self.data[self.at:self.at + count]
        self.at += len(part)
        return part


_members = {}


def members(target):
    """The public callables of a module, type or object, in a fixed order."""
    key = id(target) if isinstance(target, type) or target in MODULES else type(target)
    found = _members.get(key)
    if found is None:
        found = []
        for name in sorted(dir(target)):
            if name.startswith("_"):
                continue
            try:
                if callable(getattr(target, name)):
                    found.append(name)
            except Exception:
                pass
        _members[key] = found
    return found


class Plan:
    """One input decoded: per phase, the calls to make (argument makers are run at call time)."""

    def __init__(self, data):
        self.pool = []
        self.calls = {phase: [] for phase in PHASES}
        reader = Reader(data)
        while reader.left() and sum(len(c) for c in self.calls.values()) < MAX_CALLS:
            head = reader.byte()
            phase = PHASES[head >> 6]
            target = head & 7          # 0-3 a module, 4-7 an object made earlier in this input
            name = reader.byte()
            count = reader.byte() % 6
            arguments = [self.argument(reader, 0) for _ in range(count)]
            keywords = {NAMES[reader.byte() % len(NAMES)]: self.argument(reader, 0)} if head & 0x20 else {}
            self.calls[phase].append((target, name, arguments, keywords))

    def argument(self, reader, depth):
        kind = reader.byte() % 21
        if kind == 0:
            return lambda ctx: None
        if kind in PLAIN_VALUES:
            value = PLAIN_VALUES[kind](reader)
            return lambda ctx: value
        if kind in (10, 11, 12) and depth < 3:
            items = [self.argument(reader, depth + 1) for _ in range(reader.byte() % 5)]
            if kind == 10:
                return lambda ctx: tuple(item(ctx) for item in items)
            if kind == 11:
                return lambda ctx: [item(ctx) for item in items]
            return lambda ctx: {NAMES[i % len(NAMES)]: item(ctx) for i, item in enumerate(items)}
        if kind == 13:
            pick = reader.byte()
            return lambda ctx: self.pool[pick % len(self.pool)] if self.pool else None
        if kind == 14:
            return lambda ctx: ctx
        if kind == 15:
            value = MODULES[reader.byte() % len(MODULES)]
            return lambda ctx: value
        if kind == 16:
            types = (int, object, Hostile, scene.Scene, scene.Camera, scene.Model, Plan)
            value = types[reader.byte() % len(types)]
            return lambda ctx: value
        if kind == 17:
            return lambda ctx: (lambda *args, **keywords: 1.0)
        if kind == 18:
            return lambda ctx: Hostile()
        if kind == 19:
            values = [float(reader.byte()) / 16.0 - 4.0 for _ in range(reader.byte() % 20)]
            return lambda ctx: list(values)
        return lambda ctx: ctx if ctx is not None else None

    def run(self, phase, effect):
        for target, name, arguments, keywords in self.calls[phase]:
            if target < len(MODULES) or not self.pool:
                owner = MODULES[target % len(MODULES)]
            else:
                owner = self.pool[(target + name) % len(self.pool)]
            names = members(owner)
            if not names:
                continue
            function = getattr(owner, names[name % len(names)], None)
            if function is None:
                continue
            try:
                args = [argument(effect) for argument in arguments]
                kwargs = {key: value(effect) for key, value in keywords.items()}
            except Exception:
                continue  # a Hostile list item: nothing was called
            result = checked_call(function, args, kwargs)
            if result is not None and len(self.pool) < 32:
                self.pool.append(result)


def checked_call(function, args, kwargs):
    try:
        return function(*args, **kwargs)
    except SystemError as error:
        text = str(error)
        if not text or any(marker in text for marker in INTERPRETER_MARKERS):
            finding(function, args, kwargs, error)
    except Exception:
        pass
    except BaseException as error:
        finding(function, args, kwargs, error)
    return None


def finding(function, args, kwargs, error):
    try:
        shown = "%s(*%r, **%r)" % (getattr(function, "__qualname__", function), args, kwargs)
    except Exception:
        shown = str(function)
    sys.stderr.write("script call finding: %s raised %s: %r\n" % (shown, type(error).__name__, str(error)))
    sys.stderr.flush()
    os.abort()


PLAN = None


def prepare():
    global PLAN
    PLAN = Plan(INPUT)


def run_outside():
    PLAN.run("outside", None)


class Fuzz:
    def create(self):
        demo.addFloatParam(self, "speed", 0.5, 0.0, 1.0)
        demo.addParam(self, "label", "string")
        demo.addParam(self, "flag", "bool")
        demo.addEnumParam(self, "mode", 0, ["a", "b"])
        demo.addResource(self, "picture", "image")
        demo.addResource(self, "model", "scene")
        demo.addResource(self, "material", "material")
        PLAN.run("create", self)

    def setResource(self, name):
        pass

    def render(self, time, step):
        PLAN.run("render", self)


demo.registerEffect(Fuzz, "fuzz")
