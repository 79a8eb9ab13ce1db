// Bit masks over 64-byte blocks: bit i of a mask tells something about byte
// i of the block. The fast scans of the catalogue (line ends, quotes, commas,
// the bytes of a search text) are written over these, once; the wide
// instructions behind them are chosen when the program is built:
//   - x86-64 with AVX2 enabled (-mavx2 or -march=native): two 32-byte loads;
//   - any other x86-64: SSE2, which every x86-64 CPU has: four 16-byte loads;
//   - every other CPU, or PELDRA_PORTABLE: plain C++ over the 64 bytes.
// All three give the same masks for the same bytes.
#pragma once

#include <cstdint>
#include <cstring>

#if !defined(PELDRA_PORTABLE) && defined(__AVX2__)
#include <immintrin.h>
#define PELDRA_BYTEMASKS_AVX2 1
#define PELDRA_SSE2 1
#elif !defined(PELDRA_PORTABLE) && defined(__SSE2__)
#include <emmintrin.h>
#define PELDRA_BYTEMASKS_SSE2 1
#define PELDRA_SSE2 1
#endif
// PELDRA_SSE2: the 16-byte SSE2 intrinsics may be used (emmintrin.h is in).

namespace bytemasks {

// The name of the path compiled in, for the benchmarks' report.
#if defined(PELDRA_BYTEMASKS_AVX2)
constexpr const char* pathName = "avx2";
#elif defined(PELDRA_BYTEMASKS_SSE2)
constexpr const char* pathName = "sse2";
#else
constexpr const char* pathName = "portable";
#endif

#if defined(PELDRA_BYTEMASKS_AVX2)

struct Block {
    __m256i lo, hi;
};

inline Block load(const char* p) {
    return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32))};
}

inline uint64_t bits(__m256i lo, __m256i hi) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(lo)) |
           static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(hi))) << 32;
}

// Bytes equal to c.
inline uint64_t equal(const Block& b, char c) {
    __m256i v = _mm256_set1_epi8(c);
    return bits(_mm256_cmpeq_epi8(b.lo, v), _mm256_cmpeq_epi8(b.hi, v));
}

// Bytes that equal c after `byte | fold` (fold 0x20 makes A-Z equal a-z).
inline uint64_t equalFolded(const Block& b, char c, char fold) {
    __m256i v = _mm256_set1_epi8(c), f = _mm256_set1_epi8(fold);
    return bits(_mm256_cmpeq_epi8(_mm256_or_si256(b.lo, f), v),
                _mm256_cmpeq_epi8(_mm256_or_si256(b.hi, f), v));
}

// Bytes at most n (unsigned).
inline uint64_t atMost(const Block& b, unsigned char n) {
    __m256i v = _mm256_set1_epi8(static_cast<char>(n));
    return bits(_mm256_cmpeq_epi8(_mm256_min_epu8(b.lo, v), b.lo),
                _mm256_cmpeq_epi8(_mm256_min_epu8(b.hi, v), b.hi));
}

// Bytes where a and b agree.
inline uint64_t same(const Block& a, const Block& b) {
    return bits(_mm256_cmpeq_epi8(a.lo, b.lo), _mm256_cmpeq_epi8(a.hi, b.hi));
}

#elif defined(PELDRA_BYTEMASKS_SSE2)

struct Block {
    __m128i v[4];
};

inline Block load(const char* p) {
    const __m128i* q = reinterpret_cast<const __m128i*>(p);
    return {{_mm_loadu_si128(q), _mm_loadu_si128(q + 1), _mm_loadu_si128(q + 2),
             _mm_loadu_si128(q + 3)}};
}

inline uint64_t bits(__m128i a, __m128i b, __m128i c, __m128i d) {
    return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(a))) |
           static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(b))) << 16 |
           static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(c))) << 32 |
           static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(d))) << 48;
}

inline uint64_t equal(const Block& b, char c) {
    __m128i x = _mm_set1_epi8(c);
    return bits(_mm_cmpeq_epi8(b.v[0], x), _mm_cmpeq_epi8(b.v[1], x), _mm_cmpeq_epi8(b.v[2], x),
                _mm_cmpeq_epi8(b.v[3], x));
}

inline uint64_t equalFolded(const Block& b, char c, char fold) {
    __m128i x = _mm_set1_epi8(c), f = _mm_set1_epi8(fold);
    return bits(
        _mm_cmpeq_epi8(_mm_or_si128(b.v[0], f), x), _mm_cmpeq_epi8(_mm_or_si128(b.v[1], f), x),
        _mm_cmpeq_epi8(_mm_or_si128(b.v[2], f), x), _mm_cmpeq_epi8(_mm_or_si128(b.v[3], f), x));
}

inline uint64_t atMost(const Block& b, unsigned char n) {
    __m128i x = _mm_set1_epi8(static_cast<char>(n));
    return bits(_mm_cmpeq_epi8(_mm_min_epu8(b.v[0], x), b.v[0]),
                _mm_cmpeq_epi8(_mm_min_epu8(b.v[1], x), b.v[1]),
                _mm_cmpeq_epi8(_mm_min_epu8(b.v[2], x), b.v[2]),
                _mm_cmpeq_epi8(_mm_min_epu8(b.v[3], x), b.v[3]));
}

inline uint64_t same(const Block& a, const Block& b) {
    return bits(_mm_cmpeq_epi8(a.v[0], b.v[0]), _mm_cmpeq_epi8(a.v[1], b.v[1]),
                _mm_cmpeq_epi8(a.v[2], b.v[2]), _mm_cmpeq_epi8(a.v[3], b.v[3]));
}

#else

struct Block {
    unsigned char b[64];
};

inline Block load(const char* p) {
    Block block;
    std::memcpy(block.b, p, 64);
    return block;
}

inline uint64_t equal(const Block& b, char c) {
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i)
        mask |= static_cast<uint64_t>(b.b[i] == static_cast<unsigned char>(c)) << i;
    return mask;
}

inline uint64_t equalFolded(const Block& b, char c, char fold) {
    uint64_t mask = 0;
    unsigned char f = static_cast<unsigned char>(fold), x = static_cast<unsigned char>(c);
    for (int i = 0; i < 64; ++i)
        mask |= static_cast<uint64_t>(static_cast<unsigned char>(b.b[i] | f) == x) << i;
    return mask;
}

inline uint64_t atMost(const Block& b, unsigned char n) {
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i) mask |= static_cast<uint64_t>(b.b[i] <= n) << i;
    return mask;
}

inline uint64_t same(const Block& a, const Block& b) {
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i) mask |= static_cast<uint64_t>(a.b[i] == b.b[i]) << i;
    return mask;
}

#endif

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

}  // namespace bytemasks
