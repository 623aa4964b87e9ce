# Loaded before every script test: the checks a test file makes, counted and
# collected for the C++ driver (ScriptModuleTest.cpp), which reads CHECKS and
# FAILURES from __main__ when the test's effects have run. The fixtures the
# files share (fixtures/) are importable.
import os
import sys

import demo, demoMath, render

if os.environ.get("SHOWRUNNER_SCRIPT_FIXTURES"):
    sys.path.insert(0, os.environ["SHOWRUNNER_SCRIPT_FIXTURES"])

CHECKS = 0
FAILURES = []
RESOURCES = []      # (type, path) pairs the driver adds to the demo before it makes effects


def check(what, condition, detail=""):
    global CHECKS
    CHECKS += 1
    if not condition:
        FAILURES.append("%s: %s" % (what, detail or "failed"))


def check_eq(what, got, want):
    check(what, got == want, "got %r, want %r" % (got, want))


def check_near(what, got, want, tolerance=1e-5):
    check(what, abs(got - want) <= tolerance, "got %r, want %r" % (got, want))


def check_raises(what, exc_type, message, function, *args):
    """The call raises exc_type (exactly that class) with str() == message (any message when None)."""
    try:
        function(*args)
    except BaseException as error:
        if type(error) is not exc_type:
            check(what, False, "raised %s: %s, want %s" % (type(error).__name__, error, exc_type.__name__))
        elif message is not None:
            check_eq(what, str(error), message)
        else:
            check(what, True)
        return
    check(what, False, "raised nothing, want %s" % exc_type.__name__)
