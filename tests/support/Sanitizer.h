#pragma once

// Whether this build runs under AddressSanitizer. GCC says so with a macro,
// clang through __has_feature. Under it an address-space limit cannot be set
// (its shadow memory is reserved beyond any such limit) and resident memory
// says little, since freed blocks are held back to catch their reuse.
#if defined(__SANITIZE_ADDRESS__)
#define RUVELT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RUVELT_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef RUVELT_ADDRESS_SANITIZER
#define RUVELT_ADDRESS_SANITIZER 0
#endif

namespace ruvelt::test {

inline constexpr bool kAddressSanitizer = RUVELT_ADDRESS_SANITIZER != 0;

} // namespace ruvelt::test
