// The process-wide converter registry, filled once on first use, and the
// run-time pixel accessors.
#include "Img/ImgConverters.h"

#include "Img/ImgPixel.h"

const ImgConverterRegistry& ImgConverters()
{
    static const ImgConverterRegistry registry = [] {
        ImgConverterRegistry filled;
        ImgRegisterLinearBlits(filled);
        ImgRegisterDxtBlits(filled);
        ImgRegisterBlendBlits(filled);
        ImgRegisterAdjusters(filled);
        ImgRegisterFlips(filled);
        ImgRegisterShrinks(filled);
        ImgRegisterAlphaUnpackers(filled);
        return filled;
    }();
    return registry;
}

namespace ImgPixel {

namespace {

template <int F>
uint32_t UnpackThunk(const uint8_t* p, const uint32_t* palette)
{
    return Unpack<F>(p, palette);
}
template <int F>
void PackThunk(uint8_t* p, uint32_t c)
{
    Pack<F>(p, c);
}

template <int... F>
struct Tables {
    static constexpr UnpackFn unpack[] = {&UnpackThunk<F>...};
    static constexpr PackFn pack[] = {(F == GR_FMT_P8 ? nullptr : &PackThunk<F == GR_FMT_P8 ? GR_FMT_L8 : F>)...};
};
using LinearTables = Tables<0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15>;

} // namespace

UnpackFn UnpackFor(int format)
{
    return format >= 0 && format <= GR_FMT_VU88 ? LinearTables::unpack[format] : nullptr;
}

PackFn PackFor(int format)
{
    return format >= 0 && format <= GR_FMT_VU88 ? LinearTables::pack[format] : nullptr;
}

} // namespace ImgPixel
