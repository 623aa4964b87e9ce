// D3DX spherical harmonics: the reference outputs of the real library (read
// from the shared reference folder at test time), and for all orders 2 to 6
// rotation laws, closed forms and the cube-map projection's conventions.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "Platform/Gpu/Math/D3dxMath.h"
#include "Platform/Gpu/Math/D3dxSh.h"
#include "support/TestSupport.h"

using nlohmann::json;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kUntouched = 12345.0f;

std::vector<float> Floats(const json& values)
{
    std::vector<float> out;
    for (const json& v : values)
        out.push_back(float(v.get<double>()));
    return out;
}

D3DXVECTOR3 Vec3(const json& v)
{
    const std::vector<float> f = Floats(v);
    return D3DXVECTOR3{f[0], f[1], f[2]};
}

D3DXMATRIX Matrix(const json& v)
{
    const std::vector<float> f = Floats(v);
    D3DXMATRIX m;
    for (int i = 0; i < 16; ++i)
        m.m[i / 4][i % 4] = f[i];
    return m;
}

D3DXCOLOR Color(const json& v)
{
    const std::vector<float> f = Floats(v);
    return D3DXCOLOR{f[0], f[1], f[2], f[3]};
}

std::vector<float> MatrixValues(const D3DXMATRIX& m)
{
    return std::vector<float>(&m.m[0][0], &m.m[0][0] + 16);
}

// A 49-float buffer marked so that what a function leaves alone can be seen.
std::vector<float> Buffer()
{
    return std::vector<float>(49, kUntouched);
}

// Runs the three light channels and returns red, green, blue (order² each), or
// nothing when the function wrote nothing.
std::vector<float> Channels(unsigned order, const std::function<void(float*, float*, float*)>& call)
{
    std::vector<float> r = Buffer(), g = Buffer(), b = Buffer();
    call(r.data(), g.data(), b.data());
    if (r[0] == kUntouched && g[0] == kUntouched && b[0] == kUntouched)
        return {};
    std::vector<float> all;
    for (const std::vector<float>* c : {&r, &g, &b})
        all.insert(all.end(), c->begin(), c->begin() + order * order);
    return all;
}

// What our function gives for a reference case, or nothing when the case is
// one we do not run (functions we do not have, aliased buffers).
using CaseRunner = std::function<std::vector<float>(const json& in)>;

// The written prefix of a buffer: up to the first value left untouched.
std::vector<float> Written(const std::vector<float>& out)
{
    std::vector<float> written;
    for (float v : out) {
        if (v == kUntouched)
            break;
        written.push_back(v);
    }
    return written;
}

const std::map<std::string, CaseRunner>& Runners()
{
    static const std::map<std::string, CaseRunner> runners = {
        {"D3DXSHEvalDirection",
         [](const json& in) {
             std::vector<float> out = Buffer();
             const D3DXVECTOR3 dir = Vec3(in["pDir"]);
             D3DXSHEvalDirection(out.data(), in["Order"], &dir);
             return Written(out);
         }},
        {"D3DXSHEvalDirectionalLight",
         [](const json& in) {
             const D3DXVECTOR3 dir = Vec3(in["pDir"]);
             return Channels(in["Order"], [&](float* r, float* g, float* b) {
                 D3DXSHEvalDirectionalLight(in["Order"], &dir, in["RIntensity"], in["GIntensity"], in["BIntensity"],
                                            r, g, b);
             });
         }},
        {"D3DXSHEvalHemisphereLight",
         [](const json& in) {
             const D3DXVECTOR3 dir = Vec3(in["pDir"]);
             return Channels(in["Order"], [&](float* r, float* g, float* b) {
                 D3DXSHEvalHemisphereLight(in["Order"], &dir, Color(in["Top"]), Color(in["Bottom"]), r, g, b);
             });
         }},
        {"D3DXSHRotate",
         [](const json& in) {
             std::vector<float> out = Buffer();
             const D3DXMATRIX m = Matrix(in["pMatrix"]);
             D3DXSHRotate(out.data(), in["Order"], &m, Floats(in["pIn"]).data());
             return Written(out);
         }},
        {"D3DXSHRotateZ",
         [](const json& in) {
             std::vector<float> out = Buffer();
             D3DXSHRotateZ(out.data(), in["Order"], in["Angle"], Floats(in["pIn"]).data());
             return Written(out);
         }},
        {"D3DXSHAdd",
         [](const json& in) {
             std::vector<float> out = Buffer();
             D3DXSHAdd(out.data(), in["Order"], Floats(in["pA"]).data(), Floats(in["pB"]).data());
             return Written(out);
         }},
        {"D3DXSHScale",
         [](const json& in) {
             std::vector<float> out = Buffer();
             D3DXSHScale(out.data(), in["Order"], Floats(in["pIn"]).data(), in["Scale"]);
             return Written(out);
         }},
        {"D3DXSHDot",
         [](const json& in) {
             return std::vector<float>{D3DXSHDot(in["Order"], Floats(in["pA"]).data(), Floats(in["pB"]).data())};
         }},
        {"D3DXMatrixRotationAxis",
         [](const json& in) {
             D3DXMATRIX m;
             const D3DXVECTOR3 axis = Vec3(in["pV"]);
             D3DXMatrixRotationAxis(&m, &axis, in["Angle"]);
             return MatrixValues(m);
         }},
    };
    return runners;
}

std::optional<json> ReferenceCases()
{
    const std::filesystem::path path = TestSupport::SourceDir() / ".." / "shared" / "reference" / "d3dx-math-cases.json";
    std::ifstream in(path);
    if (!in)
        return std::nullopt;
    return json::parse(in);
}

TEST(D3dxSh, MatchesTheReferenceLibrary)
{
    const std::optional<json> reference = ReferenceCases();
    if (!reference)
        GTEST_SKIP() << "no ../shared/reference/d3dx-math-cases.json beside the checkout";
    std::map<std::string, int> ran;
    for (const json& c : (*reference)["cases"]) {
        const auto runner = Runners().find(c["function"]);
        // Aliased buffers record what the library happens to do when told not
        // to alias; ours compute the true result there, so those are skipped.
        if (runner == Runners().end() || c["inputs"].contains("aliasing"))
            continue;
        const std::string id = c["id"];
        const std::vector<float> expected = Floats(c["expected"]);
        const std::vector<float> got = runner->second(c["inputs"]);
        const double tolerance = c["tolerance"];
        ASSERT_EQ(got.size(), expected.size()) << id;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_LE(std::fabs(got[i] - expected[i]), tolerance * std::max(1.0f, std::fabs(expected[i])))
                << id << " [" << i << "]: " << got[i] << " expected " << expected[i];
        ++ran[c["function"]];
    }
    for (const auto& [name, runner] : Runners())
        EXPECT_GT(ran[name], 0) << name << " has no reference case";
}

// Random coefficients, a random rotation, and unit directions.
class ShOrders : public testing::TestWithParam<unsigned> {
protected:
    std::vector<float> Random(unsigned order)
    {
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        std::vector<float> v(order * order);
        for (float& x : v)
            x = value(m_random);
        return v;
    }
    D3DXMATRIX RandomRotation()
    {
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        const D3DXVECTOR3 axis{value(m_random), value(m_random), value(m_random) + 0.1f};
        D3DXMATRIX m;
        D3DXMatrixRotationAxis(&m, &axis, 3.0f * value(m_random));
        return m;
    }
    D3DXVECTOR3 RandomDirection()
    {
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        D3DXVECTOR3 d{value(m_random), value(m_random), value(m_random) + 0.05f};
        D3DXVec3Normalize(&d, &d);
        return d;
    }
    static void ExpectNear(const std::vector<float>& a, const std::vector<float>& b, float tolerance, const char* what)
    {
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_NEAR(a[i], b[i], tolerance) << what << " [" << i << "]";
    }

    std::mt19937 m_random{GetParam()};
};

TEST_P(ShOrders, RotationLaws)
{
    const unsigned order = GetParam();
    const std::vector<float> f = Random(order), g = Random(order);
    std::vector<float> out(order * order), out2(order * order);

    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    D3DXSHRotate(out.data(), order, &identity, f.data());
    ExpectNear(out, f, 1e-5f, "identity");

    // An orthogonal map of each band: dot products survive.
    const D3DXMATRIX m = RandomRotation();
    D3DXSHRotate(out.data(), order, &m, f.data());
    D3DXSHRotate(out2.data(), order, &m, g.data());
    EXPECT_NEAR(D3DXSHDot(order, out.data(), out2.data()), D3DXSHDot(order, f.data(), g.data()), 1e-4f);

    // Two rotations in a row are their product (applied first to last).
    const D3DXMATRIX m2 = RandomRotation();
    D3DXMATRIX both;
    D3DXMatrixMultiply(&both, &m, &m2);
    D3DXSHRotate(out2.data(), order, &m2, out.data());
    std::vector<float> once(order * order);
    D3DXSHRotate(once.data(), order, &both, f.data());
    ExpectNear(out2, once, 1e-4f, "composition");

    // About z it is the closed form; in place it is the same.
    D3DXMATRIX z;
    const D3DXVECTOR3 zAxis{0, 0, 1};
    D3DXMatrixRotationAxis(&z, &zAxis, 0.7f);
    D3DXSHRotate(out.data(), order, &z, f.data());
    D3DXSHRotateZ(out2.data(), order, 0.7f, f.data());
    ExpectNear(out, out2, 1e-5f, "about z");
    std::vector<float> inPlace = f;
    D3DXSHRotate(inPlace.data(), order, &z, inPlace.data());
    ExpectNear(inPlace, out, 0.0f, "in place");
}

TEST_P(ShOrders, RotatingALightTurnsItsDirection)
{
    // out(v·M) = in(v): the light from d, rotated, is the light from d·M.
    const unsigned order = GetParam();
    const D3DXMATRIX m = RandomRotation();
    const D3DXVECTOR3 d = RandomDirection();
    D3DXVECTOR3 turned;
    const D3DXVECTOR4 d4{d.x, d.y, d.z, 0.0f};
    D3DXVECTOR4 t4;
    D3DXVec4Transform(&t4, &d4, &m);
    turned = D3DXVECTOR3{t4.x, t4.y, t4.z};
    std::vector<float> light(order * order), rotated(order * order), expected(order * order);
    ASSERT_TRUE(D3DXSHEvalDirectionalLight(order, &d, 1.0f, 0, 0, light.data(), nullptr, nullptr));
    D3DXSHRotate(rotated.data(), order, &m, light.data());
    D3DXSHEvalDirectionalLight(order, &turned, 1.0f, 0, 0, expected.data(), nullptr, nullptr);
    ExpectNear(rotated, expected, 2e-5f, "turned light");
}

TEST_P(ShOrders, DirectionalLightScaleAndBasisNormalisation)
{
    // The basis is orthonormal: the quadrature-free check is that the light's
    // scale makes a surface facing it receive its intensity; the constant
    // band is 1 / (2 sqrt(pi)) times that scale.
    const unsigned order = GetParam();
    const float scale = order == 2 ? 4 * kPi / 3 : order <= 4 ? 16 * kPi / 17 : 32 * kPi / 31;
    const D3DXVECTOR3 up{0, 0, 1};
    std::vector<float> r(order * order), g(order * order, kUntouched), b(order * order);
    ASSERT_TRUE(D3DXSHEvalDirectionalLight(order, &up, 2.0f, 0.0f, -1.0f, r.data(), g.data(), b.data()));
    EXPECT_NEAR(r[0], 2.0f * scale * 0.28209479f, 1e-5f);
    EXPECT_NEAR(b[0], -1.0f * scale * 0.28209479f, 1e-5f);
    EXPECT_EQ(g[0], 0.0f);
    // Along z only the m = 0 functions are non-zero: Y_l0(up) = sqrt((2l+1)/4π).
    for (unsigned l = 0; l < order; ++l)
        for (int m = -int(l); m <= int(l); ++m)
            EXPECT_NEAR(r[l * l + l + m], m ? 0.0f : 2.0f * scale * std::sqrt((2 * l + 1) / (4 * kPi)), 1e-5f)
                << l << " " << m;
    EXPECT_FALSE(D3DXSHEvalDirectionalLight(order + 5, &up, 1, 1, 1, r.data(), g.data(), b.data()));
}

// The cube map of a function, sampled at each texel's direction.
struct TestCube {
    std::vector<float> faces[6];
    D3DXSHCubeMap map;
    TestCube(unsigned size, const std::function<D3DXCOLOR(const D3DXVECTOR3&)>& f)
    {
        map.size = size;
        for (int face = 0; face < 6; ++face) {
            faces[face].resize(size * size * 4);
            for (unsigned y = 0; y < size; ++y)
                for (unsigned x = 0; x < size; ++x) {
                    const float u = (2.0f * x + 1) / size - 1, v = (2.0f * y + 1) / size - 1;
                    // Direct3D's cube faces: where each face's texel (u, v) looks.
                    const D3DXVECTOR3 dirs[6] = {{1, -v, -u}, {-1, -v, u}, {u, 1, v}, {u, -1, -v}, {u, -v, 1}, {-u, -v, -1}};
                    D3DXVECTOR3 d;
                    D3DXVec3Normalize(&d, &dirs[face]);
                    const D3DXCOLOR c = f(d);
                    float* texel = &faces[face][(y * size + x) * 4];
                    texel[0] = c.r;
                    texel[1] = c.g;
                    texel[2] = c.b;
                    texel[3] = 1.0f;
                }
            map.faces[face] = faces[face].data();
        }
    }
};

TEST_P(ShOrders, ProjectingACubeMapOfABandLimitedFunctionGivesItsCoefficients)
{
    const unsigned order = GetParam();
    const std::vector<float> red = Random(order), blue = Random(order);
    auto value = [&](const std::vector<float>& coefficients, const D3DXVECTOR3& d) {
        std::vector<float> basis(order * order);
        D3DXSHEvalDirection(basis.data(), order, &d);
        return D3DXSHDot(order, basis.data(), coefficients.data());
    };
    const TestCube cube(64, [&](const D3DXVECTOR3& d) { return D3DXCOLOR{value(red, d), 0.25f, value(blue, d), 1}; });
    std::vector<float> r(order * order), g(order * order), b(order * order);
    ASSERT_TRUE(D3DXSHProjectCubeMap(order, cube.map, r.data(), g.data(), b.data()));
    ExpectNear(r, red, 0.01f, "red");
    ExpectNear(b, blue, 0.01f, "blue");
    EXPECT_NEAR(g[0], 0.25f * 2 * std::sqrt(kPi), 1e-3f);  // a constant c projects to c × sqrt(4π)
    for (size_t i = 1; i < g.size(); ++i)
        EXPECT_NEAR(g[i], 0.0f, 1e-3f) << i;
}

INSTANTIATE_TEST_SUITE_P(Orders2To6, ShOrders, testing::Values(2u, 3u, 4u, 5u, 6u),
                         [](const auto& info) { return "Order" + std::to_string(info.param); });

TEST(D3dxSh, CubeMapFacesFollowDirect3D)
{
    // Only the top-left texel of the +X face is lit; Direct3D's +X face has
    // +y up and -z to the right, so with 8 texels a side that texel's centre
    // looks towards (1, 7/8, 7/8): the band-1 coefficients (-y, z, -x with
    // equal weights) point there.
    const unsigned size = 8;
    TestCube cube(size, [](const D3DXVECTOR3&) { return D3DXCOLOR{}; });
    cube.faces[0][0] = 1.0f;
    std::vector<float> r(4);
    ASSERT_TRUE(D3DXSHProjectCubeMap(2, cube.map, r.data(), nullptr, nullptr));
    EXPECT_GT(r[0], 0.0f);
    EXPECT_LT(r[1], 0.0f);  // -0.4886 y: y > 0
    EXPECT_GT(r[2], 0.0f);  //  0.4886 z: z > 0
    EXPECT_LT(r[3], 0.0f);  // -0.4886 x: x > 0
    EXPECT_NEAR(r[1] / r[2], -1.0f, 1e-4f);
    EXPECT_NEAR(r[3] / r[2], -8.0f / 7.0f, 1e-4f);
    EXPECT_FALSE(D3DXSHProjectCubeMap(7, cube.map, r.data(), nullptr, nullptr));
}

TEST(D3dxSh, HemisphereLightAndArithmeticOverOrder6)
{
    const D3DXVECTOR3 dir{0, 0, 2};  // not normalised: used as given
    std::vector<float> r(36, kUntouched), g(36, kUntouched);
    ASSERT_TRUE(D3DXSHEvalHemisphereLight(6, &dir, D3DXCOLOR{1, 0, 0, 1}, D3DXCOLOR{0, 1, 0, 1}, r.data(), g.data(),
                                          nullptr));
    EXPECT_NEAR(r[0], 1.5f * std::sqrt(kPi), 1e-5f);
    EXPECT_NEAR(r[2], kPi * 0.48860251f * 2.0f, 1e-5f);
    EXPECT_NEAR(g[2], -kPi * 0.48860251f * 2.0f, 1e-5f);
    for (int i = 4; i < 36; ++i)
        EXPECT_EQ(r[i], 0.0f) << i;

    std::vector<float> a(36), b(36), sum(36);
    for (int i = 0; i < 36; ++i) {
        a[i] = float(i);
        b[i] = 1.0f;
    }
    D3DXSHAdd(sum.data(), 6, a.data(), b.data());
    EXPECT_EQ(sum[35], 36.0f);
    D3DXSHScale(sum.data(), 6, sum.data(), 0.5f);
    EXPECT_EQ(sum[35], 18.0f);
    EXPECT_EQ(D3DXSHDot(6, a.data(), b.data()), 630.0f);
}

} // namespace
