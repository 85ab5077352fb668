// The registry calls as the system's code uses them: typed values, sizes, enumeration order, deletion,
// access rights, volatile keys and RegGetValueW's shaping of values.
#include <array>
#include <cstring>
#include <thread>

#include "registry_fixture.h"

namespace korvel::registry::testing {
namespace {

using ApiTest = RegistryTest;

TEST_F(ApiTest, TypedValuesRoundTripThroughTheFile) {
  // Data must come back byte for byte, even where it does not suit its type: "Odd text" is a
  // REG_SZ of three bytes, and "Empty text" has no bytes at all, not even a zero. The list passes
  // its length, 9, because a string built from the literal alone would end at the first zero.
  const std::vector<std::pair<const WCHAR*, TypedValue>> values = {
      {u"Text", {REG_SZ, SzBytes(u"Servo drive")}},
      {u"Empty text", {REG_SZ, {}}},
      {u"Path", {REG_EXPAND_SZ, SzBytes(u"%HOME%\\data")}},
      {u"Number", {REG_DWORD, {0x2A, 0x00, 0x00, 0x80}}},
      {u"Flag", {REG_BINARY, {0x01}}},
      {u"Bytes", {REG_BINARY, {0x00, 0xFF, 0x0A, 0x0D, 0x22, 0x5C}}},
      {u"Nothing", {REG_BINARY, {}}},
      {u"List", {REG_MULTI_SZ, WideBytes(std::u16string(u"one\0two\0\0", 9))}},
      {u"Big", {REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 0x88}}},
      {u"Odd text", {REG_SZ, {0x41, 0x00, 0x42}}},
      {u"Own type", {0x12345678, {9, 8, 7}}},
  };
  {
    CRegKey key = CreateKey(u"Software\\Korvel\\Values");
    for (const auto& [name, value] : values)
      ASSERT_EQ(kOk, SetValue(key, name, value.type, value.data)) << Narrow(name);
    // A null name sets the key's default value.
    ASSERT_EQ(kOk, SetValue(key, nullptr, REG_SZ, SzBytes(u"COM3")));
  }
  // From here the values can only come from the hive file, since the copy in memory is dropped.
  // The block above ends first, so that no handle from before the reload is still in use.
  ForgetLoadedHives();
  CRegKey key;
  // The path is spelled in another case than at creation, so this also checks that key names
  // loaded from the file are matched without case.
  ASSERT_EQ(kOk, key.Open(HKEY_CURRENT_USER, u"software\\KORVEL\\values", KEY_READ));
  for (const auto& [name, value] : values) EXPECT_EQ(value, QueryValue(key, name)) << Narrow(name);
  // The default value answers to the empty name and to no name at all.
  EXPECT_EQ((TypedValue{REG_SZ, SzBytes(u"COM3")}), QueryValue(key, u""));
  EXPECT_EQ((TypedValue{REG_SZ, SzBytes(u"COM3")}), QueryValue(key, nullptr));
}

TEST_F(ApiTest, SizesFollowTheWindowsRules) {
  CRegKey key = CreateKey(u"Sizes");
  ASSERT_EQ(kOk, SetValue(key, u"Name", REG_SZ, SzBytes(u"abcdef")));  // 14 bytes

  DWORD type = 0, size = 0;
  // Without a buffer the query succeeds and reports the size in bytes: six characters and the
  // zero, two bytes each, make 14.
  EXPECT_EQ(kOk, RegQueryValueExW(key, u"Name", nullptr, &type, nullptr, &size));
  EXPECT_EQ(14u, size);
  EXPECT_EQ(REG_SZ, type);

  std::array<BYTE, 16> buffer;
  // The filler makes a stray write visible: after the query that is one byte short, the first byte
  // must still be 0xEE.
  buffer.fill(0xEE);
  size = 13;
  EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueExW(key, u"Name", nullptr, &type, buffer.data(), &size));
  EXPECT_EQ(14u, size);
  EXPECT_EQ(0xEE, buffer[0]) << "a short buffer is left alone";
  size = 14;
  EXPECT_EQ(kOk, RegQueryValueExW(key, u"Name", nullptr, &type, buffer.data(), &size));
  EXPECT_EQ(SzBytes(u"abcdef"), std::vector<BYTE>(buffer.begin(), buffer.begin() + size));
  // A buffer without a size is refused, as the call could not know how much fits.
  EXPECT_EQ(kBadParameter, RegQueryValueExW(key, u"Name", nullptr, &type, buffer.data(), nullptr));
  EXPECT_EQ(kNotFound, RegQueryValueExW(key, u"Missing", nullptr, &type, nullptr, &size));

  // Enumeration: a name buffer must hold the name and its zero; data sizes as for a query.
  WCHAR name[8];
  // "Name" needs 5 characters with its zero, so 4 fails on the name. No data buffer is passed, so
  // the size of 2 plays no part, and it must still be 2 for the next call.
  DWORD cch = 4;
  size = 2;
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumValueW(key, 0, name, &cch, nullptr, &type, nullptr, &size));
  // Now the name fits and the data is what fails: 2 bytes are offered for 14.
  cch = 5;
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumValueW(key, 0, name, &cch, nullptr, &type, buffer.data(), &size));
  EXPECT_EQ(14u, size);
  size = sizeof(buffer);
  cch = 8;
  EXPECT_EQ(kOk, RegEnumValueW(key, 0, name, &cch, nullptr, &type, buffer.data(), &size));
  // On success the count comes back without the zero, 4 here, though the capacity passed in had to
  // allow for it.
  EXPECT_EQ(u"Name", std::u16string(name, cch));
  EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumValueW(key, 1, name, &cch, nullptr, &type, nullptr, nullptr));

  CRegKey sub = CreateKey(u"Sizes\\Child");
  // Key names follow the same rule: "Child" fails with 5 characters and fits with 6.
  cch = 5;
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumKeyExW(key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr));
  cch = 6;
  EXPECT_EQ(kOk, RegEnumKeyExW(key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(u"Child", std::u16string(name, cch));
  EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumKeyExW(key, 1, name, &cch, nullptr, nullptr, nullptr, nullptr));

  DWORD subKeys = 0, maxSubKey = 0, values = 0, maxValueName = 0, maxValue = 0;
  EXPECT_EQ(kOk, RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values, &maxValueName,
                                  &maxValue, nullptr, nullptr));
  // One sub-key with a longest name of 5, one value with a longest name of 4, and 14 bytes of
  // data. The name lengths leave out the zero, while the data size includes the stored one.
  EXPECT_EQ((std::array<DWORD, 5>{1, 5, 1, 4, 14}),
            (std::array<DWORD, 5>{subKeys, maxSubKey, values, maxValueName, maxValue}));
}

TEST_F(ApiTest, EnumerationOrderAndCaseOfNames) {
  CRegKey key = CreateKey(u"Order");
  // The names are created out of order, so the sorted result cannot come from the order of
  // creation. '_' (0x5F) lies between 'Z' (0x5A) and 'a' (0x61), so folding to lower case would
  // put "_under" first instead of after "Zeta".
  for (const WCHAR* name : {u"beta", u"Alpha", u"_under", u"gamma", u"ALPHA2", u"Zeta", u"a", u"\u00e9t\u00e9"}) {
    CRegKey sub;
    ASSERT_EQ(kOk, sub.Create(key, name));
  }
  // Sorted by the upper-cased names: '_' comes after the letters, as on Windows.
  EXPECT_EQ(
      (std::vector<std::u16string>{u"a", u"Alpha", u"ALPHA2", u"beta", u"gamma", u"Zeta", u"_under", u"\u00e9t\u00e9"}),
      SubKeyNames(key));

  // Names compare without case and keep the case they were created with.
  DWORD disposition = 0;
  CRegKey fresh;
  ASSERT_EQ(kOk, fresh.Create(key, u"Fresh", nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &disposition));
  EXPECT_EQ(REG_CREATED_NEW_KEY, disposition);
  // Removing "Fresh" again brings the key back to its eight sub-keys, which the count below
  // depends on.
  ASSERT_EQ(kOk, RegDeleteKeyW(key, u"Fresh"));
  CRegKey again;
  // "BETA" must open the existing "beta"; the disposition tells this apart from creating a second
  // key.
  ASSERT_EQ(kOk, again.Create(key, u"BETA", nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &disposition));
  EXPECT_EQ(REG_OPENED_EXISTING_KEY, disposition);
  CRegKey accented;
  // Case folding reaches beyond ASCII: the capital accented letters find the key created with
  // small ones.
  EXPECT_EQ(kOk, accented.Open(key, u"\u00c9T\u00c9"));
  EXPECT_EQ(8u, SubKeyNames(key).size());

  // Values: in the order they were created; setting one again keeps its place and its name.
  for (const WCHAR* name : {u"zulu", u"Alpha", u"mike"}) ASSERT_EQ(kOk, key.SetDWORDValue(name, 1));
  ASSERT_EQ(kOk, key.SetDWORDValue(u"ZULU", 2));
  EXPECT_EQ((std::vector<std::u16string>{u"zulu", u"Alpha", u"mike"}), ValueNames(key));
  DWORD value = 0;
  EXPECT_EQ(kOk, key.QueryDWORDValue(u"Zulu", value));
  EXPECT_EQ(2u, value);
  // Deleting a value gives up its place, so setting "Alpha" again puts it last, unlike "ZULU"
  // above, which only overwrote a value that was still there.
  ASSERT_EQ(kOk, key.DeleteValue(u"alpha"));
  ASSERT_EQ(kOk, key.SetDWORDValue(u"Alpha", 3));
  EXPECT_EQ((std::vector<std::u16string>{u"zulu", u"mike", u"Alpha"}), ValueNames(key));

  // The order survives the file.
  key.Close();
  ForgetLoadedHives();
  ASSERT_EQ(kOk, key.Open(HKEY_CURRENT_USER, u"Order", KEY_READ));
  EXPECT_EQ((std::vector<std::u16string>{u"zulu", u"mike", u"Alpha"}), ValueNames(key));
  // Index 2 follows "a" and "Alpha". The exact spelling shows that the file keeps the case of key
  // names as well as their order.
  EXPECT_EQ(u"ALPHA2", SubKeyNames(key)[2]);
}

TEST_F(ApiTest, DeleteKeyRefusesSubKeysWhileDeleteTreeTakesThem) {
  // Creating a path also creates the keys missing on the way, so this one call makes Tree, Branch
  // and Leaf.
  CreateKey(u"Tree\\Branch\\Leaf");
  // This opens the Branch made above. The handle stays open while the key is deleted, which the
  // checks on a deleted key need.
  CRegKey branch = CreateKey(u"Tree\\Branch");
  ASSERT_EQ(kOk, branch.SetDWORDValue(u"Value", 1));

  // A key with sub-keys cannot be deleted, so the tree has to be taken down from the leaf upwards.
  EXPECT_EQ(kDenied, RegDeleteKeyW(HKEY_CURRENT_USER, u"Tree\\Branch"));
  EXPECT_EQ(kDenied, RegDeleteKeyW(HKEY_CURRENT_USER, u"Tree"));
  EXPECT_EQ(kOk, RegDeleteKeyW(HKEY_CURRENT_USER, u"Tree\\Branch\\Leaf"));
  EXPECT_EQ(kNotFound, RegDeleteKeyW(HKEY_CURRENT_USER, u"Tree\\Branch\\Leaf"));
  EXPECT_EQ(kOk, RegDeleteKeyW(HKEY_CURRENT_USER, u"Tree\\Branch")) << "its values go with it";
  // An open handle of a deleted key answers that its key is gone.
  DWORD value = 0;
  EXPECT_EQ(ERROR_KEY_DELETED, branch.QueryDWORDValue(u"Value", value));
  EXPECT_EQ(ERROR_KEY_DELETED, branch.SetDWORDValue(u"Value", 2));

  CreateKey(u"Tree\\A\\B\\C");
  CreateKey(u"Tree\\D");
  EXPECT_EQ(kOk, RegDeleteTreeW(HKEY_CURRENT_USER, u"Tree\\A"));
  // CreateKey opens the existing Tree here; D shows that deleting the tree under A left its
  // sibling alone.
  EXPECT_EQ((std::vector<std::u16string>{u"D"}), SubKeyNames(CreateKey(u"Tree")));
  EXPECT_EQ(kNotFound, RegDeleteTreeW(HKEY_CURRENT_USER, u"Tree\\A"));

  // Without a sub-key, RegDeleteTreeW empties the key and keeps it.
  CRegKey tree = CreateKey(u"Tree");
  ASSERT_EQ(kOk, tree.SetDWORDValue(u"Kept?", 1));
  // The null path means the contents of the key behind the handle. D and the value go, but Tree
  // stays, and only because it is now empty can RegDeleteKeyW remove it below.
  EXPECT_EQ(kOk, RegDeleteTreeW(tree, nullptr));
  EXPECT_TRUE(SubKeyNames(tree).empty());
  EXPECT_TRUE(ValueNames(tree).empty());
  EXPECT_EQ(kOk, RegDeleteKeyW(HKEY_CURRENT_USER, u"Tree"));

  // The hive's own root cannot go; deletion is written to the file.
  EXPECT_EQ(kDenied, RegDeleteKeyW(HKEY_CURRENT_USER, u""));
  ForgetLoadedHives();
  // The root is empty after the reload only if the deletions reached the file; otherwise Tree
  // would be back.
  EXPECT_TRUE(SubKeyNames(HKEY_CURRENT_USER).empty());
}

TEST_F(ApiTest, ReadOnlyHandleRefusesWrites) {
  CreateKey(u"Guarded\\Child");
  CRegKey key;
  ASSERT_EQ(kOk, key.Open(HKEY_CURRENT_USER, u"Guarded", KEY_READ));
  DWORD value = 0;
  EXPECT_EQ(kDenied, key.SetDWORDValue(u"Value", 1));
  // There is no such value, yet the answer is denied and not "not found": the handle's rights are
  // checked before the name is looked up.
  EXPECT_EQ(kDenied, key.DeleteValue(u"Value"));
  EXPECT_EQ(kDenied, key.RecurseDeleteKey(u"Child"));
  EXPECT_EQ(kDenied, key.DeleteSubKey(u"Child"));
  CRegKey created;
  EXPECT_EQ(kDenied, created.Create(key, u"New"));
  EXPECT_EQ(kOk, created.Create(key, u"Child")) << "opening an existing key creates nothing";
  // Reading is allowed on this handle, so "not found" confirms that the refused write above stored
  // nothing.
  EXPECT_EQ(kNotFound, key.QueryDWORDValue(u"Value", value));

  CRegKey queryOnly;
  // The right to set values does not include reading them. Guarded does have a sub-key, Child, so
  // the empty list below comes from the refused enumeration.
  ASSERT_EQ(kOk, queryOnly.Open(HKEY_CURRENT_USER, u"Guarded", KEY_SET_VALUE));
  EXPECT_EQ(kDenied, queryOnly.QueryDWORDValue(u"Value", value));
  EXPECT_TRUE(SubKeyNames(queryOnly).empty()) << "enumeration needs KEY_ENUMERATE_SUB_KEYS";
}

TEST_F(ApiTest, BadHandlesAndPaths) {
  HKEY key = nullptr;
  // A single trailing backslash is accepted, unlike the leading and doubled ones refused further
  // down.
  ASSERT_EQ(kOk, RegCreateKeyExW(HKEY_CURRENT_USER, u"Handles\\", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                 nullptr, &key, nullptr));
  EXPECT_EQ(kOk, RegFlushKey(key));
  EXPECT_EQ(kOk, RegCloseKey(key));
  // The variable still holds the old handle value, which must be recognised as closed, both here
  // and in the write that follows.
  EXPECT_EQ(kBadHandle, RegCloseKey(key));
  EXPECT_EQ(kBadHandle, RegSetValueExW(key, u"x", 0, REG_DWORD, nullptr, 0));
  EXPECT_EQ(kBadHandle, RegCloseKey(nullptr));
  EXPECT_EQ(kOk, RegCloseKey(HKEY_LOCAL_MACHINE)) << "predefined keys are never closed";

  EXPECT_EQ(kNotFound, RegOpenKeyExW(HKEY_CURRENT_USER, u"Missing", 0, KEY_READ, &key));
  // A failed open sets the result to null. Before the call, key still held the closed handle, so a
  // caller is not left with a stale one.
  EXPECT_EQ(nullptr, key);
  for (const WCHAR* path : {u"\\Lead", u"a\\\\b"})
    EXPECT_EQ(ERROR_BAD_PATHNAME,
              RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr))
        << Narrow(path);
  // A single key name may have at most 255 characters on Windows; this one has 256.
  EXPECT_EQ(kBadParameter, RegCreateKeyExW(HKEY_CURRENT_USER, std::u16string(256, u'k').c_str(), 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &key, nullptr));
  EXPECT_EQ(kBadParameter, RegDeleteKeyW(HKEY_CURRENT_USER, nullptr));

  // The hives are separate.
  CreateKey(u"OnlyInUser");
  // Each root has a hive of its own, so a key made under HKEY_CURRENT_USER must not turn up under
  // the other two.
  EXPECT_EQ(kNotFound, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"OnlyInUser", 0, KEY_READ, &key));
  EXPECT_EQ(kNotFound, RegOpenKeyExW(HKEY_CLASSES_ROOT, u"OnlyInUser", 0, KEY_READ, &key));
}

// One row of the RegGetValueW table: the value stored, the flags passed, and the expected status,
// type and data. For a row that expects an error only the status is compared, so its type and data
// are left as 0 and empty.
struct GetCase {
  const char* what;
  TypedValue stored;
  DWORD flags;
  LONG status;
  DWORD type;
  std::vector<BYTE> data;
};

TEST_F(ApiTest, GetValueShapesAndChecksValues) {
  setenv("KORVEL_REGISTRY_TEST_VAR", "/opt/servo", 1);
  // RRF_RT_DWORD also admits binary data of exactly four bytes, which keeps its type REG_BINARY,
  // while RRF_RT_REG_DWORD admits the number type alone. Missing terminators are added, one zero
  // for text and two for a list. Expansion turns REG_EXPAND_SZ into REG_SZ and leaves unknown
  // variables and a lone '%' as they are.
  const std::vector<GetCase> cases = {
      {"dword", {REG_DWORD, {1, 0, 0, 0}}, RRF_RT_REG_DWORD, kOk, REG_DWORD, {1, 0, 0, 0}},
      {"dword as any", {REG_DWORD, {1, 0, 0, 0}}, RRF_RT_ANY, kOk, REG_DWORD, {1, 0, 0, 0}},
      {"text is not a dword", {REG_SZ, SzBytes(u"1")}, RRF_RT_DWORD, ERROR_UNSUPPORTED_TYPE, 0, {}},
      {"4-byte binary as dword", {REG_BINARY, {1, 2, 3, 4}}, RRF_RT_DWORD, kOk, REG_BINARY, {1, 2, 3, 4}},
      {"3-byte binary as dword", {REG_BINARY, {1, 2, 3}}, RRF_RT_DWORD, ERROR_DATATYPE_MISMATCH, 0, {}},
      {"short dword", {REG_DWORD, {1, 2}}, RRF_RT_REG_DWORD, ERROR_DATATYPE_MISMATCH, 0, {}},
      {"qword", {REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}}, RRF_RT_QWORD, kOk, REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"text without zero", {REG_SZ, WideBytes(u"ab")}, RRF_RT_REG_SZ, kOk, REG_SZ, SzBytes(u"ab")},
      {"text with zero", {REG_SZ, SzBytes(u"ab")}, RRF_RT_REG_SZ, kOk, REG_SZ, SzBytes(u"ab")},
      {"list without zeros",
       {REG_MULTI_SZ, WideBytes(u"a")},
       RRF_RT_REG_MULTI_SZ,
       kOk,
       REG_MULTI_SZ,
       WideBytes(std::u16string(u"a\0\0", 3))},
      {"expanded",
       {REG_EXPAND_SZ, SzBytes(u"%KORVEL_REGISTRY_TEST_VAR%\\x %NOT_SET_ANYWHERE% 5%")},
       RRF_RT_REG_SZ,
       kOk,
       REG_SZ,
       SzBytes(u"/opt/servo\\x %NOT_SET_ANYWHERE% 5%")},
      {"not expanded",
       {REG_EXPAND_SZ, SzBytes(u"%KORVEL_REGISTRY_TEST_VAR%")},
       RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
       kOk,
       REG_EXPAND_SZ,
       SzBytes(u"%KORVEL_REGISTRY_TEST_VAR%")},
      {"expand type needs RRF_NOEXPAND", {REG_EXPAND_SZ, SzBytes(u"x")}, RRF_RT_REG_EXPAND_SZ, kBadParameter, 0, {}},
      {"no type allowed", {REG_DWORD, {1, 0, 0, 0}}, 0, kBadParameter, 0, {}},
  };
  CRegKey key = CreateKey(u"Get\\Sub");
  // All rows reuse the value "v", so each round replaces both the type and the data of the round
  // before.
  for (const GetCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(kOk, SetValue(key, u"v", c.stored.type, c.stored.data));
    DWORD type = 0, size = 0;
    // Through the parent and the sub-key argument: the size first, then the data.
    EXPECT_EQ(c.status, RegGetValueW(HKEY_CURRENT_USER, u"Get\\Sub", u"v", c.flags, &type, nullptr, &size));
    if (c.status != kOk) continue;
    // The size request must already count what the call adds: "ab" stored without its zero takes 4
    // bytes but is reported as 6.
    EXPECT_EQ(c.data.size(), size);
    // The buffer is four bytes larger than needed. The call has to write the true length back into
    // size; if it left the capacity there, the filler bytes would stay in data and the comparison
    // would fail.
    std::vector<BYTE> data(size + 4, 0xEE);
    size = static_cast<DWORD>(data.size());
    // The same value is read the other way, through the key's own handle with no sub-key.
    EXPECT_EQ(kOk, RegGetValueW(key, nullptr, u"v", c.flags, &type, data.data(), &size));
    data.resize(size);
    EXPECT_EQ(c.type, type);
    EXPECT_EQ(c.data, data);
  }

  ASSERT_EQ(kOk, SetValue(key, u"v", REG_SZ, SzBytes(u"long text")));
  std::array<BYTE, 6> buffer;
  buffer.fill(0xEE);
  // Six bytes are offered for 20: nine characters and the zero, two bytes each. The needed size is
  // reported even though the buffer is cleared.
  DWORD size = sizeof(buffer);
  EXPECT_EQ(ERROR_MORE_DATA,
            RegGetValueW(key, nullptr, u"v", RRF_RT_REG_SZ | RRF_ZEROONFAILURE, nullptr, buffer.data(), &size));
  EXPECT_EQ(20u, size);
  EXPECT_EQ((std::array<BYTE, 6>{}), buffer) << "RRF_ZEROONFAILURE clears the buffer";
  EXPECT_EQ(kNotFound, RegGetValueW(key, u"Missing", u"v", RRF_RT_ANY, nullptr, nullptr, &size));
  unsetenv("KORVEL_REGISTRY_TEST_VAR");
}

TEST_F(ApiTest, VolatileKeysStayInMemory) {
  CRegKey stable = CreateKey(u"Stable");
  CRegKey key = CreateKey(u"Stable\\Session", REG_OPTION_VOLATILE);
  ASSERT_EQ(kOk, key.SetStringValue(u"OnlyHere", u"in memory"));
  CRegKey below;
  // A lasting key needs a parent in the file, and a volatile key is not written there, so only a
  // volatile child is accepted.
  EXPECT_EQ(ERROR_CHILD_MUST_BE_VOLATILE, below.Create(key, u"Lasting"));
  EXPECT_EQ(kOk, below.Create(key, u"Passing", nullptr, REG_OPTION_VOLATILE));
  // A change to a lasting key makes the hive be written while the volatile keys exist; without it
  // their absence from the file would prove little.
  ASSERT_EQ(kOk, stable.SetDWORDValue(u"Written", 1));

  const std::string file = ReadFile(HivePath());
  // Finding "Written" shows that names stand in the file as plain text, so the searches below
  // would find the volatile names if they were there.
  EXPECT_NE(std::string::npos, file.find("Written"));
  EXPECT_EQ(std::string::npos, file.find("Session"));
  EXPECT_EQ(std::string::npos, file.find("OnlyHere"));
  EXPECT_EQ(std::string::npos, file.find("Passing"));

  // Another process changes the hive: this process reloads it and keeps its volatile keys.
  ASSERT_TRUE(ChildSucceeded(StartChild([] {
    HKEY other = nullptr;
    // Volatile keys belong to the process that made them: as a process of its own, the child does not
    // see them.
    ResetForTests();
    // The child reports success only if it misses the volatile key and also creates a lasting one,
    // which changes the file behind this process's back.
    return RegOpenKeyExW(HKEY_CURRENT_USER, u"Stable\\Session", 0, KEY_READ, &other) == ERROR_FILE_NOT_FOUND &&
           RegCreateKeyExW(HKEY_CURRENT_USER, u"Stable\\FromChild", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &other,
                           nullptr) == ERROR_SUCCESS;
  })));
  // FromChild comes from the reloaded file and Session from this process's memory, merged into one
  // sorted list.
  EXPECT_EQ((std::vector<std::u16string>{u"FromChild", u"Session"}), SubKeyNames(stable));
  WCHAR text[32];
  ULONG chars = 32;
  // The handle was opened before the reload and must still lead to the volatile key and its value.
  EXPECT_EQ(kOk, key.QueryStringValue(u"OnlyHere", text, &chars));
  EXPECT_EQ(u"in memory", std::u16string(text));

  // Deleting a volatile key writes nothing, and a process that starts again does not see it.
  EXPECT_EQ(kOk, RegDeleteKeyW(key, u"Passing"));
  ForgetLoadedHives();
  HKEY gone = nullptr;
  // Session was never in the file, so dropping the loaded hives loses it for good.
  EXPECT_EQ(kNotFound, RegOpenKeyExW(HKEY_CURRENT_USER, u"Stable\\Session", 0, KEY_READ, &gone));
}

// Four threads create 25 keys each in one hive, under the shared parent "Threads". An update lost
// between two threads would show as a missing key in the file.
TEST_F(ApiTest, ThreadsOfOneProcessLoseNothing) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 25; ++i) {
        // Each thread has its own branch, T0 to T3, and its keys run from KA to KY (i = 24 gives
        // 'Y'), so no two creations share a full path.
        const std::u16string name = u"Threads\\T" + std::u16string(1, static_cast<char16_t>(u'0' + t)) + u"\\K" +
                                    std::u16string(1, static_cast<char16_t>(u'A' + i));
        CRegKey key;
        // A failed creation is not reported in the thread; it shows up later as a count below 25.
        if (key.Create(HKEY_CURRENT_USER, name.c_str()) == ERROR_SUCCESS)
          key.SetDWORDValue(nullptr, static_cast<DWORD>(i));
      }
    });
  }
  // All threads must be done before the hives are dropped, or the count could be taken while keys
  // are still being written.
  for (std::thread& t : threads) t.join();
  ForgetLoadedHives();
  // This list and the 25 below have to match the numbers of threads and rounds above.
  for (const WCHAR* name : {u"Threads\\T0", u"Threads\\T1", u"Threads\\T2", u"Threads\\T3"}) {
    CRegKey key;
    ASSERT_EQ(kOk, key.Open(HKEY_CURRENT_USER, name, KEY_READ));
    EXPECT_EQ(25u, SubKeyNames(key).size());
  }
}

}  // namespace
}  // namespace korvel::registry::testing
