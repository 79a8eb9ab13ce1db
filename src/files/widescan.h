// The scans compiled a second time for x86-64 CPUs with AVX2, when the
// build does not already target them: PELDRA_WIDE_SCAN is set then, and a
// scan's wide form is taken where wideScanSupported() says so. Its code
// stands between files/widescan_begin.inc and files/widescan_end.inc.
// PELDRA_NO_AVX2 leaves the wide forms out, so that the forms every x86-64
// CPU runs can be tested on one that has AVX2.
#pragma once

#if defined(__x86_64__) && !defined(PELDRA_PORTABLE) && !defined(PELDRA_NO_AVX2) && \
    !defined(__AVX2__)
#define PELDRA_WIDE_SCAN 1

// Whether this CPU runs what the wide forms are compiled for.
inline bool wideScanSupported() {
    static const bool supported = __builtin_cpu_supports("avx2") &&
                                  __builtin_cpu_supports("popcnt") &&
                                  __builtin_cpu_supports("pclmul");
    return supported;
}
#endif
