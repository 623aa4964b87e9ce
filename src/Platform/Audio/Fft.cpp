// CFft: Hann-windowed 1024-point real FFT to 512 magnitudes.
#include "Platform/Audio/Fft.h"

#include <fftw3.h>

#include <cmath>
#include <new>

namespace Audio {

CFft::CFft()
    : m_input(fftwf_alloc_real(kSize)),
      m_output(fftwf_alloc_complex(kSize / 2 + 1))
{
    // Either allocation failing throws before any plan is made.
    if (!m_input || !m_output)
        throw std::bad_alloc();
    // ESTIMATE plans without touching the arrays and takes about a millisecond.
    m_plan = fftwf_plan_dft_r2c_1d(static_cast<int>(kSize), m_input, static_cast<fftwf_complex*>(m_output),
                                   FFTW_ESTIMATE);
    const double pi = 3.14159265358979323846;
    // The window divides by kSize, not kSize - 1, so w[0] is 0, w[512] is 1 and w[1023] is small
    // but not 0.
    for (size_t n = 0; n < kSize; ++n)
        m_window[n] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * pi * static_cast<double>(n) / kSize));
}

CFft::~CFft()
{
    fftwf_destroy_plan(static_cast<fftwf_plan>(m_plan));
    fftwf_free(m_output);
    fftwf_free(m_input);
}

void CFft::Magnitudes(const float* samples, float* magnitudes)
{
    for (size_t n = 0; n < kSize; ++n)
        m_input[n] = samples[n] * m_window[n];
    fftwf_execute(static_cast<fftwf_plan>(m_plan));
    const fftwf_complex* bins = static_cast<const fftwf_complex*>(m_output);
    // With the Hann window's gain of one half, a sine of amplitude A centred on a bin comes out
    // near A / 2; the Nyquist bin, index 512, is not returned.
    const float scale = 2.0f / kSize;
    for (size_t k = 0; k < kBins; ++k)
        magnitudes[k] = std::hypot(bins[k][0], bins[k][1]) * scale;
}

} // namespace Audio
