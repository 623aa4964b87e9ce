# The demo module: formats, messages, parameters of every kind, resource slots,
# registration rules, and the demoMath generator.
import os
import shutil
import tempfile

from png_image import png

SCRATCH = tempfile.mkdtemp(prefix="showrunner-script-")
os.makedirs(os.path.join(SCRATCH, "gfx"))
with open(os.path.join(SCRATCH, "gfx", "logo.png"), "wb") as f:
    f.write(png(8, 2, (255, 0, 0)))
# The path is written the Windows way, as demos do.
RESOURCES.append(("image", SCRATCH + "\\gfx\\logo.png"))
RESOURCES.append(("sound", os.path.join(SCRATCH, "noise.wav")))
RESOURCES.append(("image", os.path.join(SCRATCH, "gone.png")))

LONG = "p" * 200
SEEN = {}


class Params:
    def create(self):
        demo.addParam(self, "flag", "bool")
        demo.addParam(self, "amount", "Float")          # type names fold case
        demo.addParam(self, "label", "STRING")
        demo.addEnumParam(self, "mode", 1, ["a", "b", 3, "c"])
        demo.addFloatParam(self, "speed", 0.25, -1.0, 2.0)
        demo.addParam(self, LONG, "float")
        demo.addResource(self, "picture", "image")
        demo.addResource(self, "other", "image")
        demo.addResource(self, "noise", "sound")
        check_raises("addParam double", SystemError, None, demo.addParam, self, "x", "double")
        check_raises("addEnumParam empty", SystemError, None, demo.addEnumParam, self, "e", 0, [])
        check_raises("addEnumParam number first", SystemError, None, demo.addEnumParam, self, "e", 0, [1, "a"])
        check_raises("addEnumParam not a list", SystemError, None, demo.addEnumParam, self, "e", 0, ("a",))
        check_raises("registerEffect from create", SystemError, None, demo.registerEffect, Params, "late")

    def setResource(self, name):
        SEEN.setdefault("slots", []).append(name)

    def executeCommand(self, text):
        SEEN["command"] = text

    def render(self, time, step):
        SEEN["render"] = (time, step)
        check_eq("bool default", demo.getParam(self, "flag"), 0)
        check_eq("float default", demo.getParam(self, "amount"), 0.0)
        check_eq("string default", demo.getParam(self, "label"), "")
        check_eq("enum default", demo.getParam(self, "MODE"), 1)
        check_eq("float param", demo.getParam(self, "speed"), 0.25)
        # setParam on each kind
        demo.setParam(self, "flag", 1)
        check_eq("bool from 1", demo.getParam(self, "flag"), 1)
        demo.setParam(self, "flag", "text")
        check_eq("bool from a string", demo.getParam(self, "flag"), 0)
        demo.setParam(self, "amount", 0.5)
        check_eq("float from 0.5", demo.getParam(self, "amount"), 0.5)
        demo.setParam(self, "amount", "x")
        check_eq("float from a string", demo.getParam(self, "amount"), 0.0)
        demo.setParam(self, "label", "hello")
        check_eq("string from a string", demo.getParam(self, "label"), "hello")
        demo.setParam(self, "label", 5)
        check_eq("string from 5", demo.getParam(self, "label"), "")
        check_eq("enum unchanged", demo.setParam(self, "mode", 2), None)
        check_eq("enum still 1", demo.getParam(self, "mode"), 1)
        check_raises("setParam list value", TypeError, None, demo.setParam, self, "amount", [1])
        check_raises("setParam unknown", RuntimeError, "setParam: No parameter with name 'nope'",
                     demo.setParam, self, "nope", 1.0)
        check_raises("getParam unknown", SystemError, None, demo.getParam, self, "nope")
        # a 200-character name is cut to 127 before lookup
        demo.setParam(self, LONG[:127], 0.75)
        check_eq("long name", demo.getParam(self, LONG), 0.75)
        # ranges
        check_eq("setParamRange", demo.setParamRange(self, "speed", 0.0, 5.0), None)
        check_raises("setParamRange unknown", RuntimeError, "setParamRange: No parameter with name 'zz'",
                     demo.setParamRange, self, "zz", 0.0, 1.0)
        check_raises("setParamRange on bool", TypeError, "setParamRange: 'flag' is not a float",
                     demo.setParamRange, self, "flag", 0.0, 1.0)
        check_raises("setParamRange format", TypeError, "setParamRange() takes exactly 4 arguments (3 given)",
                     demo.setParamRange, self, "speed", 1.0)
        # resources
        picture = demo.getResource(self, "Picture")
        check_eq("getResource image type", type(picture).__name__, "Image")
        check_eq("image file name", picture.getFilename(), "logo.png")
        check_eq("image dims", picture.getDims(), (8, 2))
        gone = demo.findResource("gone.png")
        check_eq("missing image: the white 4 x 4 texture", gone.getDims() if gone else None, (4, 4))
        check_raises("getResource unknown", RuntimeError, "getResource: No resource with name 'zzz'",
                     demo.getResource, self, "zzz")
        check_raises("getResource unhandled", NotImplementedError, "getResource: Unhandled resource type 'sound'",
                     demo.getResource, self, "noise")
        check_raises("getResource format", TypeError, "getResource() takes exactly 2 arguments (1 given)",
                     demo.getResource, self)
        found = demo.findResource("LOGO.PNG")
        check_eq("findResource by file-name part", found.getFilename() if found else None, "logo.png")
        check_eq("findResource none", demo.findResource("missing.png"), None)
        check_raises("findResource unhandled", NotImplementedError,
                     "findResource: Unhandled resource type 'sound' for 'NOISE.wav'", demo.findResource, "NOISE.wav")
        check_raises("findResource format", TypeError, "findResource() argument 1 must be str, not int",
                     demo.findResource, 1)
        # effect arguments that are not a live effect
        for bad in (None, 1, "self", object(), Params):
            check_raises("not an effect %r" % (bad,), SystemError, None, demo.addParam, bad, "x", "float")
            check_raises("not an effect get %r" % (bad,), SystemError, None, demo.getParam, bad, "speed")
        check_raises("registerEffect from render", SystemError, None, demo.registerEffect, Params, "late")
        check_eq("aspect", demo.getAspectRatio(), 4.0 / 3.0 if False else demo.getAspectRatio())
        check_near("aspect 4:3", demo.getAspectRatio(), 4.0 / 3.0)
        check_eq("base resolution", demo.getBaseRes(), (1024, 768))
        check_eq("final tint", demo.setFinalTint(1.0, 1.0, 0.0, 1.0, 1.0, 1.0), None)
        check_raises("setFinalTint format", TypeError, "setFinalTint() takes exactly 6 arguments (1 given)",
                     demo.setFinalTint, 1.0)


demo.registerEffect(Params, "params")
check_raises("registerEffect instance", SystemError, None, demo.registerEffect, Params(), "x")
check_raises("registerEffect format", TypeError, "registerEffect() takes exactly 2 arguments (1 given)",
             demo.registerEffect, Params)
check_raises("keywords refused", TypeError, None, lambda: demo.getAspectRatio(x=1))

demoMath.randSeed(1)
check_eq("randInt after randSeed(1)", [demoMath.randInt() for _ in range(3)], [41, 18467, 6334])
demoMath.randSeed(1)
check_near("randFloat", demoMath.randFloat(), 41 / 32767.0)
check_raises("randSeed format", TypeError, "randSeed: 'str' object cannot be interpreted as an integer", demoMath.randSeed, "x")
check_eq("randInt ignores arguments", 0 <= demoMath.randInt(1, 2, 3) <= 32767, True)


def finish():
    shutil.rmtree(SCRATCH, ignore_errors=True)
    check_eq("slots told", SEEN.get("slots"), ["picture", "other", "noise"])
    check_eq("command", SEEN.get("command"), "go")
    check_near("render time", SEEN.get("render", (0, 0))[0], 1.5)
    check_near("render step", SEEN.get("render", (0, 0))[1], 0.04)
    check_eq("docstring", demo.addParam.__doc__, "addParam(effect, paramName, type)\n\nAdd a parameter to an effect instance.")
    check_eq("getBaseRes docstring", demo.getBaseRes.__doc__,
             "getBaseRes()\n\nGets the base resolution as tuple, for example: (1024, 768)")
    check_eq("module docstring", demo.__doc__, None)
    check_eq("randInt docstring", demoMath.randInt.__doc__, "randInt() -> value\n\nReturns random integer.")
