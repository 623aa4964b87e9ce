# Writes docs/modules.md from the modules themselves: run inside the player's
# own script host, it walks demo, demoMath, render and scene (when the build
# has it) and prints Markdown of every function, constant, type and method
# with the docstring each carries, in the order the module lists them.
#
#   showrunner-tool script run tools/modules_md.py > docs/modules.md
#
# The test ModulesDoc.MatchesTheModules compares the checked-in file with this
# output, so the reference cannot drift from the code.
import importlib
import re

# A line of our own before each module's reference; docstrings say the rest.
MODULES = [
    ("demo", "Effect set-up: parameters, resource slots, looking resources up, the final tint, "
             "registering effect classes."),
    ("demoMath", "The player's one random number generator, shared with curves and scene effects."),
    ("render", "Drawing: clears, textured quads through materials, viewport, scissor and clip plane, "
               "and the post-processing operations on the numbered surfaces."),
    ("scene", "Scenes from scene files: their records, scenes, cameras, models and the built-in "
              "scene effects."),
]

HEADER = """# Script modules

Effect scripts import these modules; they exist only inside the player (and
its tools), not in a stand-alone Python. Every function takes its arguments
by position only. This reference is generated from the docstrings the
modules carry (`showrunner-tool script run tools/modules_md.py >
docs/modules.md`); do not edit it by hand. How to write an effect script is
in [authoring.md](authoring.md).
"""


def is_callable(value):
    return type(value).__name__ in ("builtin_function_or_method", "method_descriptor")


def entry(lines, level, name, doc):
    """One function or method: its call line as code, the rest as text."""
    doc = (doc or "").strip("\n")
    first, _, rest = doc.partition("\n")
    lines.append("%s `%s`" % ("#" * level, name))
    lines.append("")
    if re.match(r"\w+\(", first.strip()):
        lines.append("    " + first.strip())
        rest = rest.strip("\n")
    else:
        lines.append("    %s()" % name.split(".")[-1])
        rest = doc
    if rest:
        lines.append("")
        lines.extend(line.rstrip() for line in rest.splitlines())
    lines.append("")


def describe_type(lines, module_name, name, kind):
    lines.append("### `%s.%s`" % (module_name, name))
    lines.append("")
    if kind.__doc__:
        lines.append(kind.__doc__.strip())
        lines.append("")
    methods = [(k, v) for k, v in vars(kind).items() if not k.startswith("__") and is_callable(v)]
    if not methods:
        lines.append("No methods.")
        lines.append("")
    for method, value in methods:
        entry(lines, 4, "%s.%s" % (name, method), value.__doc__)


def describe_module(lines, module_name, lead):
    try:
        module = importlib.import_module(module_name)
    except ImportError:
        return
    lines.append("## `%s`" % module_name)
    lines.append("")
    if module.__doc__:
        lines.append(module.__doc__.strip())
        lines.append("")
    lines.append(lead)
    lines.append("")
    items = [(k, v) for k, v in vars(module).items() if not k.startswith("__")]
    constants = [(k, v) for k, v in items if isinstance(v, int)]
    functions = [(k, v) for k, v in items if is_callable(v)]
    types = [(k, v) for k, v in items if isinstance(v, type)]
    if constants:
        lines.append("Constants:")
        lines.append("")
        lines.append("| Name | Value |")
        lines.append("|---|---|")
        for name, value in constants:
            lines.append("| `%s` | %d |" % (name, value))
        lines.append("")
    for name, value in functions:
        entry(lines, 3, name, value.__doc__)
    for name, value in types:
        describe_type(lines, module_name, name, value)


def main():
    lines = [HEADER]
    for name, lead in MODULES:
        describe_module(lines, name, lead)
    print("\n".join(lines).rstrip("\n"))


main()
