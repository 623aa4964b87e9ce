// The process-wide converter registry, filled once on first use.
#include "Img/ImgConverters.h"

const ImgConverterRegistry& ImgConverters()
{
    // Function-local static initialisation runs the lambda once, even when several threads call
    // first; Add overwrites a repeated key, so a later registration function wins over an earlier
    // one.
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
