#pragma once
// Marks for the address sanitizer: memory the engine keeps for reuse is
// poisoned until it is handed out again, so a use after free still shows.
// FF_ASAN is defined in a sanitizer build; elsewhere the marks cost nothing.
#if defined(__SANITIZE_ADDRESS__)
#define FF_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FF_ASAN 1
#endif
#endif

#ifdef FF_ASAN
#include <sanitizer/asan_interface.h>
#define FF_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define FF_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define FF_POISON(p, n) ((void)(p), (void)(n))
#define FF_UNPOISON(p, n) ((void)(p), (void)(n))
#endif
