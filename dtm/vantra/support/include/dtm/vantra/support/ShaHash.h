#pragma once
// Secure hash digests of byte buffers (SHA-1, SHA-224, SHA-256, SHA-384, SHA-512), given as lower-case
// hexadecimal text. Nothing is allocated: whole blocks are compressed straight from the caller's buffer.
#include <cstdint>
#include <string>

enum SHA_TYPE { SHA_NONE = 0, SHA_1 = 1, SHA_224 = 2, SHA_256 = 3, SHA_384 = 4, SHA_512 = 5 };

class CShaHash {
 public:
  CShaHash();
  CShaHash(const CShaHash&) = default;
  CShaHash& operator=(const CShaHash&) = default;
  // Wipes the block buffer and the running state: the last bytes fed (a password, say) stay in them.
  ~CShaHash();

  // Starts a SHA-256 digest (the kind the device descriptions' security codes use).
  void Init();
  // Starts a digest of `type`; a type outside SHA_1..SHA_512 throws std::runtime_error.
  void Init(int type);
  void Update(const std::uint8_t* data, unsigned length);
  void Final();
  // The same as Final, under the name the description reader calls it by.
  void Finalize() { Final(); }
  // The digest text; throws std::runtime_error before Final has run.
  std::string GetResult() const;

 private:
  void CheckType() const;
  void Compress32(const std::uint8_t* block);
  void Compress64(const std::uint8_t* block);
  unsigned BlockSize() const { return m_type >= SHA_384 ? 128u : 64u; }
  unsigned DigestSize() const;

  int m_type = SHA_NONE;
  bool m_finished = false;
  std::string m_result;
  std::uint32_t m_h32[8] = {};
  std::uint64_t m_h64[8] = {};
  std::uint64_t m_lengthLow = 0;   // message length in bytes
  std::uint64_t m_lengthHigh = 0;  // carry of the length for the 128-bit length field
  std::uint8_t m_block[128] = {};
  unsigned m_used = 0;
};

// The names the description reader and the gateway code use for the same object and operations.
using CShaDigest = CShaHash;
using ShaContext = CShaHash;
// Starts a SHA-256 digest.
void ShaInit(ShaContext* context);
// Bytes for the 64-byte-block kinds (SHA-1, SHA-224, SHA-256) and for the 128-byte-block kinds; both feed
// the context by its own kind.
void ShaUpdate32(ShaContext* context, const std::uint8_t* data, unsigned length, bool sha1);
void ShaUpdate64(ShaContext* context, const std::uint8_t* data, unsigned length);
void ShaFinal(ShaContext* context);
