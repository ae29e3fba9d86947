#pragma once
// KAVRO_UNDER_ASAN is defined when AddressSanitizer builds this code (gcc and clang say so differently):
// it reserves more address space than a memory limit leaves, and keeps freed memory in quarantine, so
// tests of limits and peaks do not run under it.

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAVRO_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(KAVRO_UNDER_ASAN)
#define KAVRO_UNDER_ASAN 1
#endif
