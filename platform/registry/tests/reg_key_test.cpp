// The key class the system's settings code is written with.
#include "registry_fixture.h"

namespace korvel::registry::testing {
namespace {

using RegKeyTest = RegistryTest;

TEST_F(RegKeyTest, StringValues) {
  // CreateKey opens a key under HKEY_CURRENT_USER with full access, so the writes below can only
  // fail for the reason each line is testing.
  CRegKey key = CreateKey(u"Strings");
  ASSERT_EQ(kOk, key.SetStringValue(u"Port", u"COM12"));
  // The stored data includes the terminating zero: five characters and the zero make 12 bytes.
  EXPECT_EQ((TypedValue{REG_SZ, SzBytes(u"COM12")}), QueryValue(key, u"Port"));
  ASSERT_EQ(kOk, key.SetStringValue(u"Empty", u""));
  EXPECT_EQ((TypedValue{REG_SZ, SzBytes(u"")}), QueryValue(key, u"Empty"));
  EXPECT_EQ(kBadParameter, key.SetStringValue(u"Bad", u"x", REG_BINARY));

  WCHAR text[8];
  // The count is in characters and includes the zero, so "COM12" needs 6. With no buffer the call
  // is a size request, and an incoming count of 0 is no error.
  ULONG chars = 0;
  EXPECT_EQ(kOk, key.QueryStringValue(u"Port", nullptr, &chars));
  EXPECT_EQ(6u, chars);
  // One character too few. The failing call writes the needed 6 into chars, which is why the next
  // query can pass chars on without setting it again.
  chars = 5;
  EXPECT_EQ(ERROR_MORE_DATA, key.QueryStringValue(u"Port", text, &chars));
  EXPECT_EQ(6u, chars);
  EXPECT_EQ(kOk, key.QueryStringValue(u"Port", text, &chars));
  EXPECT_EQ(u"COM12", std::u16string(text));

  // Stored without its terminating zero, or with an odd byte count: still read terminated, in bounds.
  ASSERT_EQ(kOk, SetValue(key, u"Bare", REG_SZ, {u'a', 0, u'b', 0, u'c'}));
  // The five stored bytes are two whole characters and half of a third. The missing high byte is
  // read as zero, which gives "abc", and the added terminator makes the count 4.
  chars = 8;
  EXPECT_EQ(kOk, key.QueryStringValue(u"Bare", text, &chars));
  EXPECT_EQ(u"abc", std::u16string(text));
  EXPECT_EQ(4u, chars);

  ASSERT_EQ(kOk, key.SetDWORDValue(u"Number", 1));
  chars = 8;
  EXPECT_EQ(ERROR_INVALID_DATA, key.QueryStringValue(u"Number", text, &chars));
  EXPECT_EQ(kNotFound, key.QueryStringValue(u"Missing", text, &chars));
}

TEST_F(RegKeyTest, NumberAndBinaryValues) {
  CRegKey key = CreateKey(u"Numbers");
  DWORD value = 0;
  ASSERT_EQ(kOk, key.SetDWORDValue(u"Count", 0xFFFFFFFF));
  EXPECT_EQ(kOk, key.QueryDWORDValue(u"Count", value));
  EXPECT_EQ(0xFFFFFFFFu, value);
  EXPECT_EQ((TypedValue{REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}}), QueryValue(key, u"Count"));

  // A value of another type, or of another size, is not a number: the result stays untouched.
  value = 7;
  // SetValue stores raw bytes under any type, so it can make REG_DWORD values of 2 and 5 bytes,
  // either side of the valid 4.
  ASSERT_EQ(kOk, SetValue(key, u"Short", REG_DWORD, {1, 2}));
  ASSERT_EQ(kOk, SetValue(key, u"Long", REG_DWORD, {1, 2, 3, 4, 5}));
  ASSERT_EQ(kOk, key.SetStringValue(u"Text", u"12"));
  for (const WCHAR* name : {u"Short", u"Long", u"Text"})
    EXPECT_EQ(ERROR_INVALID_DATA, key.QueryDWORDValue(name, value));
  EXPECT_EQ(7u, value);

  const BYTE flag[] = {0x01};
  ASSERT_EQ(kOk, key.SetBinaryValue(u"IgnoreHWSerNum04036001", flag, 1));
  BYTE bytes[4] = {};
  ULONG size = sizeof(bytes);
  // The name is found whatever its case. The size goes in as the buffer's capacity, 4, and comes
  // back as the length of the data, 1.
  EXPECT_EQ(kOk, key.QueryBinaryValue(u"ignorehwsernum04036001", bytes, &size));
  EXPECT_EQ(1u, size);
  EXPECT_EQ(0x01, bytes[0]);
  ASSERT_EQ(kOk, key.SetBinaryValue(u"Block", "abcdef", 6));
  size = 4;
  EXPECT_EQ(ERROR_MORE_DATA, key.QueryBinaryValue(u"Block", bytes, &size));
  EXPECT_EQ(6u, size);
  // Count is refused for its type: its four bytes would have fitted.
  EXPECT_EQ(ERROR_INVALID_DATA, key.QueryBinaryValue(u"Count", bytes, &size));
}

TEST_F(RegKeyTest, DeletingSubKeysAndValues) {
  CRegKey key = CreateKey(u"Owner");
  CreateKey(u"Owner\\Single");
  CreateKey(u"Owner\\Deep\\Deeper\\Deepest");
  EXPECT_EQ(kOk, key.DeleteSubKey(u"Single"));
  // Deep still holds Deeper, so the plain delete refuses and must leave the whole branch for the
  // recursive one to remove.
  EXPECT_EQ(kDenied, key.DeleteSubKey(u"Deep"));
  EXPECT_EQ(kOk, key.RecurseDeleteKey(u"Deep"));
  EXPECT_TRUE(SubKeyNames(key).empty());
  // An empty name is an error here and does not stand for the key itself.
  EXPECT_EQ(kBadParameter, key.RecurseDeleteKey(u""));

  ASSERT_EQ(kOk, key.SetDWORDValue(u"Gone", 1));
  EXPECT_EQ(kOk, key.DeleteValue(u"GONE"));
  EXPECT_EQ(kNotFound, key.DeleteValue(u"Gone"));
}

TEST_F(RegKeyTest, OwnsItsHandle) {
  CRegKey key = CreateKey(u"Owned");
  // A plain copy of the handle, which owns nothing; it serves to tell later which key an object
  // holds and whether that key was closed.
  HKEY raw = key;
  ASSERT_NE(nullptr, raw);
  CRegKey moved(std::move(key));
  // The source must be emptied by the move, or two objects would own and close one handle.
  EXPECT_EQ(nullptr, static_cast<HKEY>(key));
  EXPECT_EQ(raw, static_cast<HKEY>(moved));
  // Opening into an object that holds a key closes the old one.
  ASSERT_EQ(kOk, moved.Open(HKEY_CURRENT_USER, u"Owned", KEY_READ));
  // This relies on the new handle having a value different from the closed one; if the value were
  // reused at once, this call would close the key that moved now holds.
  EXPECT_EQ(kBadHandle, RegCloseKey(raw));
  EXPECT_EQ(kOk, moved.Close());
  EXPECT_EQ(kOk, moved.Close()) << "closing an empty object is harmless";

  // A failed open leaves the object as it was.
  CRegKey other = CreateKey(u"Owned");
  raw = other;
  EXPECT_EQ(kNotFound, other.Open(HKEY_CURRENT_USER, u"Missing"));
  EXPECT_EQ(raw, static_cast<HKEY>(other));
}

}  // namespace
}  // namespace korvel::registry::testing
