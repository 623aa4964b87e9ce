// D3DX-compatible spherical harmonics. The basis is evaluated in double
// precision from its polynomial form; rotations are computed band by band by
// an exact quadrature of the rotated basis against the basis.
#include "Platform/Gpu/Math/D3dxSh.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxCoefficients = int(D3DXSH_MAXORDER * D3DXSH_MAXORDER);
constexpr double kPi = 3.14159265358979323846;

bool IsSupportedOrder(unsigned order)
{
    return order >= D3DXSH_MINORDER && order <= D3DXSH_MAXORDER;
}

// The basis functions of bands 0..order-1 at (x, y, z), as polynomials:
// Y_lm = sqrt(2) K_lm P_l^|m|(z) Re or Im (x + iy)^|m| (Re for m > 0, Im for
// m < 0), Y_l0 = K_l0 P_l(z), where P_l^m(z) = (-1)^m d^m/dz^m P_l(z) and
// K_lm = sqrt((2l + 1) / 4π × (l - m)! / (l + m)!).
void EvalBasis(double x, double y, double z, int order, double* out)
{
    double re = 1.0, im = 0.0;  // (x + iy)^m
    double pmm = 1.0;           // P_m^m = (-1)^m (2m - 1)!!
    for (int m = 0; m < order; ++m) {
        double previous = 0.0, current = pmm;  // P_{l-1}^m and P_l^m, starting at l = m
        double ratio = 1.0;                    // (l - m)! / (l + m)! at l = m
        for (int d = 1; d <= 2 * m; ++d)
            ratio /= d;
        for (int l = m; l < order; ++l) {
            if (l > m) {
                const double next = l == m + 1 ? (2 * m + 1) * z * pmm
                                               : ((2 * l - 1) * z * current - (l + m - 1) * previous) / (l - m);
                previous = current;
                current = next;
                ratio *= double(l - m) / double(l + m);
            }
            const double k = std::sqrt((2 * l + 1) / (4.0 * kPi) * ratio);
            if (m == 0) {
                out[l * l + l] = k * current;
            } else {
                out[l * l + l + m] = std::sqrt(2.0) * k * current * re;
                out[l * l + l - m] = std::sqrt(2.0) * k * current * im;
            }
        }
        const double nextRe = re * x - im * y;
        im = im * x + re * y;
        re = nextRe;
        pmm *= -(2.0 * m + 1.0);
    }
}

void EvalBasis(const D3DXVECTOR3& v, int order, double* out)
{
    EvalBasis(v.x, v.y, v.z, order, out);
}

// Writes value × basis to each channel that is not null.
void WriteChannels(int count, const double* basis, const double value[3], float* outs[3])
{
    for (int c = 0; c < 3; ++c)
        if (outs[c])
            for (int i = 0; i < count; ++i)
                outs[c][i] = float(value[c] * basis[i]);
}

// Points and weights of a quadrature over the sphere that integrates every
// polynomial of degree up to 11 exactly: 6 Gauss-Legendre nodes in z times 12
// equally spaced longitudes. Products of two basis functions of bands up to 5
// have degree 10.
struct SphereQuadrature {
    static constexpr int kRings = 6, kSectors = 12, kPoints = kRings * kSectors;
    D3DXVECTOR3 point[kPoints];
    double weight[kPoints];
    double basis[kPoints][kMaxCoefficients];

    SphereQuadrature()
    {
        static const double kNode[kRings] = {-0.9324695142031521, -0.6612093864662645, -0.2386191860831969,
                                             0.2386191860831969,  0.6612093864662645,  0.9324695142031521};
        static const double kWeight[kRings] = {0.1713244923791704, 0.3607615730481386, 0.4679139345726910,
                                               0.4679139345726910, 0.3607615730481386, 0.1713244923791704};
        for (int r = 0; r < kRings; ++r)
            for (int s = 0; s < kSectors; ++s) {
                const int i = r * kSectors + s;
                const double z = kNode[r], radius = std::sqrt(1.0 - z * z), phi = 2.0 * kPi * s / kSectors;
                point[i] = D3DXVECTOR3{float(radius * std::cos(phi)), float(radius * std::sin(phi)), float(z)};
                weight[i] = kWeight[r] * 2.0 * kPi / kSectors;
                EvalBasis(radius * std::cos(phi), radius * std::sin(phi), z, int(D3DXSH_MAXORDER), basis[i]);
            }
    }
};

const SphereQuadrature& Quadrature()
{
    static const SphereQuadrature quadrature;
    return quadrature;
}

} // namespace

float* D3DXSHEvalDirection(float* out, unsigned order, const D3DXVECTOR3* dir)
{
    if (!IsSupportedOrder(order))
        return out;
    double basis[kMaxCoefficients];
    EvalBasis(*dir, int(order), basis);
    for (unsigned i = 0; i < order * order; ++i)
        out[i] = float(basis[i]);
    return out;
}

bool D3DXSHEvalDirectionalLight(unsigned order, const D3DXVECTOR3* dir, float red, float green, float blue,
                                float* redOut, float* greenOut, float* blueOut)
{
    if (!IsSupportedOrder(order))
        return false;
    // Normalised so that the clamped-cosine convolution of the light, seen by
    // a surface facing it, is the intensity: 1 / sum over the bands of the
    // convolution weights A_l = (1, 2/3, 1/4, 0, -1/24, 0) times (2l + 1) / 4π.
    static const double kConvolution[D3DXSH_MAXORDER] = {1.0, 2.0 / 3.0, 0.25, 0.0, -1.0 / 24.0, 0.0};
    double sum = 0.0;
    for (unsigned l = 0; l < order; ++l)
        sum += kConvolution[l] * (2.0 * l + 1.0) / (4.0 * kPi);
    double basis[kMaxCoefficients];
    EvalBasis(*dir, int(order), basis);
    const double value[3] = {red / sum, green / sum, blue / sum};
    float* outs[3] = {redOut, greenOut, blueOut};
    WriteChannels(int(order * order), basis, value, outs);
    return true;
}

bool D3DXSHEvalHemisphereLight(unsigned order, const D3DXVECTOR3* dir, D3DXCOLOR top, D3DXCOLOR bottom,
                               float* redOut, float* greenOut, float* blueOut)
{
    if (!IsSupportedOrder(order))
        return false;
    double basis[4];
    EvalBasis(*dir, 2, basis);
    const double sum[3] = {top.r + double(bottom.r), top.g + double(bottom.g), top.b + double(bottom.b)};
    const double difference[3] = {top.r - double(bottom.r), top.g - double(bottom.g), top.b - double(bottom.b)};
    float* outs[3] = {redOut, greenOut, blueOut};
    for (int c = 0; c < 3; ++c) {
        if (!outs[c])
            continue;
        std::fill(outs[c], outs[c] + order * order, 0.0f);
        outs[c][0] = float(1.5 * std::sqrt(kPi) * sum[c]);
        for (int i = 1; i < 4; ++i)
            outs[c][i] = float(kPi * difference[c] * basis[i]);
    }
    return true;
}

float* D3DXSHRotate(float* out, unsigned order, const D3DXMATRIX* m, const float* in)
{
    if (order < D3DXSH_MINORDER) {
        out[0] = in[0];
        return out;
    }
    const int bands = int(std::min(order, D3DXSH_MAXORDER));
    // out_lm = sum over m' of R_mm' in_lm', R_mm' = ∫ Y_lm(v·M) Y_lm'(v) dv.
    const SphereQuadrature& q = Quadrature();
    double result[kMaxCoefficients] = {};
    for (int k = 0; k < SphereQuadrature::kPoints; ++k) {
        const D3DXVECTOR3& v = q.point[k];
        double turned[kMaxCoefficients];
        EvalBasis(v.x * double(m->m[0][0]) + v.y * double(m->m[1][0]) + v.z * double(m->m[2][0]),
                  v.x * double(m->m[0][1]) + v.y * double(m->m[1][1]) + v.z * double(m->m[2][1]),
                  v.x * double(m->m[0][2]) + v.y * double(m->m[1][2]) + v.z * double(m->m[2][2]), bands, turned);
        for (int l = 0; l < bands; ++l) {
            // The band's part of the input at v, then spread over the turned basis.
            double projected = 0.0;
            for (int i = l * l; i < (l + 1) * (l + 1); ++i)
                projected += q.basis[k][i] * in[i];
            for (int i = l * l; i < (l + 1) * (l + 1); ++i)
                result[i] += q.weight[k] * turned[i] * projected;
        }
    }
    for (int i = 0; i < bands * bands; ++i)
        out[i] = float(result[i]);
    return out;
}

float* D3DXSHRotateZ(float* out, unsigned order, float angle, const float* in)
{
    const int bands = int(std::clamp(order, D3DXSH_MINORDER, D3DXSH_MAXORDER));
    float result[kMaxCoefficients];
    for (int l = 0; l < bands; ++l) {
        const int centre = l * l + l;
        result[centre] = in[centre];
        for (int m = 1; m <= l; ++m) {
            const double c = std::cos(m * double(angle)), s = std::sin(m * double(angle));
            result[centre - m] = float(c * in[centre - m] + s * in[centre + m]);
            result[centre + m] = float(c * in[centre + m] - s * in[centre - m]);
        }
    }
    std::copy(result, result + bands * bands, out);
    return out;
}

float* D3DXSHAdd(float* out, unsigned order, const float* a, const float* b)
{
    for (unsigned i = 0; i < order * order; ++i)
        out[i] = a[i] + b[i];
    return out;
}

float* D3DXSHScale(float* out, unsigned order, const float* in, float scale)
{
    for (unsigned i = 0; i < order * order; ++i)
        out[i] = in[i] * scale;
    return out;
}

float D3DXSHDot(unsigned order, const float* a, const float* b)
{
    float sum = a[0] * b[0];
    for (unsigned i = 1; i < order * order; ++i)
        sum += a[i] * b[i];
    return sum;
}

bool D3DXSHProjectCubeMap(unsigned order, const D3DXSHCubeMap& cube, float* redOut, float* greenOut,
                          float* blueOut)
{
    if (!IsSupportedOrder(order) || cube.size == 0)
        return false;
    for (const float* face : cube.faces)
        if (!face)
            return false;
    const int count = int(order * order);
    const double n = cube.size;
    double sums[3][kMaxCoefficients] = {};
    double totalWeight = 0.0;
    for (int f = 0; f < 6; ++f) {
        for (unsigned y = 0; y < cube.size; ++y) {
            const double v = (2.0 * y + 1.0) / n - 1.0;
            for (unsigned x = 0; x < cube.size; ++x) {
                const double u = (2.0 * x + 1.0) / n - 1.0;
                // The texel's direction on Direct3D's cube faces.
                const double dirs[6][3] = {{1, -v, -u}, {-1, -v, u}, {u, 1, v}, {u, -1, -v}, {u, -v, 1}, {-u, -v, -1}};
                const double* d = dirs[f];
                const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                const double weight = 4.0 / (n * n * std::pow(1.0 + u * u + v * v, 1.5));
                double basis[kMaxCoefficients];
                EvalBasis(d[0] / length, d[1] / length, d[2] / length, int(order), basis);
                const float* texel = cube.faces[f] + 4 * (size_t(y) * cube.size + x);
                for (int c = 0; c < 3; ++c)
                    for (int i = 0; i < count; ++i)
                        sums[c][i] += weight * texel[c] * basis[i];
                totalWeight += weight;
            }
        }
    }
    const double scale = 4.0 * kPi / totalWeight;
    float* outs[3] = {redOut, greenOut, blueOut};
    for (int c = 0; c < 3; ++c)
        if (outs[c])
            for (int i = 0; i < count; ++i)
                outs[c][i] = float(sums[c][i] * scale);
    return true;
}
