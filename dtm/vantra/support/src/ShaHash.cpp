#include "dtm/vantra/support/ShaHash.h"

#include <string.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

constexpr std::uint32_t kK256[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::uint64_t kK512[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc, 0x3956c25bf348b538,
    0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118, 0xd807aa98a3030242, 0x12835b0145706fbe,
    0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2, 0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235,
    0xc19bf174cf692694, 0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5, 0x983e5152ee66dfab,
    0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4, 0xc6e00bf33da88fc2, 0xd5a79147930aa725,
    0x06ca6351e003826f, 0x142929670a0e6e70, 0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed,
    0x53380d139d95b3df, 0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30, 0xd192e819d6ef5218,
    0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8, 0x19a4c116b8d2d0c8, 0x1e376c085141ab53,
    0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8, 0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373,
    0x682e6ff3d6b2b8a3, 0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b, 0xca273eceea26619c,
    0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178, 0x06f067aa72176fba, 0x0a637dc5a2c898a6,
    0x113f9804bef90dae, 0x1b710b35131c471b, 0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc,
    0x431d67c49c100d4c, 0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817};

constexpr std::uint32_t Rotr32(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
constexpr std::uint32_t Rotl32(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
constexpr std::uint64_t Rotr64(std::uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }

std::uint32_t Load32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint64_t Load64(const std::uint8_t* p) { return (std::uint64_t{Load32(p)} << 32) | Load32(p + 4); }

[[noreturn]] void InvalidType() { throw std::runtime_error("Invalid SHA_TYPE type!"); }

}  // namespace

CShaHash::CShaHash() = default;

CShaHash::~CShaHash() {
  explicit_bzero(m_block, sizeof m_block);
  explicit_bzero(m_h32, sizeof m_h32);
  explicit_bzero(m_h64, sizeof m_h64);
}

void CShaHash::Init() { Init(SHA_256); }

void CShaHash::Init(int type) {
  if (type < SHA_1 || type > SHA_512) InvalidType();
  m_type = type;
  m_finished = false;
  m_result.clear();
  m_lengthLow = m_lengthHigh = 0;
  m_used = 0;
  std::memset(m_block, 0, sizeof m_block);
  static constexpr std::uint32_t kInit1[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
  static constexpr std::uint32_t kInit224[8] = {0xc1059ed8, 0x367cd507, 0x3070dd17, 0xf70e5939,
                                                0xffc00b31, 0x68581511, 0x64f98fa7, 0xbefa4fa4};
  static constexpr std::uint32_t kInit256[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  static constexpr std::uint64_t kInit384[8] = {0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17,
                                                0x152fecd8f70e5939, 0x67332667ffc00b31, 0x8eb44a8768581511,
                                                0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4};
  static constexpr std::uint64_t kInit512[8] = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b,
                                                0xa54ff53a5f1d36f1, 0x510e527fade682d1, 0x9b05688c2b3e6c1f,
                                                0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};
  std::memset(m_h32, 0, sizeof m_h32);
  std::memset(m_h64, 0, sizeof m_h64);
  switch (type) {
    case SHA_1: std::memcpy(m_h32, kInit1, sizeof kInit1); break;
    case SHA_224: std::memcpy(m_h32, kInit224, sizeof kInit224); break;
    case SHA_256: std::memcpy(m_h32, kInit256, sizeof kInit256); break;
    case SHA_384: std::memcpy(m_h64, kInit384, sizeof kInit384); break;
    default: std::memcpy(m_h64, kInit512, sizeof kInit512); break;
  }
}

void CShaHash::CheckType() const {
  if (m_type < SHA_1 || m_type > SHA_512) InvalidType();
}

unsigned CShaHash::DigestSize() const {
  static constexpr unsigned kSizes[6] = {0, 20, 28, 32, 48, 64};
  return kSizes[m_type];
}

void CShaHash::Compress32(const std::uint8_t* block) {
  std::uint32_t w[80];
  if (m_type == SHA_1) {
    for (int t = 0; t < 16; ++t) w[t] = Load32(block + 4 * t);
    for (int t = 16; t < 80; ++t) w[t] = Rotl32(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    std::uint32_t a = m_h32[0], b = m_h32[1], c = m_h32[2], d = m_h32[3], e = m_h32[4];
    for (int t = 0; t < 80; ++t) {
      std::uint32_t f, k;
      if (t < 20) {
        f = (b & c) | (~b & d);
        k = 0x5a827999;
      } else if (t < 40) {
        f = b ^ c ^ d;
        k = 0x6ed9eba1;
      } else if (t < 60) {
        f = (b & c) | (b & d) | (c & d);
        k = 0x8f1bbcdc;
      } else {
        f = b ^ c ^ d;
        k = 0xca62c1d6;
      }
      const std::uint32_t temp = Rotl32(a, 5) + f + e + k + w[t];
      e = d;
      d = c;
      c = Rotl32(b, 30);
      b = a;
      a = temp;
    }
    m_h32[0] += a;
    m_h32[1] += b;
    m_h32[2] += c;
    m_h32[3] += d;
    m_h32[4] += e;
    return;
  }
  for (int t = 0; t < 16; ++t) w[t] = Load32(block + 4 * t);
  for (int t = 16; t < 64; ++t) {
    const std::uint32_t s0 = Rotr32(w[t - 15], 7) ^ Rotr32(w[t - 15], 18) ^ (w[t - 15] >> 3);
    const std::uint32_t s1 = Rotr32(w[t - 2], 17) ^ Rotr32(w[t - 2], 19) ^ (w[t - 2] >> 10);
    w[t] = w[t - 16] + s0 + w[t - 7] + s1;
  }
  std::uint32_t v[8];
  std::memcpy(v, m_h32, sizeof v);
  for (int t = 0; t < 64; ++t) {
    const std::uint32_t s1 = Rotr32(v[4], 6) ^ Rotr32(v[4], 11) ^ Rotr32(v[4], 25);
    const std::uint32_t ch = (v[4] & v[5]) ^ (~v[4] & v[6]);
    const std::uint32_t t1 = v[7] + s1 + ch + kK256[t] + w[t];
    const std::uint32_t s0 = Rotr32(v[0], 2) ^ Rotr32(v[0], 13) ^ Rotr32(v[0], 22);
    const std::uint32_t maj = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
    const std::uint32_t t2 = s0 + maj;
    std::memmove(v + 1, v, 7 * sizeof v[0]);
    v[4] += t1;
    v[0] = t1 + t2;
  }
  for (int i = 0; i < 8; ++i) m_h32[i] += v[i];
}

void CShaHash::Compress64(const std::uint8_t* block) {
  std::uint64_t w[80];
  for (int t = 0; t < 16; ++t) w[t] = Load64(block + 8 * t);
  for (int t = 16; t < 80; ++t) {
    const std::uint64_t s0 = Rotr64(w[t - 15], 1) ^ Rotr64(w[t - 15], 8) ^ (w[t - 15] >> 7);
    const std::uint64_t s1 = Rotr64(w[t - 2], 19) ^ Rotr64(w[t - 2], 61) ^ (w[t - 2] >> 6);
    w[t] = w[t - 16] + s0 + w[t - 7] + s1;
  }
  std::uint64_t v[8];
  std::memcpy(v, m_h64, sizeof v);
  for (int t = 0; t < 80; ++t) {
    const std::uint64_t s1 = Rotr64(v[4], 14) ^ Rotr64(v[4], 18) ^ Rotr64(v[4], 41);
    const std::uint64_t ch = (v[4] & v[5]) ^ (~v[4] & v[6]);
    const std::uint64_t t1 = v[7] + s1 + ch + kK512[t] + w[t];
    const std::uint64_t s0 = Rotr64(v[0], 28) ^ Rotr64(v[0], 34) ^ Rotr64(v[0], 39);
    const std::uint64_t maj = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
    std::memmove(v + 1, v, 7 * sizeof v[0]);
    v[4] += t1;
    v[0] = t1 + s0 + maj;
  }
  for (int i = 0; i < 8; ++i) m_h64[i] += v[i];
}

void CShaHash::Update(const std::uint8_t* data, unsigned length) {
  CheckType();
  if (length == 0) return;
  const unsigned blockSize = BlockSize();
  const std::uint64_t before = m_lengthLow;
  m_lengthLow += length;
  if (m_lengthLow < before) ++m_lengthHigh;
  auto compress = [&](const std::uint8_t* block) {
    if (blockSize == 64) {
      Compress32(block);
    } else {
      Compress64(block);
    }
  };
  if (m_used > 0) {
    const unsigned take = std::min(blockSize - m_used, length);
    std::memcpy(m_block + m_used, data, take);
    m_used += take;
    data += take;
    length -= take;
    if (m_used < blockSize) return;
    compress(m_block);
    m_used = 0;
  }
  for (; length >= blockSize; data += blockSize, length -= blockSize) compress(data);
  if (length > 0) {
    std::memcpy(m_block, data, length);
    m_used = length;
  }
}

void CShaHash::Final() {
  CheckType();
  const unsigned blockSize = BlockSize();
  const unsigned lengthField = blockSize == 64 ? 8 : 16;
  const std::uint64_t bitsLow = m_lengthLow << 3;
  const std::uint64_t bitsHigh = (m_lengthHigh << 3) | (m_lengthLow >> 61);
  auto compress = [&](const std::uint8_t* block) {
    if (blockSize == 64) {
      Compress32(block);
    } else {
      Compress64(block);
    }
  };
  m_block[m_used++] = 0x80;
  if (m_used > blockSize - lengthField) {
    std::memset(m_block + m_used, 0, blockSize - m_used);
    compress(m_block);
    m_used = 0;
  }
  std::memset(m_block + m_used, 0, blockSize - m_used);
  for (int i = 0; i < 8; ++i) m_block[blockSize - 1 - i] = static_cast<std::uint8_t>(bitsLow >> (8 * i));
  if (lengthField == 16) {
    for (int i = 0; i < 8; ++i) m_block[blockSize - 9 - i] = static_cast<std::uint8_t>(bitsHigh >> (8 * i));
  }
  compress(m_block);
  m_used = 0;

  std::uint8_t digest[64];
  if (blockSize == 64) {
    for (int i = 0; i < 8; ++i) {
      for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<std::uint8_t>(m_h32[i] >> (24 - 8 * j));
    }
  } else {
    for (int i = 0; i < 8; ++i) {
      for (int j = 0; j < 8; ++j) digest[8 * i + j] = static_cast<std::uint8_t>(m_h64[i] >> (56 - 8 * j));
    }
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  m_result.clear();
  for (unsigned i = 0; i < DigestSize(); ++i) {
    m_result.push_back(kDigits[digest[i] >> 4]);
    m_result.push_back(kDigits[digest[i] & 15]);
  }
  m_finished = true;
}

std::string CShaHash::GetResult() const {
  if (!m_finished) throw std::runtime_error("Unfinished execution!");
  return m_result;
}

void ShaInit(ShaContext* context) {
  if (context != nullptr) context->Init();
}
void ShaUpdate32(ShaContext* context, const std::uint8_t* data, unsigned length, bool /*sha1*/) {
  if (context != nullptr) context->Update(data, length);
}
void ShaUpdate64(ShaContext* context, const std::uint8_t* data, unsigned length) {
  if (context != nullptr) context->Update(data, length);
}
void ShaFinal(ShaContext* context) {
  if (context != nullptr) context->Final();
}
