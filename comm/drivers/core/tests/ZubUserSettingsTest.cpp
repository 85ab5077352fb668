#include "comm/drivers/core/ZubUserSettings.h"

#include <gtest/gtest.h>

#include "DriverTestSupport.h"

namespace {

class UserSettings : public korvel::comm::testing::IsolatedEnvironment {};

TEST_F(UserSettings, ValuesOfTheWrongTypeReadAsMissing) {
  CZubUserSettings store(u"Software\\Korvel\\Test", true);
  ASSERT_TRUE(store.HasKey());
  ASSERT_TRUE(store.SetString(u"Text", u"abc"));
  ASSERT_TRUE(store.SetDword(u"Number", 42));
  EXPECT_EQ(store.GetString(u"Text"), u"abc");
  EXPECT_EQ(store.GetDword(u"Number"), 42u);
  EXPECT_EQ(store.GetDword(u"Text"), 0xFFFFFFFFu);
  EXPECT_EQ(store.GetString(u"Number"), u"");
  EXPECT_EQ(store.GetDword(u"Missing"), 0xFFFFFFFFu);
  EXPECT_EQ(store.GetString(u"Missing"), u"");
}

TEST_F(UserSettings, EmptyTextIsAValueWithoutData) {
  CZubUserSettings store(u"Software\\Korvel\\Test", true);
  ASSERT_TRUE(store.SetString(u"Empty", u""));
  DWORD type = REG_NONE, size = 99;
  ASSERT_EQ(RegQueryValueExW(store.GetKey(), u"Empty", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(store.GetString(u"Empty"), u"");
}

TEST_F(UserSettings, TextStoredWithoutTerminatorStillEnds) {
  CZubUserSettings store(u"Software\\Korvel\\Test", true);
  const WCHAR raw[3] = {u'x', u'y', u'z'};
  ASSERT_EQ(RegSetValueExW(store.GetKey(), u"Raw", 0, REG_SZ, reinterpret_cast<const BYTE*>(raw), sizeof(raw)),
            ERROR_SUCCESS);
  EXPECT_EQ(store.GetString(u"Raw"), u"xyz");
}

TEST_F(UserSettings, DeleteKeyRemovesTwoLevelsOnlyWhenRecursive) {
  CZubUserSettings root(u"Software\\Korvel", true);
  {
    CZubUserSettings top(u"Top", &root, true);
    top.SetString(u"Value", u"1");
    CZubUserSettings middle(u"Middle", &top, true);
    middle.SetDword(u"Value", 2);
    CZubUserSettings bottom(u"Bottom", &middle, true);
    bottom.SetDword(u"Value", 3);
  }
  EXPECT_FALSE(root.DeleteKey(u"Top", false));
  {
    CZubUserSettings top(u"Top", &root, false);
    ASSERT_TRUE(top.HasKey());
    EXPECT_EQ(top.GetString(u"Value"), u"");  // the values went, the key stayed
    EXPECT_EQ(top.EnumerateSubkeys().size(), 1u);
  }
  EXPECT_TRUE(root.DeleteKey(u"Top", true));
  CZubUserSettings gone(u"Top", &root, false);
  EXPECT_FALSE(gone.HasKey());
  EXPECT_FALSE(root.DeleteKey(u"Top", true));
}

TEST_F(UserSettings, SubkeysAreListedAsStoresOfTheirOwn) {
  CZubUserSettings root(u"Software\\Korvel\\List", true);
  CZubUserSettings(u"b", &root, true).SetDword(u"N", 2);
  CZubUserSettings(u"A", &root, true).SetDword(u"N", 1);
  auto list = root.EnumerateSubkeys();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->GetKeyPath(), u"A");
  EXPECT_EQ(list[0]->GetDword(u"N"), 1u);
  EXPECT_EQ(list[1]->GetDword(u"N"), 2u);
  EXPECT_EQ(list[1]->GetParent(), &root);
}

TEST_F(UserSettings, StoreWithoutKeyAnswersFailure) {
  CZubUserSettings missing(u"Software\\Korvel\\Nowhere", false);
  EXPECT_FALSE(missing.HasKey());
  EXPECT_TRUE(missing.EnumerateSubkeys().empty());
  EXPECT_FALSE(missing.SetDword(u"N", 1));
  EXPECT_FALSE(missing.SetString(u"N", u"x"));
  EXPECT_EQ(missing.GetDword(u"N"), 0xFFFFFFFFu);
  EXPECT_FALSE(missing.DeleteKey(u"x", true));
  CZubUserSettings child(u"Child", &missing, true);
  EXPECT_FALSE(child.HasKey());
  CZubUserSettings orphan(u"Child", nullptr, true);
  EXPECT_FALSE(orphan.HasKey());

  CZubUserSettingsBase neutral;
  EXPECT_EQ(neutral.GetDword(u"N"), 0u);
  EXPECT_TRUE(neutral.SetString(u"N", u"x"));
  EXPECT_TRUE(neutral.DeleteKey(u"x", true));
}

TEST_F(UserSettings, DefaultStoreIsTheUsersHive) {
  CZubUserSettings(u"FirstLevel", true).SetDword(u"N", 1);
  CZubUserSettings user;
  ASSERT_TRUE(user.HasKey());
  EXPECT_TRUE(user.DeleteKey(u"FirstLevel", true));
  EXPECT_FALSE(CZubUserSettings(u"FirstLevel", false).HasKey());
}

}  // namespace
