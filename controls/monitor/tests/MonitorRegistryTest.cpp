// The monitor's value tables and the registrations of its objects, without windows or a DTM: equality and
// lookups of the tables, the window sets over a recording window port, the connection state of a record,
// and a change callback that keeps notifying from another thread while its record is deleted.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "controls/monitor/MonitorValueTable.h"
#include "controls/monitor/MonitoredObject.h"

namespace {

HWND Window(std::uintptr_t n) { return reinterpret_cast<HWND>(n); }

// Windows that exist until destroyed; every post is recorded.
class RecordingPort : public CMonitorWindowPort {
 public:
  bool Exists(HWND window) override { return living.count(window) != 0; }
  bool Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    posts.push_back({window, message, wParam, lParam});
    return Exists(window);
  }
  struct PostRecord {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  std::set<HWND> living{Window(1), Window(2), Window(3)};
  std::vector<PostRecord> posts;
};

CMonitorValueTable Table(std::uint16_t value, std::initializer_list<std::array<const char16_t*, 3>> rows) {
  CMonitorValueTable table;
  table.SetValue(value);
  for (const auto& row : rows) table.Add(row[0], row[1], row[2]);
  return table;
}

TEST(MonitorValueTable, EqualityNeedsASetValueAndTheSameLabelsAndValueTexts) {
  const CMonitorValueTable base = Table(2, {{u"a", u"1", u"One"}, {u"b", u"2", u"Two"}});
  struct Case {
    const char* what;
    CMonitorValueTable other;
    bool equal;
  } cases[] = {
      {"the same", Table(2, {{u"a", u"1", u"One"}, {u"b", u"2", u"Two"}}), true},
      {"another value", Table(3, {{u"a", u"1", u"One"}, {u"b", u"2", u"Two"}}), false},
      {"another label", Table(2, {{u"a", u"1", u"One"}, {u"b", u"2", u"Zwei"}}), false},
      {"another value text", Table(2, {{u"a", u"1", u"One"}, {u"b", u"9", u"Two"}}), false},
      {"one entry fewer", Table(2, {{u"a", u"1", u"One"}}), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base.Equals(c.other), c.equal) << c.what;
    EXPECT_EQ(c.other.Equals(base), c.equal) << c.what;
  }
  // Unset equals nothing, not even an unset empty table.
  EXPECT_FALSE(CMonitorValueTable().Equals(CMonitorValueTable()));
  const CMonitorValueTable unset = Table(CMonitorValueTable::kUnset, {{u"a", u"1", u"One"}});
  EXPECT_FALSE(unset.IsSet());
  EXPECT_FALSE(unset.Equals(unset));
  // Which id a value text names is not compared.
  CMonitorValueTable renamed = Table(2, {{u"a", u"1", u"One"}, {u"b", u"2", u"Two"}});
  renamed.Add(u"a", u"1", u"One");
  EXPECT_TRUE(base.Equals(renamed));
}

TEST(MonitorValueTable, AddReplacesAnIdAndTheOldValueTextStillNamesIt) {
  CMonitorValueTable table = Table(1, {{u"mode", u"1", u"Speed"}});
  table.Add(u"mode", u"2", u"Position");
  std::u16string label;
  ASSERT_TRUE(table.LabelOfValue(u"2", label));
  EXPECT_EQ(label, u"Position");
  label.clear();
  EXPECT_TRUE(table.LabelOfValue(u"1", label)) << "the old value text still names the id";
  EXPECT_EQ(label, u"Position");
  EXPECT_EQ(table.GetValues().at(u"mode"), u"2");
  label = u"kept";
  EXPECT_FALSE(table.LabelOfValue(u"3", label));
  EXPECT_EQ(label, u"kept");
  table.Clear();
  EXPECT_FALSE(table.IsSet());
  EXPECT_TRUE(table.GetLabels().empty());
  EXPECT_FALSE(table.LabelOfValue(u"2", label));
}

TEST(MonitorValueTable, FindLabelFindsOnlyTheIdItself) {
  const CMonitorValueTable::TextMap map{{u"b", u"Bee"}, {u"d", u"Dee"}};
  struct Case {
    const char16_t* id;
    bool found;
    const char16_t* text;
  } cases[] = {{u"b", true, u"Bee"},   {u"d", true, u"Dee"},   {u"c", false, u"kept"},
               {u"a", false, u"kept"}, {u"e", false, u"kept"}, {u"", false, u"kept"}};
  for (const Case& c : cases) {
    std::u16string text = u"kept";
    EXPECT_EQ(FindLabel(map, c.id, text), c.found);
    EXPECT_EQ(text, c.text);
  }
}

TEST(MonitorRegistration, WindowSetsKeepLivingWindowsAndDropDestroyedOnes) {
  RecordingPort port;
  CMonitoredObject record;
  InitRegistration(record, 0x6041, 0, nullptr);
  EXPECT_TRUE(record.changed.load());
  EXPECT_FALSE(IsRegistrationConnected(record));
  AddWindows(record, {Window(1), Window(9), nullptr, Window(2), Window(1)}, port);
  EXPECT_EQ(WindowsOf(record), (std::set<HWND>{Window(1), Window(2)})) << "only living windows, once each";

  port.living.erase(Window(1));  // destroyed after it was registered
  NotifyWindows(record, port);
  ASSERT_EQ(port.posts.size(), 1u) << "no post to the destroyed window";
  EXPECT_EQ(port.posts[0].window, Window(2));
  EXPECT_EQ(port.posts[0].message, 2048u);
  EXPECT_EQ(port.posts[0].wParam, 0u);
  EXPECT_EQ(port.posts[0].lParam, 0);
  EXPECT_EQ(WindowsOf(record), std::set<HWND>{Window(2)});

  EXPECT_FALSE(RemoveWindow(record, Window(1)));
  EXPECT_TRUE(RemoveWindow(record, Window(2)));
  EXPECT_TRUE(WindowsOf(record).empty());
}

TEST(MonitorRegistration, AnObjectNotConnectedAlwaysNeedsARead) {
  CMonitoredObject record;
  InitRegistration(record, 0x2030, 1, nullptr);
  record.changed.store(false);
  EXPECT_TRUE(NeedsRead(record)) << "nothing connected";
  EXPECT_TRUE(record.changed.load());

  // Connected: the flag is the record's own.
  auto link = std::make_shared<CRegistrationLink>(&record);
  CNotifyRegisterCallback callback(link);
  record.pConnected = reinterpret_cast<CViewConnectedParameter*>(&record);  // any non-null pointer
  record.pCallback = &callback;
  record.pLink = link;
  EXPECT_TRUE(IsRegistrationConnected(record));
  record.changed.store(false);
  EXPECT_FALSE(NeedsRead(record));
  EXPECT_TRUE(callback.OnValue(nullptr, 0, 1.0, 0.0, u"")) << "a new value";
  EXPECT_TRUE(NeedsRead(record));

  DetachCallback(record);
  EXPECT_FALSE(IsRegistrationConnected(record));
  record.changed.store(false);
  callback.OnValue(nullptr, 0, 1.0, 0.0, u"");
  EXPECT_FALSE(record.changed.load()) << "the cut callback changes nothing";
  record.pConnected = nullptr;
}

// The DTM notifies on its own thread at any time. Records deleted meanwhile are never written: run under
// the address sanitizer, a write into a freed record fails the test.
TEST(MonitorRegistration, ACallbackNotifyingWhileItsRecordGoesChangesNothing) {
  std::vector<std::unique_ptr<CNotifyRegisterCallback>> callbacks;  // as the connected parameters own them
  std::vector<std::unique_ptr<CMonitoredObject>> records;
  for (int i = 0; i < 64; ++i) {
    records.push_back(std::make_unique<CMonitoredObject>());
    InitRegistration(*records.back(), static_cast<WORD>(0x3000 + i), 0, nullptr);
    auto link = std::make_shared<CRegistrationLink>(records.back().get());
    callbacks.push_back(std::make_unique<CNotifyRegisterCallback>(link));
    records.back()->pCallback = callbacks.back().get();
    records.back()->pLink = link;
  }
  std::atomic<bool> stop{false};
  std::atomic<int> rounds{0};
  std::thread dtm([&] {
    while (!stop.load()) {
      for (auto& callback : callbacks) callback->OnValue(nullptr, 0, 1.0, 0.0, u"");
      rounds.fetch_add(1);
    }
  });
  while (rounds.load() < 3) std::this_thread::yield();
  for (auto& record : records) record.reset();  // each cuts its link as it goes
  const int after = rounds.load();
  while (rounds.load() < after + 3) std::this_thread::yield();
  stop.store(true);
  dtm.join();
  SUCCEED();
}

}  // namespace
