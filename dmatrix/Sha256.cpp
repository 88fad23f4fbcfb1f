/*
 * Computes SHA-256 incrementally. Update gathers bytes into 64-byte blocks and hands each full
 * block to Compress, which folds it into the eight-word state with either the processor's SHA
 * instructions or the portable rounds, chosen once in the constructor. HexDigest pads the last
 * partial block with the message length through Update itself, so padding and data share one
 * buffering path, then prints the state. Sha256Hex runs the whole sequence for one string.
 */
#include "dmatrix/Sha256.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#include <immintrin.h>
// Only on x86-64 with a GCC-compatible compiler; elsewhere hardware_ stays false and Compress
// always takes the portable rounds.
#define EFF_SHA_NI 1
#endif

namespace {

// One constant is added in each of the 64 rounds; the hardware path reads them four at a time, one
// group per step.
constexpr std::array<uint32_t, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Right rotation; callers pass n from 2 to 25 only, so neither shift reaches 32.
constexpr uint32_t Rotate(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

#ifdef EFF_SHA_NI
// One block by the processor's SHA instructions: the state held as ABEF and CDGH, four rounds per
// pair of sha256rnds2, the message schedule by sha256msg1 and sha256msg2.
__attribute__((target("sha,sse4.1"))) void CompressSha(uint32_t* state,
                                                       const unsigned char* block) {
  // Byte-swaps each 32-bit lane, since SHA-256 reads the block as big-endian words.
  const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
  // state_ holds A to H in order; these shuffles rebuild it as the ABEF and CDGH pairs that
  // sha256rnds2 works on, and the shuffles after the rounds undo this before the store.
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
  // Kept to add back after the 64 rounds, as the portable path adds a to h into state_.
  const __m128i abef_start = abef, cdgh_start = cdgh;
  __m128i w[4];
  for (int i = 0; i < 4; ++i) {
    w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i)),
                            byte_swap);
  }
  // w is a ring of four groups of four message words: group g uses slot g % 4 and, from g = 4 on,
  // overwrites it with the next four schedule words.
  for (int group = 0; group < 16; ++group) {
    __m128i& words = w[group % 4];
    if (group >= 4) {
      // Words t..t+3 from t-16..t-13 (words), t-15..t-12, t-7..t-4 and t-2..t-1.
      const __m128i& previous = w[(group + 3) % 4];
      const __m128i& before = w[(group + 2) % 4];
      __m128i next = _mm_sha256msg1_epu32(words, w[(group + 1) % 4]);
      // For group 4 (words 16 to 19), previous holds words 12..15 and before holds 8..11, so the
      // alignr yields words 9..12, the t-7 terms.
      next = _mm_add_epi32(next, _mm_alignr_epi8(previous, before, 4));
      words = _mm_sha256msg2_epu32(next, previous);
    }
    __m128i message = _mm_add_epi32(
        words, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRound.data() + 4 * group)));
    cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
    // sha256rnds2 uses only the low two message words, so the high pair is moved down for the
    // second two rounds.
    message = _mm_shuffle_epi32(message, 0x0E);
    abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
  }
  abef = _mm_add_epi32(abef, abef_start);
  cdgh = _mm_add_epi32(cdgh, cdgh_start);
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  dcba = _mm_blend_epi16(feba, dchg, 0xF0);
  hgfe = _mm_alignr_epi8(dchg, feba, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), dcba);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), hgfe);
}
#endif

}  // namespace

// state_ starts at the standard's initial hash value; hardware_ becomes true only when requested
// and both cpuid checks pass, so a processor without the extensions quietly uses the portable
// rounds.
TSha256::TSha256(bool hardware)
    : state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {
#ifdef EFF_SHA_NI
  // The SHA extensions (leaf 7, EBX bit 29) and SSE4.1 (leaf 1, ECX bit 19), as cpuid reports them.
  unsigned a = 0, b = 0, c = 0, d = 0;
  const bool sse41 = __get_cpuid(1, &a, &b, &c, &d) && (c & (1u << 19)) != 0;
  const bool sha = __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & (1u << 29)) != 0;
  hardware_ = hardware && sse41 && sha;
#else
  (void)hardware;
#endif
}

void TSha256::Compress(const unsigned char* block) {
#ifdef EFF_SHA_NI
  if (hardware_) return CompressSha(state_.data(), block);
#endif
  uint32_t w[64];
  // The first 16 schedule words are the block's bytes read big-endian: bytes 00 01 02 03 give
  // 0x00010203.
  for (int t = 0; t < 16; ++t)
    w[t] = static_cast<uint32_t>(block[4 * t]) << 24 |
           static_cast<uint32_t>(block[4 * t + 1]) << 16 |
           static_cast<uint32_t>(block[4 * t + 2]) << 8 | static_cast<uint32_t>(block[4 * t + 3]);
  // Each later word mixes four earlier ones; w[16] uses w[0], w[1], w[9] and w[14].
  for (int t = 16; t < 64; ++t) {
    const uint32_t s0 = Rotate(w[t - 15], 7) ^ Rotate(w[t - 15], 18) ^ (w[t - 15] >> 3);
    const uint32_t s1 = Rotate(w[t - 2], 17) ^ Rotate(w[t - 2], 19) ^ (w[t - 2] >> 10);
    w[t] = w[t - 16] + s0 + w[t - 7] + s1;
  }
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
  for (int t = 0; t < 64; ++t) {
    const uint32_t t1 = h + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) + ((e & f) ^ (~e & g)) +
                        kRound[t] + w[t];
    const uint32_t t2 =
        (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  // Adding the working variables back into the old state makes each block's result depend on all
  // earlier blocks.
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
  state_[4] += e;
  state_[5] += f;
  state_[6] += g;
  state_[7] += h;
}

void TSha256::Update(std::string_view bytes) {
  // length_ also counts the padding HexDigest feeds through here, which is why HexDigest reads it
  // before padding.
  length_ += bytes.size();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t left = bytes.size();
  // Tops up a partial block first: with 60 bytes buffered and 10 added, 4 complete the block, it
  // is compressed, and the other 6 are buffered.
  if (block_used_ > 0) {
    const size_t take = std::min(left, block_.size() - block_used_);
    std::memcpy(block_.data() + block_used_, p, take);
    block_used_ += take;
    p += take;
    left -= take;
    if (block_used_ < block_.size()) return;
    Compress(block_.data());
    block_used_ = 0;
  }
  // Whole blocks are compressed straight from the caller's bytes; only a tail under 64 bytes is
  // copied.
  for (; left >= 64; p += 64, left -= 64) Compress(p);
  std::memcpy(block_.data(), p, left);
  block_used_ = left;
}

std::string TSha256::HexDigest() {
  // Padding: a one bit, zeros up to 56 bytes mod 64, then the message length in bits.
  const uint64_t bits = length_ * 8;
  unsigned char tail[72] = {0x80};
  // Makes the padded message end on a block boundary: with 55 bytes buffered, pad is 1 and 55 + 1
  // + 8 = 64; with 56, pad is 64 and 56 + 64 + 8 = 128, the case that needs all 72 bytes of tail.
  const size_t pad = block_used_ < 56 ? 56 - block_used_ : 120 - block_used_;
  // The bit length goes in most significant byte first; the rest of tail is zero-initialized, so
  // the gap between 0x80 and the length is zeros.
  for (int k = 0; k < 8; ++k) tail[pad + k] = static_cast<unsigned char>(bits >> (56 - 8 * k));
  Update(std::string_view(reinterpret_cast<const char*>(tail), pad + 8));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  // Each word prints as eight digits, most significant first, giving 64 characters.
  for (uint32_t word : state_)
    for (int shift = 28; shift >= 0; shift -= 4) hex.push_back(kHex[(word >> shift) & 0xF]);
  return hex;
}

std::string Sha256Hex(std::string_view bytes) {
  TSha256 sha;
  sha.Update(bytes);
  return sha.HexDigest();
}
