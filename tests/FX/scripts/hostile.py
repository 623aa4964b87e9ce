# Every function and method of the script modules called with hostile
# arguments: wrong types, wrong tuple sizes, huge strings and numbers, NaN,
# objects that are not effects. Each call may raise; none may crash. The C++
# driver calls hammer() again after the demo is gone.
import math

HUGE = "x" * 100000
WIDE = "\u00e9\U0001F600" * 300
VALUES = [None, 0, -1, 2 ** 31, -(2 ** 63), 2 ** 200, 1.5, math.nan, math.inf, -math.inf, "", "a", HUGE, WIDE,
          b"bytes", (), (1,), (1.0, 2.0, 3.0, 4.0), (1, 2, 3, 4, 5), ("a", "b", "c", "d"), [], ["a", 1], [HUGE] * 3,
          {}, object(), type, demo, render, True]


def argument_lists(effect):
    """Argument tuples of the lengths the module functions take, mixing the hostile values."""
    lists = [()]
    for value in VALUES:
        lists.append((value,))
        lists.append((effect, value))
        lists.append((value, value))
        lists.append((effect, "speed", value))
        lists.append((value, 3, 1.0))
        lists.append((3, value, 0.5))
        lists.append((effect, value, value, value))
        lists.append((value, value, value, value, value))
        lists.append((0.0, 0.0, 1.0, 1.0, value, value))
        lists.append((value,) * 6)
        lists.append((effect, "mode", value, [value, "a"]))
    lists.append((effect, "speed", 0.5, 0.0, 1.0))
    lists.append((effect, HUGE, "float"))
    lists.append((effect, WIDE, 0, [WIDE, HUGE]))
    return lists


def callables():
    found = []
    for module in (demo, demoMath, render):
        for name in dir(module):
            item = getattr(module, name)
            if callable(item) and not isinstance(item, type) and name != "registerEffect":
                found.append(item)
    material = render.Material.__new__(render.Material)
    for name in ("getTechniques", "setConstant", "setTechnique", "setTexture"):
        found.append(getattr(material, name))
    return found


def construct_materials():
    """render.Material compiles a material per object: a short table of its own."""
    material = render.Material.__new__(render.Material)
    for value in VALUES:
        for function in (render.Material, lambda *args: render.Material.__init__(material, *args)):
            for args in ((value,), (value, value), ()):
                try:
                    function(*args)
                except Exception:
                    pass


def hammer(label, effect):
    """Calls everything with every argument list; returns how many calls were made."""
    calls = 0
    for function in callables():
        for args in argument_lists(effect):
            calls += 1
            try:
                function(*args)
            except Exception:
                pass
    return calls


class Victim:
    def create(self):
        demo.addFloatParam(self, "speed", 0.5, 0.0, 1.0)
        demo.addEnumParam(self, "mode", 0, ["a", "b"])
        check("hostile calls in create", hammer("create", self) > 1000)

    def setResource(self, name):
        pass

    def executeCommand(self, text):
        pass

    def render(self, time, step):
        check("hostile calls in render", hammer("render", self) > 1000)


demo.registerEffect(Victim, "victim")
check("hostile calls at module level", hammer("module", None) > 1000)
construct_materials()
