// Bit masks over 64-byte blocks: bit i of a mask tells something about byte
// i of the block. The scans of the catalogue's bytes (files/linerules.h) are
// written once over these, and compiled once for each form below:
//   - plain: plain C++ over the 64 bytes, on every CPU;
//   - sse2: four 16-byte loads, on every x86-64 CPU;
//   - avx2: two 32-byte loads, compiled for x86-64 CPUs with AVX2 (its
//     code stands between files/widescan_begin.inc and widescan_end.inc
//     unless the build targets them already);
//   - avx512: the AVX2 form's masks compiled for x86-64 CPUs with AVX-512
//     (BW, VL and VBMI2: between widescan512_begin.inc and widescan_end.inc),
//     where the compiler may keep more in registers; the scans may use the
//     byte compress there (PELDRA_SCAN_COMPRESS).
// Every form gives the same masks for the same bytes. A form's lanes are
// its compares' flags before they are made into a mask, so that several can
// be combined and tested at once.
#pragma once

#include <cstdint>
#include <cstring>

// The forms compiled in: PELDRA_PORTABLE leaves only the plain one;
// PELDRA_NO_AVX2 leaves out the AVX2 and AVX-512 forms, so that the forms
// every x86-64 CPU runs can be tested alone on one that has them.
#if !defined(PELDRA_PORTABLE) && defined(__SSE2__)
#define PELDRA_SCAN_SSE2 1
#include <emmintrin.h>
#endif
#if !defined(PELDRA_PORTABLE) && !defined(PELDRA_NO_AVX2) && defined(__x86_64__)
#define PELDRA_SCAN_AVX2 1
#define PELDRA_SCAN_AVX512 1
#include <immintrin.h>
#endif

namespace bytemasks {

// Bit i set when an odd number of bits 0..i of m are set: with m the quotes
// of a block, the bytes inside quotes (and each opening quote).
inline uint64_t prefixXor(uint64_t m) {
    m ^= m << 1;
    m ^= m << 2;
    m ^= m << 4;
    m ^= m << 8;
    m ^= m << 16;
    m ^= m << 32;
    return m;
}

// The number of bits set in m: one instruction where the build targets it,
// else shifts and adds in place rather than a call into the compiler's
// library.
inline unsigned countBits(uint64_t m) {
#if defined(__POPCNT__)
    return static_cast<unsigned>(__builtin_popcountll(m));
#else
    m = m - ((m >> 1) & 0x5555555555555555ULL);
    m = (m & 0x3333333333333333ULL) + ((m >> 2) & 0x3333333333333333ULL);
    m = (m + (m >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<unsigned>((m * 0x0101010101010101ULL) >> 56);
#endif
}

// Bits 0..n-1 (n at most 64).
inline uint64_t lowBits(unsigned n) {
    return n >= 64 ? ~0ULL : (1ULL << n) - 1;
}

namespace plain {

constexpr bool wide = false;  // compares of 32 bytes at once are no gain

struct Block {
    unsigned char b[64];
};
using Lanes = uint64_t;
using Byte = unsigned char;  // a byte made ready for the compares

inline Block load(const char* p) {
    Block block;
    std::memcpy(block.b, p, 64);
    return block;
}
inline Byte splat(char c) {
    return static_cast<unsigned char>(c);
}
// Bytes equal to c.
inline Lanes lanesEqual(const Block& b, Byte c) {
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i) mask |= static_cast<uint64_t>(b.b[i] == c) << i;
    return mask;
}
// Bytes that equal c after `byte | fold` (fold 0x20 makes A-Z equal a-z).
inline Lanes lanesEqualFolded(const Block& b, Byte c, Byte fold) {
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i)
        mask |= static_cast<uint64_t>(static_cast<unsigned char>(b.b[i] | fold) == c) << i;
    return mask;
}
// Bytes at most n (unsigned).
inline Lanes lanesAtMost(const Block& b, Byte n) {
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i) mask |= static_cast<uint64_t>(b.b[i] <= n) << i;
    return mask;
}
// Bytes at least n (unsigned).
inline Lanes lanesAtLeast(const Block& b, Byte n) {
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i) mask |= static_cast<uint64_t>(b.b[i] >= n) << i;
    return mask;
}
// Bytes where a and b agree.
inline Lanes lanesSame(const Block& a, const Block& b) {
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i) mask |= static_cast<uint64_t>(a.b[i] == b.b[i]) << i;
    return mask;
}
inline Lanes both(Lanes a, Lanes b) {
    return a & b;
}
inline Lanes either(Lanes a, Lanes b) {
    return a | b;
}
// The lanes of a that are not in b.
inline Lanes butNot(Lanes a, Lanes b) {
    return a & ~b;
}
inline bool none(Lanes a) {
    return a == 0;
}
inline uint64_t bits(Lanes a) {
    return a;
}
// With quotes the quotes of a block: the bytes inside quotes (prefixXor).
inline uint64_t insideQuotes(uint64_t quotes) {
    return prefixXor(quotes);
}
inline unsigned popCount(uint64_t m) {
    return countBits(m);
}

}  // namespace plain

#ifdef PELDRA_SCAN_SSE2
namespace sse2 {

constexpr bool wide = false;

struct Block {
    __m128i v[4];
};
struct Lanes {
    __m128i v[4];
};
using Byte = __m128i;

inline Block load(const char* p) {
    const __m128i* q = reinterpret_cast<const __m128i*>(p);
    return {{_mm_loadu_si128(q), _mm_loadu_si128(q + 1), _mm_loadu_si128(q + 2),
             _mm_loadu_si128(q + 3)}};
}
inline Byte splat(char c) {
    return _mm_set1_epi8(c);
}
inline Lanes lanesEqual(const Block& b, Byte c) {
    return {{_mm_cmpeq_epi8(b.v[0], c), _mm_cmpeq_epi8(b.v[1], c), _mm_cmpeq_epi8(b.v[2], c),
             _mm_cmpeq_epi8(b.v[3], c)}};
}
inline Lanes lanesEqualFolded(const Block& b, Byte c, Byte f) {
    return {{_mm_cmpeq_epi8(_mm_or_si128(b.v[0], f), c), _mm_cmpeq_epi8(_mm_or_si128(b.v[1], f), c),
             _mm_cmpeq_epi8(_mm_or_si128(b.v[2], f), c),
             _mm_cmpeq_epi8(_mm_or_si128(b.v[3], f), c)}};
}
inline Lanes lanesAtMost(const Block& b, Byte n) {
    return {{_mm_cmpeq_epi8(_mm_min_epu8(b.v[0], n), b.v[0]),
             _mm_cmpeq_epi8(_mm_min_epu8(b.v[1], n), b.v[1]),
             _mm_cmpeq_epi8(_mm_min_epu8(b.v[2], n), b.v[2]),
             _mm_cmpeq_epi8(_mm_min_epu8(b.v[3], n), b.v[3])}};
}
inline Lanes lanesAtLeast(const Block& b, Byte n) {
    return {{_mm_cmpeq_epi8(_mm_max_epu8(b.v[0], n), b.v[0]),
             _mm_cmpeq_epi8(_mm_max_epu8(b.v[1], n), b.v[1]),
             _mm_cmpeq_epi8(_mm_max_epu8(b.v[2], n), b.v[2]),
             _mm_cmpeq_epi8(_mm_max_epu8(b.v[3], n), b.v[3])}};
}
inline Lanes lanesSame(const Block& a, const Block& b) {
    return {{_mm_cmpeq_epi8(a.v[0], b.v[0]), _mm_cmpeq_epi8(a.v[1], b.v[1]),
             _mm_cmpeq_epi8(a.v[2], b.v[2]), _mm_cmpeq_epi8(a.v[3], b.v[3])}};
}
inline Lanes both(const Lanes& a, const Lanes& b) {
    return {{_mm_and_si128(a.v[0], b.v[0]), _mm_and_si128(a.v[1], b.v[1]),
             _mm_and_si128(a.v[2], b.v[2]), _mm_and_si128(a.v[3], b.v[3])}};
}
inline Lanes either(const Lanes& a, const Lanes& b) {
    return {{_mm_or_si128(a.v[0], b.v[0]), _mm_or_si128(a.v[1], b.v[1]),
             _mm_or_si128(a.v[2], b.v[2]), _mm_or_si128(a.v[3], b.v[3])}};
}
inline Lanes butNot(const Lanes& a, const Lanes& b) {
    return {{_mm_andnot_si128(b.v[0], a.v[0]), _mm_andnot_si128(b.v[1], a.v[1]),
             _mm_andnot_si128(b.v[2], a.v[2]), _mm_andnot_si128(b.v[3], a.v[3])}};
}
inline bool none(const Lanes& a) {
    __m128i any = _mm_or_si128(_mm_or_si128(a.v[0], a.v[1]), _mm_or_si128(a.v[2], a.v[3]));
    return _mm_movemask_epi8(any) == 0;
}
inline uint64_t bits(const Lanes& a) {
    return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(a.v[0]))) |
           static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(a.v[1]))) << 16 |
           static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(a.v[2]))) << 32 |
           static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(a.v[3]))) << 48;
}
inline uint64_t insideQuotes(uint64_t quotes) {
    return prefixXor(quotes);
}
inline unsigned popCount(uint64_t m) {
    return countBits(m);
}

}  // namespace sse2
#endif

#ifdef PELDRA_SCAN_AVX2
#include "files/widescan_begin.inc"
namespace avx2 {

constexpr bool wide = true;

struct Block {
    __m256i lo, hi;
};
using Lanes = Block;
using Byte = __m256i;

inline Block load(const char* p) {
    return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32))};
}
inline Byte splat(char c) {
    return _mm256_set1_epi8(c);
}
inline Lanes lanesEqual(const Block& b, Byte c) {
    return {_mm256_cmpeq_epi8(b.lo, c), _mm256_cmpeq_epi8(b.hi, c)};
}
inline Lanes lanesEqualFolded(const Block& b, Byte c, Byte f) {
    return {_mm256_cmpeq_epi8(_mm256_or_si256(b.lo, f), c),
            _mm256_cmpeq_epi8(_mm256_or_si256(b.hi, f), c)};
}
inline Lanes lanesAtMost(const Block& b, Byte n) {
    return {_mm256_cmpeq_epi8(_mm256_min_epu8(b.lo, n), b.lo),
            _mm256_cmpeq_epi8(_mm256_min_epu8(b.hi, n), b.hi)};
}
inline Lanes lanesAtLeast(const Block& b, Byte n) {
    return {_mm256_cmpeq_epi8(_mm256_max_epu8(b.lo, n), b.lo),
            _mm256_cmpeq_epi8(_mm256_max_epu8(b.hi, n), b.hi)};
}
inline Lanes lanesSame(const Block& a, const Block& b) {
    return {_mm256_cmpeq_epi8(a.lo, b.lo), _mm256_cmpeq_epi8(a.hi, b.hi)};
}
inline Lanes both(const Lanes& a, const Lanes& b) {
    return {_mm256_and_si256(a.lo, b.lo), _mm256_and_si256(a.hi, b.hi)};
}
inline Lanes either(const Lanes& a, const Lanes& b) {
    return {_mm256_or_si256(a.lo, b.lo), _mm256_or_si256(a.hi, b.hi)};
}
inline Lanes butNot(const Lanes& a, const Lanes& b) {
    return {_mm256_andnot_si256(b.lo, a.lo), _mm256_andnot_si256(b.hi, a.hi)};
}
inline bool none(const Lanes& a) {
    __m256i any = _mm256_or_si256(a.lo, a.hi);
    return _mm256_testz_si256(any, any) != 0;
}
inline uint64_t bits(const Lanes& a) {
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(a.lo))) |
           static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(a.hi))) << 32;
}
// A carry-less multiply by all ones: the prefix XOR in one instruction.
inline uint64_t insideQuotes(uint64_t quotes) {
    __m128i product = _mm_clmulepi64_si128(_mm_set_epi64x(0, static_cast<long long>(quotes)),
                                           _mm_set1_epi8(-1), 0);
    return static_cast<uint64_t>(_mm_cvtsi128_si64(product));
}
inline unsigned popCount(uint64_t m) {
    return static_cast<unsigned>(__builtin_popcountll(m));
}

}  // namespace avx2
#include "files/widescan_end.inc"
#endif

#ifdef PELDRA_SCAN_AVX512
namespace avx512 {
using namespace avx2;
}  // namespace avx512
#endif

}  // namespace bytemasks
