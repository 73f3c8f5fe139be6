// Line counting: line feeds in 64 KiB blocks, plus one for a last line that
// holds printable text but no line feed.
#include "trk.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

namespace {

constexpr size_t kBlock = 65536;

size_t count_lf_scalar(const unsigned char *p, size_t n) {
  size_t lines = 0;
  for (size_t i = 0; i < n; ++i) lines += p[i] == '\n';
  return lines;
}

// Byte-wise compare into 8-bit lane counters, folded into 64-bit sums
// before a lane can wrap.
__attribute__((target("avx2"))) size_t count_lf_avx2(const unsigned char *p, size_t n) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i zero = _mm256_setzero_si256();
  __m256i total = zero;
  size_t i = 0;
  while (n - i >= 32) {
    __m256i lanes = zero;
    size_t rounds = (n - i) / 32;
    if (rounds > 255) rounds = 255;
    for (size_t r = 0; r < rounds; ++r, i += 32) {
      __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i));
      lanes = _mm256_sub_epi8(lanes, _mm256_cmpeq_epi8(v, lf));
    }
    total = _mm256_add_epi64(total, _mm256_sad_epu8(lanes, zero));
  }
  // Unaligned store: 64-bit Windows compilers do not align the stack to 32.
  uint64_t parts[4];
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(parts), total);
  return parts[0] + parts[1] + parts[2] + parts[3] + count_lf_scalar(p + i, n - i);
}

__attribute__((target("sse2"))) size_t count_lf_sse2(const unsigned char *p, size_t n) {
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i zero = _mm_setzero_si128();
  __m128i total = zero;
  size_t i = 0;
  while (n - i >= 16) {
    __m128i lanes = zero;
    size_t rounds = (n - i) / 16;
    if (rounds > 255) rounds = 255;
    for (size_t r = 0; r < rounds; ++r, i += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(v, lf));
    }
    total = _mm_add_epi64(total, _mm_sad_epu8(lanes, zero));
  }
  uint64_t parts[2];
  _mm_storeu_si128(reinterpret_cast<__m128i *>(parts), total);
  return parts[0] + parts[1] + count_lf_scalar(p + i, n - i);
}

size_t count_lf(const unsigned char *p, size_t n) {
  // 32-bit builds may run on a processor without SSE2.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  static const bool sse2 = __builtin_cpu_supports("sse2");
  if (avx2) return count_lf_avx2(p, n);
  return sse2 ? count_lf_sse2(p, n) : count_lf_scalar(p, n);
}

bool is_printable(unsigned char c) { return c >= 32 && c <= 126; }

// Whether the text after the last line feed of a block holds a printable
// byte; `carried` is the answer for everything before the block, which
// counts only when the block has no line feed at all.
bool tail_has_text(const unsigned char *p, size_t n, bool carried) {
  for (size_t i = n; i-- > 0;) {
    if (p[i] == '\n') return false;
    if (is_printable(p[i])) return true;
  }
  return carried;
}

// Fills the block by repeated reads, as a short read need not mean the end.
size_t fill_block(unsigned char *block, FILE *f) {
  size_t got = 0;
  while (got < kBlock) {
    size_t n = fread(block + got, 1, kBlock - got, f);
    if (n == 0) break;
    got += n;
  }
  return got;
}

}  // namespace

extern "C" TRK_API int countlines(const char *path) {
  FILE *f = reset_file(path);
  if (f == nullptr) return -1;

  alignas(32) unsigned char block[kBlock];
  unsigned long long lines = 0;
  bool open_tail = false;
  for (;;) {
    size_t n = fill_block(block, f);
    lines += count_lf(block, n);
    if (ferror(f)) {
      // The tail of an unread file is unknown: no last-line guess.
      report_err(errno, "Fread");
      open_tail = false;
      break;
    }
    if (n == 0) break;
    open_tail = tail_has_text(block, n, open_tail);
    if (feof(f)) break;
  }
  if (open_tail) {
    ++lines;
    str_cpy(err_msg, "Incomplete last line found.", MAX_STRLEN);
  }
  close_file(f);
  if (lines > INT_MAX) {
    str_print(err_msg, MAX_STRLEN, "Too many lines in %s to count.", path);
    return -1;
  }
  return static_cast<int>(lines);
}
