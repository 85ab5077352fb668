// One option: typed access by kind, notification of local observers before remote clients (each once, and
// only on a change), and the registration rules of both listener sets.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/options/OptionModel.h"

namespace {

using Log = std::vector<std::string>;

class RecordingObserver : public CObserver {
 public:
  RecordingObserver(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
  void OnOptionChanged() override {
    log_.push_back(name_);
    if (onChange) onChange();
  }
  std::function<void()> onChange;

 private:
  Log& log_;
  std::string name_;
};

// A COM client as a DTM registers it: reference counting is not used by the option.
class RecordingClient : public IOptionsClient {
 public:
  RecordingClient(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  HRESULT STDMETHODCALLTYPE OnOptionChanged() override {
    log_.push_back(name_);
    return E_FAIL;  // not looked at
  }
  ULONG references = 1;

 private:
  Log& log_;
  std::string name_;
};

TEST(OptionModel, KindsAnswerOnlyTheirOwnOperations) {
  COptionBoolean boolean;
  COptionEnum enumeration;
  COptionRange range;
  COptionString text;
  const std::pair<COptionBase*, const char16_t*> kinds[] = {
      {&boolean, u"bo"}, {&enumeration, u"eo"}, {&range, u"ro"}, {&text, u"so"}};
  for (const auto& [option, code] : kinds) {
    std::u16string type;
    EXPECT_TRUE(option->GetType(type));
    EXPECT_EQ(type, code);
    EXPECT_TRUE(option->IsType(code));
    std::int64_t number = 77;
    bool flag = true;
    std::u16string value = u"kept";
    std::vector<std::u16string> entries{u"kept"};
    const bool isRange = option == &range, isBool = option == &boolean, isEnum = option == &enumeration;
    const bool isText = isEnum || option == &text;
    EXPECT_EQ(option->GetValue(number), isRange);
    EXPECT_EQ(option->GetMinimum(number), isRange);
    EXPECT_EQ(option->GetMaximum(number), isRange);
    EXPECT_EQ(option->SetValue(5), isRange);
    EXPECT_EQ(option->SetMinimum(5), isRange);
    EXPECT_EQ(option->SetMaximum(5), isRange);
    EXPECT_EQ(option->GetBool(flag), isBool);
    EXPECT_EQ(option->SetBool(true), isBool);
    EXPECT_EQ(option->GetString(value), isText);
    EXPECT_EQ(option->SetString(u"x"), isText);
    EXPECT_EQ(option->GetEnumEntries(entries), isEnum);
    EXPECT_EQ(option->SetEnumEntries({u"a"}), isEnum);
    // Operations of other kinds leave their out arguments alone.
    EXPECT_TRUE(isRange || number == 77);
    EXPECT_TRUE(isBool || flag);
    EXPECT_TRUE(isText || value == u"kept");
    EXPECT_TRUE(isEnum || entries == std::vector<std::u16string>{u"kept"});
  }
  // Nothing is checked against the range or the entries.
  EXPECT_TRUE(range.SetMaximum(2500));
  EXPECT_TRUE(range.SetValue(5000));
  std::int64_t value = 0;
  range.GetValue(value);
  EXPECT_EQ(value, 5000);
  EXPECT_TRUE(enumeration.SetString(u"not an entry"));
  std::u16string text16;
  enumeration.GetString(text16);
  EXPECT_EQ(text16, u"not an entry");
}

TEST(OptionModel, KeysCompareExactly) {
  COptionString option;
  option.SetGroup(u"Online");
  option.SetName(u"RefreshRate");
  EXPECT_TRUE(option.Matches(u"Online", u"RefreshRate"));
  EXPECT_FALSE(option.Matches(u"online", u"RefreshRate"));
  EXPECT_FALSE(option.Matches(u"Online", u"Refreshrate"));
  EXPECT_FALSE(option.IsType(u"SO"));
}

TEST(OptionModel, ChangesNotifyObserversThenClientsOnce) {
  Log log;
  RecordingObserver first(log, "first"), second(log, "second");
  RecordingClient client(log, "client");
  COptionBoolean option;
  EXPECT_TRUE(option.AddClient(&client));
  EXPECT_TRUE(option.AddObserver(&first));
  EXPECT_TRUE(option.AddObserver(&second));
  EXPECT_EQ(log, (Log{"client", "first", "second"}));  // each is told once when it registers
  log.clear();

  EXPECT_TRUE(option.SetBool(false));  // the current value: nobody hears of it
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(option.SetBool(true));
  EXPECT_EQ(log, (Log{"first", "second", "client"}));
  EXPECT_EQ(client.references, 1u);  // the client is not held

  // Every kind notifies on a change of any of its values, and only then.
  log.clear();
  COptionRange range;
  range.AddObserver(&first);
  COptionEnum enumeration;
  enumeration.AddObserver(&first);
  COptionString text;
  text.AddObserver(&first);
  log.clear();
  range.SetValue(0);
  range.SetMinimum(0);
  range.SetMaximum(0);
  enumeration.SetString(u"");
  enumeration.SetEnumEntries({});
  text.SetString(u"");
  EXPECT_TRUE(log.empty());
  range.SetValue(std::int64_t{1} << 40);  // all 64 bits count
  range.SetMinimum(-1);
  range.SetMaximum(1);
  text.SetString(u"a");
  text.SetString(u"A");  // case-sensitive
  EXPECT_EQ(log.size(), 5u);
}

TEST(OptionModel, EntriesDifferByLengthOrPosition) {
  Log log;
  RecordingObserver observer(log, "o");
  COptionEnum option;
  option.SetEnumEntries({u"en", u"de"});
  option.AddObserver(&observer);
  log.clear();
  option.SetEnumEntries({u"en", u"de"});
  EXPECT_TRUE(log.empty());
  option.SetEnumEntries({u"de", u"en"});  // the same texts in another order
  option.SetEnumEntries({u"de", u"en", u"fr"});
  option.SetEnumEntries({u"de", u"EN", u"fr"});
  EXPECT_EQ(log.size(), 3u);
  std::vector<std::u16string> entries;
  option.GetEnumEntries(entries);
  EXPECT_EQ(entries, (std::vector<std::u16string>{u"de", u"EN", u"fr"}));
}

TEST(OptionModel, RegistrationRules) {
  Log log;
  RecordingObserver observer(log, "o");
  RecordingClient client(log, "c");
  COptionString option;
  EXPECT_FALSE(option.AddObserver(nullptr));
  EXPECT_FALSE(option.AddClient(nullptr));
  EXPECT_TRUE(option.AddObserver(&observer));
  EXPECT_FALSE(option.AddObserver(&observer));  // no second registration, and no second call
  EXPECT_TRUE(option.AddClient(&client));
  EXPECT_FALSE(option.AddClient(&client));
  EXPECT_EQ(log, (Log{"o", "c"}));
  log.clear();

  EXPECT_FALSE(option.RemoveObserver(nullptr));
  EXPECT_FALSE(option.RemoveClient(nullptr));
  EXPECT_TRUE(option.RemoveObserver(&observer));
  EXPECT_FALSE(option.RemoveObserver(&observer));  // unregistered pointers are refused
  EXPECT_TRUE(option.RemoveClient(&client));
  EXPECT_FALSE(option.RemoveClient(&client));
  option.SetString(u"changed");
  EXPECT_TRUE(log.empty());  // removed listeners are not called, not even on removal
}

TEST(OptionModel, ListenersMayLeaveWhileTheyAreTold) {
  Log log;
  COptionBoolean option;
  RecordingObserver first(log, "first"), second(log, "second");
  option.AddObserver(&first);
  option.AddObserver(&second);
  log.clear();
  // The first one removes the second (as a window closing on a change would): it is not called any more.
  first.onChange = [&] { option.RemoveObserver(&second); };
  option.SetBool(true);
  EXPECT_EQ(log, Log{"first"});
  // An observer that changes the option from its notification causes a nested round.
  log.clear();
  first.onChange = [&] { option.SetBool(true); };
  option.SetBool(false);
  EXPECT_EQ(log, (Log{"first", "first"}));
  bool value = false;
  option.GetBool(value);
  EXPECT_TRUE(value);
}

TEST(OptionModel, NestingLinksAreDroppedWithTheOption) {
  COptionBoolean parent;
  COptionBase* link = nullptr;
  {
    COptionBoolean child;
    parent.SetChild(&child);
    child.SetParent(&parent);
    child.GetParent(link);
    EXPECT_EQ(link, &parent);
  }
  parent.GetChild(link);
  EXPECT_EQ(link, nullptr);  // no link to an option that is gone
  auto orphan = std::make_unique<COptionBoolean>();
  {
    COptionBoolean gone;
    gone.SetChild(orphan.get());
    orphan->SetParent(&gone);
  }
  orphan->GetParent(link);
  EXPECT_EQ(link, nullptr);
}

}  // namespace
