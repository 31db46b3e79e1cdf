// CRC-32 by carry-less multiplication: strides of the data are folded into
// four lanes (of 128 bits, or of 256 or 512 bits with VPCLMULQDQ), the lanes
// into one, and that one is reduced to the 32-bit register by Barrett
// reduction.
// The register goes in and comes out as it is, without the conditioning a
// finished CRC-32 gets.
#include "crc/crc32_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

// Constants of the reflected polynomial 04C11DB7h: x^n mod P(x), bit-reflected
// and shifted left by one, for the fold distances below.
constexpr long long kFold2048Low = 0x11542778a;   // n = 2048 + 32
constexpr long long kFold2048High = 0x1322d1430;  // n = 2048 - 32
constexpr long long kFold1024Low = 0x1e88ef372;   // n = 1024 + 32
constexpr long long kFold1024High = 0x14a7fe880;  // n = 1024 - 32
constexpr long long kFold512Low = 0x154442bd4;    // n = 512 + 32
constexpr long long kFold512High = 0x1c6e41596;   // n = 512 - 32
constexpr long long kFold256Low = 0x0f1da05aa;    // n = 256 + 32
constexpr long long kFold256High = 0x15a546366;   // n = 256 - 32
constexpr long long kFold128Low = 0x1751997d0;    // n = 128 + 32
constexpr long long kFold128High = 0x0ccaa009e;   // n = 128 - 32
constexpr long long kFold64 = 0x163cd6124;        // n = 64
constexpr long long kPolynomial = 0x1db710641;    // P(x) reflected
constexpr long long kBarrettMu = 0x1f7011641;     // x^64 / P(x) reflected

// Below these the narrower way is as quick as setting up the lanes.
constexpr std::size_t kMinFoldBytes = 64;
constexpr std::size_t kMinWideFoldBytes = 256;
constexpr std::size_t kMinWidestFoldBytes = 1024;
// How far ahead of the fold the wide kernels ask for the data, so that a
// block that is not in the cache arrives in time.
constexpr std::size_t kPrefetchDistance = 1024;

#define KORVEN_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))
#define KORVEN_VPCLMUL_TARGET __attribute__((target("vpclmulqdq,avx2,pclmul,sse4.1")))
#define KORVEN_VPCLMUL512_TARGET __attribute__((target("vpclmulqdq,avx512f,avx2,pclmul,sse4.1")))

KORVEN_CLMUL_TARGET inline __m128i Load(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Carries lane a distance forward (given by constants) and adds next there.
KORVEN_CLMUL_TARGET inline __m128i Fold(__m128i lane, __m128i constants, __m128i next) {
  const __m128i low = _mm_clmulepi64_si128(lane, constants, 0x00);
  const __m128i high = _mm_clmulepi64_si128(lane, constants, 0x11);
  return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

// 128 bits of remainder to the 32-bit register.
KORVEN_CLMUL_TARGET inline std::uint32_t Reduce(__m128i x) {
  const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
  const __m128i fold128 = _mm_set_epi64x(kFold128High, kFold128Low);
  // 128 to 96 bits (this also appends the 32 zero bits of the division).
  __m128i t = _mm_clmulepi64_si128(x, fold128, 0x10);
  x = _mm_xor_si128(_mm_srli_si128(x, 8), t);
  // 96 to 64 bits.
  t = _mm_srli_si128(x, 4);
  x = _mm_clmulepi64_si128(_mm_and_si128(x, mask32), _mm_set_epi64x(0, kFold64), 0x00);
  x = _mm_xor_si128(x, t);
  // 64 to 32 bits: quotient by mu, times P(x), subtracted.
  const __m128i barrett = _mm_set_epi64x(kBarrettMu, kPolynomial);
  t = x;
  x = _mm_clmulepi64_si128(_mm_and_si128(x, mask32), barrett, 0x10);
  x = _mm_clmulepi64_si128(_mm_and_si128(x, mask32), barrett, 0x00);
  x = _mm_xor_si128(x, t);
  return static_cast<std::uint32_t>(_mm_extract_epi32(x, 1));
}

// count is at least 64 and a multiple of 16.
KORVEN_CLMUL_TARGET std::uint32_t FoldBlocks(std::uint32_t crc, const unsigned char* p,
                                             std::size_t count) {
  __m128i x0 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x1 = Load(p + 16);
  __m128i x2 = Load(p + 32);
  __m128i x3 = Load(p + 48);
  p += 64;
  count -= 64;
  const __m128i fold512 = _mm_set_epi64x(kFold512High, kFold512Low);
  for (; count >= 64; p += 64, count -= 64) {
    x0 = Fold(x0, fold512, Load(p));
    x1 = Fold(x1, fold512, Load(p + 16));
    x2 = Fold(x2, fold512, Load(p + 32));
    x3 = Fold(x3, fold512, Load(p + 48));
  }
  const __m128i fold128 = _mm_set_epi64x(kFold128High, kFold128Low);
  x0 = Fold(x0, fold128, x1);
  x0 = Fold(x0, fold128, x2);
  x0 = Fold(x0, fold128, x3);
  for (; count >= 16; p += 16, count -= 16) x0 = Fold(x0, fold128, Load(p));
  return Reduce(x0);
}

KORVEN_VPCLMUL_TARGET inline __m256i WideLoad(const unsigned char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Fold on both 128-bit halves at once.
KORVEN_VPCLMUL_TARGET inline __m256i WideFold(__m256i lane, __m256i constants, __m256i next) {
  const __m256i low = _mm256_clmulepi64_epi128(lane, constants, 0x00);
  const __m256i high = _mm256_clmulepi64_epi128(lane, constants, 0x11);
  return _mm256_xor_si256(_mm256_xor_si256(low, high), next);
}

// count is at least 256 and a multiple of 16.
KORVEN_VPCLMUL_TARGET std::uint32_t WideFoldBlocks(std::uint32_t crc, const unsigned char* p,
                                                   std::size_t count) {
  __m256i y0 = _mm256_xor_si256(WideLoad(p),
                                _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(crc))));
  __m256i y1 = WideLoad(p + 32);
  __m256i y2 = WideLoad(p + 64);
  __m256i y3 = WideLoad(p + 96);
  p += 128;
  count -= 128;
  const __m256i fold1024 =
      _mm256_set_epi64x(kFold1024High, kFold1024Low, kFold1024High, kFold1024Low);
  for (; count >= 128; p += 128, count -= 128) {
    _mm_prefetch(reinterpret_cast<const char*>(p) + kPrefetchDistance, _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(p) + kPrefetchDistance + 64, _MM_HINT_T0);
    y0 = WideFold(y0, fold1024, WideLoad(p));
    y1 = WideFold(y1, fold1024, WideLoad(p + 32));
    y2 = WideFold(y2, fold1024, WideLoad(p + 64));
    y3 = WideFold(y3, fold1024, WideLoad(p + 96));
  }
  const __m256i fold256 = _mm256_set_epi64x(kFold256High, kFold256Low, kFold256High, kFold256Low);
  y0 = WideFold(y0, fold256, y1);
  y0 = WideFold(y0, fold256, y2);
  y0 = WideFold(y0, fold256, y3);
  for (; count >= 32; p += 32, count -= 32) y0 = WideFold(y0, fold256, WideLoad(p));
  const __m128i fold128 = _mm_set_epi64x(kFold128High, kFold128Low);
  __m128i x = Fold(_mm256_castsi256_si128(y0), fold128, _mm256_extracti128_si256(y0, 1));
  if (count >= 16) x = Fold(x, fold128, Load(p));
  return Reduce(x);
}

KORVEN_VPCLMUL512_TARGET inline __m512i WidestLoad(const unsigned char* p) {
  return _mm512_loadu_si512(p);
}

// Fold on all four 128-bit quarters at once.
KORVEN_VPCLMUL512_TARGET inline __m512i WidestFold(__m512i lane, __m512i constants, __m512i next) {
  const __m512i low = _mm512_clmulepi64_epi128(lane, constants, 0x00);
  const __m512i high = _mm512_clmulepi64_epi128(lane, constants, 0x11);
  return _mm512_ternarylogic_epi64(low, high, next, 0x96);  // low ^ high ^ next
}

// The same constants in every quarter.
KORVEN_VPCLMUL512_TARGET inline __m512i EveryQuarter(long long high, long long low) {
  return _mm512_set_epi64(high, low, high, low, high, low, high, low);
}

// count is at least 256 and a multiple of 16.
KORVEN_VPCLMUL512_TARGET std::uint32_t WidestFoldBlocks(std::uint32_t crc, const unsigned char* p,
                                                        std::size_t count) {
  __m512i z0 = _mm512_xor_si512(WidestLoad(p),
                                _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(crc))));
  __m512i z1 = WidestLoad(p + 64);
  __m512i z2 = WidestLoad(p + 128);
  __m512i z3 = WidestLoad(p + 192);
  p += 256;
  count -= 256;
  const __m512i fold2048 = EveryQuarter(kFold2048High, kFold2048Low);
  for (; count >= 256; p += 256, count -= 256) {
    for (std::size_t line = 0; line < 256; line += 64)
      _mm_prefetch(reinterpret_cast<const char*>(p) + kPrefetchDistance + line, _MM_HINT_T0);
    z0 = WidestFold(z0, fold2048, WidestLoad(p));
    z1 = WidestFold(z1, fold2048, WidestLoad(p + 64));
    z2 = WidestFold(z2, fold2048, WidestLoad(p + 128));
    z3 = WidestFold(z3, fold2048, WidestLoad(p + 192));
  }
  const __m512i fold512 = EveryQuarter(kFold512High, kFold512Low);
  z0 = WidestFold(z0, fold512, z1);
  z0 = WidestFold(z0, fold512, z2);
  z0 = WidestFold(z0, fold512, z3);
  for (; count >= 64; p += 64, count -= 64) z0 = WidestFold(z0, fold512, WidestLoad(p));
  // The low half carried onto the high half, then as in the 256-bit lanes.
  // (The masked extracts keep GCC 12 from warning about its own headers.)
  const __m256i fold256 = _mm256_set_epi64x(kFold256High, kFold256Low, kFold256High, kFold256Low);
  __m256i y = WideFold(_mm512_maskz_extracti64x4_epi64(0xFF, z0, 0), fold256,
                       _mm512_maskz_extracti64x4_epi64(0xFF, z0, 1));
  if (count >= 32) {
    y = WideFold(y, fold256, WideLoad(p));
    p += 32;
    count -= 32;
  }
  const __m128i fold128 = _mm_set_epi64x(kFold128High, kFold128Low);
  __m128i x = Fold(_mm256_castsi256_si128(y), fold128, _mm256_extracti128_si256(y, 1));
  if (count >= 16) x = Fold(x, fold128, Load(p));
  return Reduce(x);
}

}  // namespace

bool Crc32ClmulSupported() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}

std::uint32_t Crc32Clmul(std::uint32_t crc, const void* data, std::size_t count) {
  const auto* p = static_cast<const unsigned char*>(data);
  if (count < kMinFoldBytes) return Crc32Slice8(crc, p, count);
  const std::size_t folded = count & ~std::size_t{15};
  crc = FoldBlocks(crc, p, folded);
  return Crc32Slice8(crc, p + folded, count - folded);
}

bool Crc32WideClmulSupported() {
  __builtin_cpu_init();
  return Crc32ClmulSupported() && __builtin_cpu_supports("vpclmulqdq") &&
         __builtin_cpu_supports("avx2");
}

std::uint32_t Crc32WideClmul(std::uint32_t crc, const void* data, std::size_t count) {
  const auto* p = static_cast<const unsigned char*>(data);
  if (count < kMinWideFoldBytes) return Crc32Clmul(crc, p, count);
  const std::size_t folded = count & ~std::size_t{15};
  crc = WideFoldBlocks(crc, p, folded);
  return Crc32Slice8(crc, p + folded, count - folded);
}

bool Crc32Clmul512Supported() {
  __builtin_cpu_init();
  return Crc32WideClmulSupported() && __builtin_cpu_supports("avx512f");
}

std::uint32_t Crc32Clmul512(std::uint32_t crc, const void* data, std::size_t count) {
  const auto* p = static_cast<const unsigned char*>(data);
  if (count < kMinWidestFoldBytes) return Crc32WideClmul(crc, p, count);
  const std::size_t folded = count & ~std::size_t{15};
  crc = WidestFoldBlocks(crc, p, folded);
  return Crc32Slice8(crc, p + folded, count - folded);
}

#else  // no carry-less multiplication on this processor family

bool Crc32ClmulSupported() { return false; }

std::uint32_t Crc32Clmul(std::uint32_t crc, const void* data, std::size_t count) {
  return Crc32Slice8(crc, data, count);
}

bool Crc32WideClmulSupported() { return false; }

std::uint32_t Crc32WideClmul(std::uint32_t crc, const void* data, std::size_t count) {
  return Crc32Slice8(crc, data, count);
}

bool Crc32Clmul512Supported() { return false; }

std::uint32_t Crc32Clmul512(std::uint32_t crc, const void* data, std::size_t count) {
  return Crc32Slice8(crc, data, count);
}

#endif
