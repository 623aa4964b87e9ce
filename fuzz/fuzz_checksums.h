// Mutation for formats whose pieces carry checksums (PNG chunks, Ogg pages).
// Readers drop a piece whose checksum is wrong, so nearly every byte that
// libFuzzer changes inside one would stop at that check and never reach the
// decoders. The mutator lets libFuzzer mutate as usual, then writes right
// checksums into most results; the rest keep their broken ones, so the
// checksum paths stay fuzzed too.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

// One result in this many keeps the checksums the mutation left.
constexpr unsigned kKeepBrokenChecksumsOneIn = 8;

template <void (*FixChecksums)(uint8_t*, size_t)>
size_t MutateKeepingChecksums(uint8_t* data, size_t size, size_t maxSize, unsigned seed)
{
    size = LLVMFuzzerMutate(data, size, maxSize);
    if (seed % kKeepBrokenChecksumsOneIn != 0)
        FixChecksums(data, size);
    return size;
}
