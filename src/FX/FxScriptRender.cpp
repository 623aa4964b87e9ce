// The render module: clear, drawQuad, viewport, scissor and clip plane, and
// the post-processing operations on the five numbered surfaces.
#include <cmath>

#include "Demo/FrameInfo.h"
#include "Dx9/GrDevice.h"
#include "Dx9/GrMaterial.h"
#include "Dx9/GrScene.h"
#include "Dx9/GrToken.h"
#include "FX/FxScriptEffect.h"
#include "FX/FxScriptRender.h"
#include "Render/Post.h"
#include "Render/PostOps.h"
#include "Render/RenderDevice.h"

namespace {

// Every caller tests this for null and then quietly returns None, so without a device the drawing
// and clip functions do nothing rather than raise.
Gr::IDevice* Device()
{
    return RenderDevice();
}

// ---------------------------------------------------------------- surface numbers

// Surfaces are refused with ValueError naming the function: a number outside
// 0..4, and the back buffer where it has no texture to read.
bool CheckSurface(const char* function, int surface)
{
    // A failed check sets ValueError with the caller's name in front and returns false, so the
    // caller only has to return null.
    if (surface >= 0 && surface < kPostSurfaceCount)
        return true;
    PyErr_Format(PyExc_ValueError, "%s: surface %d is not a post surface (0 to 4)", function, surface);
    return false;
}

// A source must be a valid surface as well, and surface 0 is refused on top of that.
bool CheckSource(const char* function, int surface)
{
    if (!CheckSurface(function, surface))
        return false;
    if (surface != POST_SURFACE_BACK_BUFFER)
        return true;
    PyErr_Format(PyExc_ValueError, "%s: the back buffer (surface 0) cannot be read", function);
    return false;
}

// The source is checked first and the check stops at the first failure, so only one ValueError is
// ever pending: for postCopy(0, 9) it names the back buffer, not surface 9.
bool CheckPair(const char* function, int source, int dest)
{
    return CheckSource(function, source) && CheckSurface(function, dest);
}

// Script rectangle (x, y, width, height; origin top left) -> device rectangle.
Gr::SRectF DeviceRect(float x, float y, float width, float height)
{
    // Each edge is clamped to 0..1 and NaN becomes 0, and y is flipped from a top-left origin. For
    // x 0.25, y 0.1, width 0.5, height 0.2 the result is {0.25, 0.7, 0.75, 0.9}.
    auto clamp = [](float v) { return std::isnan(v) ? 0.0f : std::fmin(std::fmax(v, 0.0f), 1.0f); };
    return Gr::SRectF{clamp(x), clamp(1.0f - (y + height)), clamp(x + width), clamp(1.0f - y)};
}

// floor(v x 255), low 8 bits.
uint32_t ColourByte(float v)
{
    // Values wrap rather than clamp: 1.0 gives 255 and 0.5 gives 127, but 1.5 gives floor(382.5) =
    // 382, whose low byte is 126. -0.5 gives -128, whose low byte is 128. NaN and infinity give 0.
    const double scaled = std::floor(static_cast<double>(v) * 255.0);
    if (!std::isfinite(scaled))
        return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(std::fmod(scaled, 4294967296.0))) & 0xFF;
}

// ---------------------------------------------------------------- drawing

PyObject* Clear(PyObject*, PyObject* args)
{
    int flags = 0;
    float r = 0, g = 0, b = 0, a = 0;
    if (!ScriptParseArgs(args, "i(ffff):clear", &flags, &r, &g, &b, &a))
        return nullptr;
    // Alpha goes in the top byte, so clear(flags, (1, 0, 0, 1)) packs 0xFFFF0000.
    const uint32_t argb = ColourByte(a) << 24 | ColourByte(r) << 16 | ColourByte(g) << 8 | ColourByte(b);
    // Flag bits other than the device's colour, depth and stencil bits are dropped before the
    // clear.
    if (Gr::IDevice* device = Device())
        device->ClearTarget(static_cast<uint32_t>(flags) & (Gr::GR_CLEAR_COLOR | Gr::GR_CLEAR_DEPTH | Gr::GR_CLEAR_STENCIL),
                            &argb);
    return ScriptNone();
}

// Writes the quad's four vertices (position, uv) and six indices. The two
// triangles run clockwise on screen, so the quad faces the camera under the
// default culling (counter-clockwise faces culled): materials without a cull
// state of their own, the default material among them, show it.
bool FillQuad(Gr::IGeometry& geometry, float scaleX, float scaleY)
{
    // Each vertex is five floats (x, y, z, u, v): top-left, top-right, bottom-left, bottom-right.
    // The quad spans 2·scaleX by 2·scaleY around the origin. The vertices are unlocked before the
    // indices are locked, so a failed index lock returns false with the vertices already written.
    auto* vertices = static_cast<float*>(geometry.LockVertices(4));
    if (!vertices)
        return false;
    const float data[20] = {-scaleX, scaleY,  0, 0, 0, scaleX, scaleY,  0, 1, 0,
                            -scaleX, -scaleY, 0, 0, 1, scaleX, -scaleY, 0, 1, 1};
    std::copy(data, data + 20, vertices);
    geometry.UnlockVertices();
    auto* indices = static_cast<uint16_t*>(geometry.LockIndices(6));
    if (!indices)
        return false;
    // The two triangles are top-left, top-right, bottom-left and bottom-left, top-right,
    // bottom-right.
    const uint16_t order[6] = {0, 1, 2, 2, 1, 3};
    std::copy(order, order + 6, indices);
    geometry.UnlockIndices();
    return true;
}

// The geometry is refilled on every call because the scale can change between draws.
PyObject* DrawQuad(PyObject*, PyObject* args)
{
    float x = 0, y = 0, scaleX = 0, scaleY = 0, angle = 0;
    PyObject* object = nullptr;
    if (!ScriptParseArgs(args, "ffffO|f:drawQuad", &x, &y, &scaleX, &scaleY, &object, &angle))
        return nullptr;
    // The material type is checked before the render context, so a wrong argument raises TypeError
    // even outside render. After that, missing quad resources or a failed fill end quietly with
    // None.
    if (!ScriptIsMaterial(object))
        return PyErr_Format(PyExc_TypeError, "drawQuad: Expected material object not '%s'", Py_TYPE(object)->tp_name);
    const FrameInfo* frame = ScriptRenderContext();
    if (!frame)
        return PyErr_Format(PyExc_RuntimeError, "drawQuad can only be called from render!");
    SScriptQuad& quad = ScriptQuad();
    Gr::IDevice* device = Device();
    Gr::IMaterial* material = ScriptMaterial(object);
    if (!device || !quad.camera || !quad.geometry || !material || !FillQuad(*quad.geometry, scaleX, scaleY))
        return ScriptNone();
    // The model is made on the first successful draw, with that call's material, and is added to
    // the camera's area only then; later calls just swap in their material.
    if (!quad.model) {
        quad.model = device->CreateModel(1, &quad.geometry, &material, nullptr, 0);
        if (!quad.model)
            return ScriptNone();
        quad.camera->GetArea()->Add(quad.model);
    } else {
        quad.model->SetMaterial(material);
    }
    // The camera spans -1..1 across and -1/a..1/a down, so y is divided by a and both script axes
    // run -1..1. With a = 16/9, y = 1 moves the quad to 0.5625, the top edge.
    const float a = frame->aspectRatio;
    // The angle is in degrees.
    const double radians = static_cast<double>(angle) * M_PI / 180.0;
    const float c = static_cast<float>(std::cos(radians)), s = static_cast<float>(std::sin(radians));
    // Columns of the row-vector 4 x 3 matrix: rotate about z, then move to (x, y / a).
    const float transform[Gr::kTransformFloats] = {c, -s, 0, x, s, c, 0, y / a, 0, 0, 1, 0};
    // The transform replaces the previous draw's transform, so every draw fully sets the model's
    // position and rotation.
    quad.model->SetTransform(transform);
    const float eye[3] = {0, 0, 100}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    const float rect[4] = {-1.0f, -1.0f / a, 1.0f, 1.0f / a};
    // The projection is set again on every draw, so a changed aspect ratio takes effect at once.
    // The eye at z = 100 with near 0.1 and far 1000 keeps the quad at z = 0 inside the depth
    // range.
    quad.camera->SetOrthographic(eye, target, up, rect, 0.1f, 1000.0f);
    // Drawing the camera renders its whole area, which holds the one shared quad model.
    device->DrawScene(quad.camera);
    return ScriptNone();
}

// The rectangle goes through DeviceRect, so its edges are clamped to 0..1 with a top-left origin.
PyObject* SetViewport(PyObject*, PyObject* args)
{
    float x = 0, y = 0, width = 0, height = 0;
    if (!ScriptParseArgs(args, "ffff:setViewport", &x, &y, &width, &height))
        return nullptr;
    if (Gr::IDevice* device = Device())
        device->SetViewportArea(DeviceRect(x, y, width, height));
    return ScriptNone();
}

PyObject* SetScissorRect(PyObject*, PyObject* args)
{
    float x = 0, y = 0, width = 0, height = 0;
    if (!ScriptParseArgs(args, "ffff:setScissorRect", &x, &y, &width, &height))
        return nullptr;
    if (Gr::IDevice* device = Device())
        device->SetScissorArea(DeviceRect(x, y, width, height));
    return ScriptNone();
}

// Only one plane can be set through scripts; the tuple's four floats become the plane's a, b, c,
// d.
PyObject* SetClipPlane(PyObject*, PyObject* args)
{
    Gr::SPlane plane;
    if (!ScriptParseArgs(args, "(ffff):setClipPlane", &plane.a, &plane.b, &plane.c, &plane.d))
        return nullptr;
    if (Gr::IDevice* device = Device())
        device->SetClipPlanes(1, &plane);
    return ScriptNone();
}

// Passing zero planes turns clipping off.
PyObject* ResetClipPlane(PyObject*, PyObject*)
{
    if (Gr::IDevice* device = Device())
        device->SetClipPlanes(0, nullptr);
    return ScriptNone();
}

// ---------------------------------------------------------------- post-processing

template <void (*Operation)(int, int)>
PyObject* PostTwo(PyObject* args, const char* format, const char* function)
{
    int source = 0, dest = 0;
    if (!ScriptParseArgs(args, format, &source, &dest) || !CheckPair(function, source, dest))
        return nullptr;
    Operation(source, dest);
    return ScriptNone();
}

// The format carries ":name" so that parse errors are named, while function names the surface
// checks. The operation runs only when parsing and both checks have succeeded.
template <void (*Operation)(int, int, float)>
PyObject* PostThree(PyObject* args, const char* format, const char* function)
{
    int source = 0, dest = 0;
    float amount = 0.0f;
    if (!ScriptParseArgs(args, format, &source, &dest, &amount) || !CheckPair(function, source, dest))
        return nullptr;
    Operation(source, dest, amount);
    return ScriptNone();
}

// Each wrapper passes the same name in its format suffix and as function, so every error it raises
// starts with that name.
PyObject* PostAddFunction(PyObject*, PyObject* args) { return PostThree<PostAdd>(args, "iif:postAdd", "postAdd"); }
PyObject* PostAddSmoothFunction(PyObject*, PyObject* args)
{
    return PostThree<PostAddSmooth>(args, "iif:postAddSmooth", "postAddSmooth");
}
PyObject* PostBlurHorizontalFunction(PyObject*, PyObject* args)
{
    return PostThree<PostBlurHorizontal>(args, "iif:postBlurHorizontal", "postBlurHorizontal");
}
PyObject* PostBlurVerticalFunction(PyObject*, PyObject* args)
{
    return PostThree<PostBlurVertical>(args, "iif:postBlurVertical", "postBlurVertical");
}
PyObject* PostCopyFunction(PyObject*, PyObject* args) { return PostTwo<PostCopy>(args, "ii:postCopy", "postCopy"); }
PyObject* PostDownSampleFunction(PyObject*, PyObject* args)
{
    return PostTwo<PostDownSample>(args, "ii:postDownSample", "postDownSample");
}
PyObject* PostDownSampleIntensityFunction(PyObject*, PyObject* args)
{
    return PostTwo<PostDownSampleIntensity>(args, "ii:postDownSampleIntensity", "postDownSampleIntensity");
}
PyObject* PostMod2xFunction(PyObject*, PyObject* args) { return PostThree<PostMod2x>(args, "iif:postMod2x", "postMod2x"); }

// This takes five arguments, the source and dest first, and checks the pair like the other post
// operations.
PyObject* PostDistortFunction(PyObject*, PyObject* args)
{
    int source = 0, dest = 0;
    float amplitude = 0, frequency = 0, time = 0;
    if (!ScriptParseArgs(args, "iifff:postDistort", &source, &dest, &amplitude, &frequency, &time) ||
        !CheckPair("postDistort", source, dest))
        return nullptr;
    PostDistort(source, dest, amplitude, frequency, time);
    return ScriptNone();
}

// The back buffer is refused because it has no texture to read; the texture object gets its own
// reference to the surface.
PyObject* PostGetSurface(PyObject*, PyObject* args)
{
    int surface = 0;
    if (!ScriptParseArgs(args, "i:postGetSurface", &surface) || !CheckSource("postGetSurface", surface))
        return nullptr;
    return ScriptNewTexture(PostSurface(surface));
}

// blurparms is set to one texel's size before the full-screen draw: at 1280 × 720 that is
// (0.00078125, 0.0013889, 0, 0). A zero width or height ends the call before the division.
PyObject* PostRender(PyObject*, PyObject* args)
{
    PyObject* object = nullptr;
    if (!ScriptParseArgs(args, "O:postRender", &object))
        return nullptr;
    if (!ScriptIsMaterial(object))
        return ScriptRaise(PyExc_TypeError, "postRender", "Expected material not '%s'.", Py_TYPE(object)->tp_name);
    Gr::IMaterial* material = ScriptMaterial(object);
    Gr::IDevice* device = Device();
    const uint32_t width = PostScreenWidth(), height = PostScreenHeight();
    if (!material || !device || !width || !height)
        return ScriptNone();
    const float parameters[4] = {1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height), 0.0f, 0.0f};
    material->SetConstant(Gr::NameToken("blurparms"), parameters);
    device->DrawQuad(material, nullptr);
    return ScriptNone();
}

// Unlike the sources, the target may be surface 0, since writing to the back buffer needs no
// texture.
PyObject* PostSetTargetFunction(PyObject*, PyObject* args)
{
    int surface = 0;
    if (!ScriptParseArgs(args, "i:postSetTarget", &surface) || !CheckSurface("postSetTarget", surface))
        return nullptr;
    PostSetTarget(surface);
    return ScriptNone();
}

// Arguments are ignored here, as with resetClipPlane, because METH_VARARGS leaves the tuple
// unchecked.
PyObject* PostSwapScreensFunction(PyObject*, PyObject*)
{
    PostSwapScreens();
    return ScriptNone();
}

// The null entry ends the table.
PyMethodDef g_functions[] = {
    {"clear", Clear, METH_VARARGS, "clear(flags, color)"},
    {"drawQuad", DrawQuad, METH_VARARGS, "drawQuad(x, y, scaleX, scaleY, material, angle=0)\n\nDraw quad"},
    {"postAdd", PostAddFunction, METH_VARARGS, "postAdd(source, dest, amount)\n\nAdd source to dest modulated by amount."},
    {"postAddSmooth", PostAddSmoothFunction, METH_VARARGS,
     "postAddSmooth(source, dest, amount)\n\nSmoothly add source to dest modulated by amount."},
    {"postBlurHorizontal", PostBlurHorizontalFunction, METH_VARARGS, "postBlurHorizontal(source, dest, radius)"},
    {"postBlurVertical", PostBlurVerticalFunction, METH_VARARGS, "postBlurVertical(source, dest, radius)"},
    {"postCopy", PostCopyFunction, METH_VARARGS, "postCopy(source, dest)"},
    {"postDistort", PostDistortFunction, METH_VARARGS, "postDistort(amplitude, frequency, time)"},
    {"postDownSample", PostDownSampleFunction, METH_VARARGS, "postDownSample(source, dest)\n\n16-tap downsample"},
    {"postDownSampleIntensity", PostDownSampleIntensityFunction, METH_VARARGS,
     "postDownSampleIntensity(source, dest)\n\n16-tap downsample of intensity"},
    {"postGetSurface", PostGetSurface, METH_VARARGS, "postGetSurface(surface) -> texture"},
    {"postMod2x", PostMod2xFunction, METH_VARARGS, "postMod2x(source, dest, amount)\n\nMod2x source to dest."},
    {"postRender", PostRender, METH_VARARGS, "postRender(material)"},
    {"postSetTarget", PostSetTargetFunction, METH_VARARGS, "postSetTarget(surface)"},
    {"postSwapScreens", PostSwapScreensFunction, METH_VARARGS, "postSwapScreens()"},
    {"resetClipPlane", ResetClipPlane, METH_VARARGS, "resetClipPlane()\n\nDisables clip plane"},
    {"setClipPlane", SetClipPlane, METH_VARARGS, "setClipPlane(plane)\n\nSets clip plane.\nEx: setClipPlane((0, 0, 1, 0))"},
    {"setScissorRect", SetScissorRect, METH_VARARGS,
     "setScissorRect(x, y, width, height)\n\nSets the scissor rectangle.  Any pixels outside this rectangle are not "
     "drawn."},
    {"setViewport", SetViewport, METH_VARARGS,
     "setViewport(x, y, width, height)\n\nSets the viewport.  Scales all rendering to fit in the rectangle."},
    {nullptr, nullptr, 0, nullptr},
};

// A size of -1 gives the module no per-module state, so it relies on the host's global state
// instead.
PyModuleDef g_module = {PyModuleDef_HEAD_INIT, "render", "Render module.", -1, g_functions,
                        nullptr, nullptr, nullptr, nullptr};

} // namespace

PyObject* ScriptCreateRenderModule()
{
    PyObject* module = PyModule_Create(&g_module);
    if (!module)
        return nullptr;
    // The surface numbers 0 to 4 are the range CheckSurface accepts; the clear constants are 1 and
    // 2.
    static const std::pair<const char*, int> kConstants[] = {
        {"POST_SURFACE_BACK_BUFFER", 0}, {"POST_SURFACE_RT_QUARTER_A", 1}, {"POST_SURFACE_RT_QUARTER_B", 2},
        {"POST_SURFACE_RT_SCREEN_A", 3}, {"POST_SURFACE_RT_SCREEN_B", 4},  {"CLEAR_COLOR_BUFFER", 1},
        {"CLEAR_DEPTH_BUFFER", 2},
    };
    for (const auto& [name, value] : kConstants)
        PyModule_AddIntConstant(module, name, value);
    // The script types are added after the constants; which types are left out when one cannot be
    // made follows ScriptAddRenderTypes' own rules.
    ScriptAddRenderTypes(module);
    return module;
}
