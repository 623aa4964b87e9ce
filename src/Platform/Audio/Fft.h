// CFft: the spectrum of 1024 samples as 512 magnitudes (Hann window,
// |X_k| x 2 / 1024) through one single-precision FFTW plan made once.
// Planning is not thread-safe in FFTW: create the object on the main thread.
#pragma once

#include <cstddef>

namespace Audio {

class CFft {
public:
    static constexpr size_t kSize = 1024;
    static constexpr size_t kBins = kSize / 2;

    CFft();
    ~CFft();
    CFft(const CFft&) = delete;
    CFft& operator=(const CFft&) = delete;

    // samples: kSize values; magnitudes: kBins values.
    void Magnitudes(const float* samples, float* magnitudes);

private:
    float* m_input;
    void* m_output;   // fftwf_complex[kSize / 2 + 1]
    void* m_plan;     // fftwf_plan
    float m_window[kSize];
};

} // namespace Audio
