// Digests against the published vectors and the lengths that need a second final block; base64 against
// the published vectors and the decoder's rules.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "dtm/vantra/support/Base64.h"
#include "dtm/vantra/support/ShaHash.h"

namespace {

// Checks the SHA classes and the base64 functions against fixed expected text. Digest takes a
// message through one CShaHash in the order the class needs: Init, then Update for each piece,
// then Final, then GetResult; a piece of 0 means the whole message in one call. Encode and Decode
// wrap the raw base64 calls, prefill their buffers with a marker, and check the bytes at the end,
// so a write too short or too long shows up next to the result. The misuse test breaks the call
// order on purpose and expects exceptions.
std::string Digest(int type, const std::string& message, std::size_t piece = 0) {
  CShaHash hash;
  hash.Init(type);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(message.data());
  // One more than the size makes the loop below run once for the whole message. It also keeps the
  // step above zero for an empty message, where the loop does not run at all and Final follows
  // Init directly.
  if (piece == 0) piece = message.size() + 1;
  for (std::size_t at = 0; at < message.size(); at += piece) {
    // The last piece is cut to what is left: 55 bytes in pieces of 7 give seven full pieces up to
    // offset 49 and then one of 6.
    const std::size_t count = std::min(piece, message.size() - at);
    hash.Update(bytes + at, static_cast<unsigned>(count));
  }
  hash.Final();
  return hash.GetResult();
}

// Each case is hashed twice from a fresh object, so a digest that depends on how the input was cut
// fails on one of the two lines even when the other agrees.
TEST(Digest, PublishedVectorsAndBlockBoundaries) {
  struct Case {
    int type;
    // A std::string carries its own length, which lets the table mix literals with runs such as 55
    // times the letter a.
    std::string message;
    const char* expected;
  };
  // The run lengths sit on both sides of the padding limits. SHA-1, SHA-224 and SHA-256 use
  // 64-byte blocks and add one marker byte and an 8-byte length: 55 + 1 + 8 = 64 still fits, 56
  // spills into another block. SHA-384 and SHA-512 use 128-byte blocks and a 16-byte length: 111 +
  // 1 + 16 = 128 fits, 112 does not. 63, 64, 127 and 128 lie around a full block. Every type gets
  // all the lengths, so a limit applied to the wrong family is noticed too.
  const std::vector<Case> cases = {
      {SHA_1, std::string(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {SHA_1, std::string("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {SHA_1, std::string("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {SHA_1,
       std::string("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmno"
                   "pqrstnopqrstu"),
       "a49b2446a02c645bf419f995b67091253a04a259"},
      {SHA_224, std::string(""), "d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f"},
      {SHA_224, std::string("abc"), "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
      {SHA_224, std::string("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
       "75388b16512776cc5dba5da1fd890150b0c6455cb4f58b1952522525"},
      {SHA_224,
       std::string("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmno"
                   "pqrstnopqrstu"),
       "c97ca9a559850ce97a04a96def6d99a9e0e0e2ab14e6b8df265fc0b3"},
      {SHA_256, std::string(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {SHA_256, std::string("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {SHA_256, std::string("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {SHA_256,
       std::string("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmno"
                   "pqrstnopqrstu"),
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {SHA_384, std::string(""),
       "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b"},
      {SHA_384, std::string("abc"),
       "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
      {SHA_384, std::string("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
       "3391fdddfc8dc7393707a65b1b4709397cf8b1d162af05abfe8f450de5f36bc6b0455a8520bc4e6f5fe95b1fe3c8452b"},
      {SHA_384,
       std::string("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmno"
                   "pqrstnopqrstu"),
       "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039"},
      {SHA_512, std::string(""),
       "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a8"
       "1a538327af927da3e"},
      {SHA_512, std::string("abc"),
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80"
       "e2a9ac94fa54ca49f"},
      {SHA_512, std::string("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
       "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c33596fd15c13b1b07f9aa1d3bea57789ca031ad85c7a71dd70"
       "354ec631238ca3445"},
      {SHA_512,
       std::string("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmno"
                   "pqrstnopqrstu"),
       "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd265"
       "45e96e55b874be909"},
      {SHA_1, std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
      {SHA_1, std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
      {SHA_1, std::string(63, 'a'), "03f09f5b158a7a8cdad920bddc29b81c18a551f5"},
      {SHA_1, std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
      {SHA_1, std::string(111, 'a'), "ac877859d427d9192054eea8feb3b8a403ef83a5"},
      {SHA_1, std::string(112, 'a'), "689993727ba37386bb032495e9dbdfb4dd1ba744"},
      {SHA_1, std::string(127, 'a'), "89d95fa32ed44a7c610b7ee38517ddf57e0bb975"},
      {SHA_1, std::string(128, 'a'), "ad5b3fdbcb526778c2839d2f151ea753995e26a0"},
      {SHA_224, std::string(55, 'a'), "fb0bd626a70c28541dfa781bb5cc4d7d7f56622a58f01a0b1ddd646f"},
      {SHA_224, std::string(56, 'a'), "d40854fc9caf172067136f2e29e1380b14626bf6f0dd06779f820dcd"},
      {SHA_224, std::string(63, 'a'), "1d4e051f4d6fed2a63fd2421e65834cec00d64456553de3496ae8b1d"},
      {SHA_224, std::string(64, 'a'), "a88cd5cde6d6fe9136a4e58b49167461ea95d388ca2bdb7afdc3cbf4"},
      {SHA_224, std::string(111, 'a'), "4aeec1a49b2c1bc663abf2809b36faaa64359523d4f26d02dbc2cba3"},
      {SHA_224, std::string(112, 'a'), "0336b66821946e7f1052102e3b9c29f3039efe9b261746370305f894"},
      {SHA_224, std::string(127, 'a'), "0822db3f33424aead078f71ed05f30edc077a3c254b7c79c89a7a4a1"},
      {SHA_224, std::string(128, 'a'), "39873a2441c56608137850f4c54dde157710b9a2b83c8bdc756dd643"},
      {SHA_256, std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {SHA_256, std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {SHA_256, std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {SHA_256, std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {SHA_256, std::string(111, 'a'), "6374f73208854473827f6f6a3f43b1f53eaa3b82c21c1a6d69a2110b2a79baad"},
      {SHA_256, std::string(112, 'a'), "f54353008a2553262ecdc4a34749563ba0950e8b0fc8652780b0a614b99683c1"},
      {SHA_256, std::string(127, 'a'), "c57e9278af78fa3cab38667bef4ce29d783787a2f731d4e12200270f0c32320a"},
      {SHA_256, std::string(128, 'a'), "6836cf13bac400e9105071cd6af47084dfacad4e5e302c94bfed24e013afb73e"},
      {SHA_384, std::string(55, 'a'),
       "5d91ac7e74e62b5c728904b40f10784d66b7af9cb6302123e48c92f0432ceb8d2a92c02de77dcb29ed75c4b42bde46f4"},
      {SHA_384, std::string(56, 'a'),
       "8a8d9649ea04e993a6ca7135af7e3392cc5fca84f8531cac7aa3feed4eb98f55dcbe0f3284b61c6f35f98b02cc644b4c"},
      {SHA_384, std::string(63, 'a'),
       "7e7f097e95b52bb8f53383450ecaf9868187c130981730c03b6d573adfc0b991e365244e5b4bfa082bfb43c517d37120"},
      {SHA_384, std::string(64, 'a'),
       "2e404b9339da795776e510d96930b3be2904c500395b8cb7413334b82d4dec413b4b8113045a05bbbcff846f027423f6"},
      {SHA_384, std::string(111, 'a'),
       "3c37955051cb5c3026f94d551d5b5e2ac38d572ae4e07172085fed81f8466b8f90dc23a8ffcdea0b8d8e58e8fdacc80a"},
      {SHA_384, std::string(112, 'a'),
       "187d4e07cb306103c69967bf544d0dfbe9042577599c73c330abc0cb64c61236d5ed565ee19119d8c31779a38f791fcd"},
      {SHA_384, std::string(127, 'a'),
       "9bd06b1763c2cf7aef40e795dc65bc96d59c41b537f3ad72ebdefd485476b5717c1aeb37c327fe9c1831b12b9efd08ae"},
      {SHA_384, std::string(128, 'a'),
       "edb12730a366098b3b2beac75a3bef1b0969b15c48e2163c23d96994f8d1bef760c7e27f3c464d3829f56c0d53808b0b"},
      {SHA_512, std::string(55, 'a'),
       "b0220c772cbf6c1822e2cb38a437d0e1d58772417a4bbb21c961364f8b6143e05aa6316dca8d1d7b19e16448419076395f6086cb55101fb"
       "d6d5497b148e1745f"},
      {SHA_512, std::string(56, 'a'),
       "962b64aae357d2a4fee3ded8b539bdc9d325081822b0bfc55583133aab44f18bafe11d72a7ae16c79ce2ba620ae2242d5144809161945f1"
       "367f41b3972e26e04"},
      {SHA_512, std::string(63, 'a'),
       "c1b0f5c6d3b03dfe4a2602e67242f54e344090b66e01100a469b129f583f016c7e27dddeaa438393dcc7ec54b0b57c9ba7af007f9b56db5"
       "f6fb677d972a31362"},
      {SHA_512, std::string(64, 'a'),
       "01d35c10c6c38c2dcf48f7eebb3235fb5ad74a65ec4cd016e2354c637a8fb49b695ef3c1d6f7ae4cd74d78cc9c9bcac9d4f23a73019998a"
       "7f73038a5c9b2dbde"},
      {SHA_512, std::string(111, 'a'),
       "fa9121c7b32b9e01733d034cfc78cbf67f926c7ed83e82200ef86818196921760b4beff48404df811b953828274461673c68d04e297b0eb"
       "7b2b4d60fc6b566a2"},
      {SHA_512, std::string(112, 'a'),
       "c01d080efd492776a1c43bd23dd99d0a2e626d481e16782e75d54c2503b5dc32bd05f0f1ba33e568b88fd2d970929b719ecbb152f58f130"
       "a407c8830604b70ca"},
      {SHA_512, std::string(127, 'a'),
       "828613968b501dc00a97e08c73b118aa8876c26b8aac93df128502ab360f91bab50a51e088769a5c1eff4782ace147dce36425541998763"
       "74291f5d921629502"},
      {SHA_512, std::string(128, 'a'),
       "b73d1929aa615934e61a871596b3f3b33359f42b8175602e89f7e06e5f658a243667807ed300314b95cacdd579f3e33abdfbe351909519a"
       "846d465c59582f321"},
  };
  // The type and message length are added to a failure, because the digests alone do not tell
  // which row broke.
  for (const Case& c : cases) {
    // In one piece, and fed in uneven pieces that straddle the blocks.
    EXPECT_EQ(Digest(c.type, c.message), c.expected) << c.type << " " << c.message.size();
    // Neither 64 nor 128 is a multiple of 7. Nine pieces fill 63 bytes, and the tenth gives one
    // byte to the first 64-byte block and carries six over to the next, so the buffering of a
    // partial block is exercised.
    EXPECT_EQ(Digest(c.type, c.message, 7), c.expected) << c.type << " " << c.message.size();
  }
}

// A long input tests the running length: 1,000,000 bytes are 8,000,000 bits, or 0x7A1200, which
// needs three bytes of the length field, while the short messages above need at most two.
TEST(Digest, MillionLetters) {
  const std::string message(1000000, 'a');
  // 4096 is a multiple of both block sizes, so each full piece ends on a block boundary, unlike
  // the pieces of 7 above. The last piece is 1,000,000 - 244 * 4096 = 576 bytes: nine whole
  // 64-byte blocks.
  EXPECT_EQ(Digest(SHA_1, message, 4096), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
  EXPECT_EQ(Digest(SHA_256, message, 4096), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  // For 128-byte blocks the last 576 bytes are four and a half blocks, so here Final starts with
  // 64 bytes still waiting.
  EXPECT_EQ(Digest(SHA_512, message, 4096),
            "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c31beb009c5c2c"
            "49aa2e4eadb217ad8cc09b");
}

// The steps below share one object and depend on their order: each refused call must leave it in a
// state where the next step still works.
TEST(Digest, DefaultKindAndMisuse) {
  CShaHash hash;
  // Data before Init is refused, as no kind of digest has been chosen yet.
  EXPECT_THROW(hash.Update(reinterpret_cast<const std::uint8_t*>("a"), 1), std::runtime_error);
  // An unknown kind is refused with an exception, and the same object can still be initialised on
  // the next line.
  EXPECT_THROW(hash.Init(6), std::runtime_error);
  // Without an argument the kind is SHA-256, which the expected digest of "abc" further down
  // confirms: it is the same text as in the SHA_256 row of the table.
  hash.Init();
  // Between Init and the final step there is no result to read, so asking for one throws instead
  // of returning a half-done value.
  EXPECT_THROW((void)hash.GetResult(), std::runtime_error);
  hash.Update(reinterpret_cast<const std::uint8_t*>("abc"), 3);
  // A null pointer with length 0 is accepted and must not change the digest of the "abc" already
  // added.
  hash.Update(nullptr, 0);
  // Finishing through the CShaDigest reference acts on the same object: afterwards GetResult on
  // hash returns the digest and no longer throws.
  CShaDigest& digest = hash;
  digest.Finalize();
  EXPECT_EQ(hash.GetResult(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // The same message goes through the free functions on a plain context, cut into "ab" and "c".
  // ShaInit gets no kind here, and the result must equal the default one of the class.
  ShaContext context;
  ShaInit(&context);
  ShaUpdate32(&context, reinterpret_cast<const std::uint8_t*>("ab"), 2, false);
  ShaUpdate32(&context, reinterpret_cast<const std::uint8_t*>("c"), 1, false);
  ShaFinal(&context);
  EXPECT_EQ(context.GetResult(), hash.GetResult());
  // EXPECT_THROW checks just the exception type, so the message text needs a try block. This
  // object has not even seen Init, and GetResult must still throw.
  try {
    CShaHash unfinished;
    (void)unfinished.GetResult();
    // Reached when GetResult did not throw; without it the test would pass silently in that case.
    FAIL();
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Unfinished execution!");
  }
}

std::string Encode(const std::string& data) {
  // Every started group of three bytes becomes four characters, plus one for the terminator: 4
  // bytes give 4 * ((4 + 2) / 3) + 1 = 9. The '#' filling shows whether the encoder really wrote
  // the last place.
  std::vector<char> text(4 * ((data.size() + 2) / 3) + 1, '#');
  EXPECT_TRUE(Base64Encode(reinterpret_cast<const std::uint8_t*>(data.data()), static_cast<unsigned>(data.size()),
                           text.data()));
  // If the encoder wrote fewer characters than computed, or left out the terminator, the last
  // place would still hold '#'.
  EXPECT_EQ(text.back(), '\0');
  return text.data();
}

// The decoded bytes, or "<-1>" when they do not fit; bytes past the capacity are checked untouched.
std::string Decode(const char* text, unsigned capacity = 64) {
  // Eight bytes beyond the stated capacity hold a marker value. The decoder is told about the
  // capacity alone, so a change in those eight is a write past the end.
  std::vector<std::uint8_t> data(capacity + 8, 0xEE);
  const int count = Base64Decode(text, data.data(), capacity);
  for (std::size_t i = capacity; i < data.size(); ++i) EXPECT_EQ(data[i], 0xEE) << text;
  // The marker text keeps a failed decode apart from a successful one that gave no bytes, which
  // returns an empty string.
  if (count < 0) return "<-1>";
  // Built from the count and not from a terminator, so decoded zero bytes stay in the result.
  return std::string(data.begin(), data.begin() + count);
}

// The lengths 0 to 6 cover each remainder modulo 3, and with it no padding, two "=" and one "=".
TEST(Base64, PublishedVectors) {
  const std::pair<const char*, const char*> vectors[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}};
  for (const auto& [data, text] : vectors) {
    EXPECT_EQ(Encode(data), text);
    EXPECT_EQ(Decode(text), data);
  }
  // The explicit length is needed because the data contains a zero byte. FB FF 00 splits into the
  // six-bit values 62, 63, 60 and 0, which are "+", "/", "8" and "A", so both characters outside
  // letters and digits are covered.
  const std::string binary("\xFB\xFF\x00\x01", 4);
  EXPECT_EQ(Encode(binary), "+/8AAQ==");
  EXPECT_EQ(Decode("+/8AAQ=="), binary);
}

TEST(Base64, DecoderSkipsStopsAndKeepsToItsCapacity) {
  struct Case {
    const char* text;
    unsigned capacity;
    const char* expected;
  };
  // A result that does not fit fails as a whole: "Zm9vYg==" with room for 3 bytes gives -1 and not
  // the "foo" that would fit. Capacity 0 is no error in itself, as long as the text decodes to
  // nothing.
  const Case cases[] = {
      {"Zm9vYg", 64, "foob"},              // padding left off
      {"Zm9vY", 64, "foo"},                // a group of one character gives nothing
      {" Zm9v\r\nYm\tFy ", 64, "foobar"},  // blanks and line breaks anywhere
      {"Zm9v*Ym!Fy", 64, "foobar"},        // other characters skipped too
      {"Zg==Zm9v", 64, "f"},               // nothing after a padded group is read
      {"Zm=v", 64, ""},                    // "=" before a letter spoils the group
      {"Zm9vYmFy", 6, "foobar"},
      {"Zm9vYmFy", 5, "<-1>"},  // one byte short
      {"Zm9vYg==", 3, "<-1>"},
      {"Zm9vYg==", 0, "<-1>"},
      {"", 0, ""},
      {"====", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.text, c.capacity), c.expected) << c.text;
  // A null text counts as an empty one, and with capacity 0 the null buffer is accepted.
  EXPECT_EQ(Base64Decode(nullptr, nullptr, 0), 0);
}

}  // namespace
