// Labels, value bindings and status lines against the monitor's update thread and the test device DTM on
// the manual clock: what a binding shows before and after its object is read (with and without unit),
// which object is the active one, the equality rules that decide a changed definition, Refresh and
// HasChanged, a bound label, and the windows that leave the thread with their binding.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "MonitorThreadFixture.h"
#include "controls/schema/DiagramItems.h"
#include "testing/frame_fakes/HostingFakes.h"

namespace {

// GoogleTest takes ownership of the environment and deletes it, so the pointer is never read or
// freed here; it exists only to make the registration run during static initialization, before the
// tests start.
[[maybe_unused]] auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new fdt_test::ComEnvironment(KORVEL_REGSVR, {FDT_TEST_DTM}, [] {
      // The process id keeps the suffix different between test processes that run at the same
      // time.
      CControllerMonitorUpdateThread::SetNameSuffixForTests(".diagram." + std::to_string(::getpid()));
    }));

using monitor_fixture::kVelocity;
using monitor_fixture::kWord;

// The thread belongs to the fixture base and therefore outlives every binding a test creates,
// which matters because a binding unregisters its windows from the thread when it is destroyed.
class DiagramItems : public monitor_fixture::RunningThread {
 protected:
  // Builds a binding with the default text "0" and one active object at subindex 0. The object is
  // handed the thread at once, but its value stays unread until a test calls ConnectAndRead.
  std::unique_ptr<CDiagramValue> Bound(const char16_t* index, bool write = false) {
    auto value = std::make_unique<CDiagramValue>(u"0");
    value->AddObject(true, index, u"0", u"0", write, false, &thread);
    return value;
  }
};

TEST_F(DiagramItems, ABindingShowsItsDefaultUntilReadThenTheValueWithItsUnit) {
  struct Case {
    const char16_t* index;
    const char16_t* shown;
  } cases[] = {
      {kWord, u"42"},  // no unit: no trailing blank
      {kVelocity, u"25 rpm"},
  };
  for (const Case& c : cases) {
    auto value = Bound(c.index);
    // The comparison is between pointers, not texts. It works because the table holds kWord
    // itself; an equal literal written out in the table could pick the wrong key.
    EXPECT_EQ(value->GetActiveObjectKey(),
              CControllerMonitorUpdateThread::MakeKey(c.index == kWord ? 0x3100 : 0x2011, 0));
    EXPECT_EQ(value->GetDisplayText(), u"0") << "not read yet";
    EXPECT_EQ(value->GetParameterEntry(), nullptr);
    ConnectAndRead();
    EXPECT_EQ(value->GetDisplayText(), c.shown);
    ASSERT_NE(value->GetParameterEntry(), nullptr);
    EXPECT_FALSE(value->Refresh()) << "the same text again";
  }
}

TEST_F(DiagramItems, AFirstValueFoundByHasChangedIsNoChangeALaterOneIs) {
  auto value = Bound(kWord);
  // The object is owned by the binding, so this pointer is good only as long as `value` lives.
  CDiagramObject* object = value->GetActiveObject();
  ASSERT_NE(object, nullptr);
  EXPECT_FALSE(object->HasChanged()) << "nothing read";
  ConnectAndRead();
  EXPECT_FALSE(object->HasChanged()) << "the first value arrives through Refresh and is shown at the next paint";
  EXPECT_TRUE(object->HasValue());
  EXPECT_EQ(value->GetDisplayText(), u"42");
  EXPECT_FALSE(object->HasChanged());

  // The script names objects in decimal: 12544 is 0x3100, the index behind kWord.
  fdt_test::SetText(dtm, u"Sequence.12544.0", u"43");  // the controller's next read
  // The mark has to come before the cycle, which then reads the object again and finds 43 in place
  // of 42.
  ASSERT_TRUE(thread.MarkChanged(0x3100, 0));
  Cycle();
  EXPECT_TRUE(object->HasChanged());
  // Asking consumes the change: the first call answers true for 42 to 43, the second compares 43
  // with 43. Code that needs the answer twice must keep it.
  EXPECT_FALSE(object->HasChanged()) << "reported once";
}

TEST_F(DiagramItems, TheFirstActiveObjectIsTheBindingsDisabledOnesAreLeftOut) {
  struct Object {
    const char16_t* mode;
    bool write;
  };
  struct Case {
    std::vector<Object> objects;
    std::size_t count;
    // Counted after the disabled objects have been dropped. With {disabled, active} one object
    // remains, so the active one is at 0 and not at 1.
    int active;  // index among the added objects, -1 for none
    // Follows the write flag of the active object alone. In the second case the writable objects
    // at 0 and 2 do not count, because the active one at 1 is read-only.
    bool writable;
  } cases[] = {
      {{{u"active", true}, {u"active", false}}, 2, 0, true},
      {{{u"enabled", true}, {u"active", false}, {u"active", true}}, 3, 1, false},
      {{{u"disabled", true}, {u"active", true}}, 1, 0, true},
      {{{u"enabled", true}}, 1, -1, false},
      {{{u"disabled", true}, {u"disabled", false}}, 0, -1, false},
  };
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    const Case& c = cases[n];
    CDiagramValue value(u"dflt");
    for (const Object& o : c.objects) {
      const std::u16string mode = o.mode;
      // The mode text is split into two flags, active and disabled; "enabled" sets neither, so
      // such an object is stored but never becomes the active one. The return value tells whether
      // the object was kept.
      EXPECT_EQ(value.AddObject(mode == u"active", kWord, u"0", u"0", o.write, mode == u"disabled", &thread),
                mode != u"disabled");
    }
    EXPECT_EQ(value.GetObjects().size(), c.count) << n;
    EXPECT_EQ(value.GetActiveObject(), c.active < 0 ? nullptr : value.GetObjects()[c.active].get()) << n;
    EXPECT_EQ(value.IsWritable(), c.writable) << n;
    // Without an active object the binding falls back to its own default text, not to the "0"
    // given to its objects.
    if (c.active < 0) {
      EXPECT_EQ(value.GetDisplayText(), u"dflt") << n;
      EXPECT_EQ(value.GetActiveObjectKey(), u"") << n;
    }
  }
  CDiagramValue empty(u"dflt");
  EXPECT_TRUE(empty.Refresh());
  EXPECT_TRUE(empty.Refresh()) << "a binding without objects reports a change on every call";
  CDiagramValue unnamed(u"dflt");
  // The two defaults differ on purpose: the object's "5" wins over the binding's "dflt" as soon as
  // an object is active, even one that cannot be read.
  unnamed.AddObject(true, u"", u"0", u"5", false, false, &thread);
  EXPECT_EQ(unnamed.GetActiveObjectKey(), u"") << "without an index it is never registered";
  EXPECT_EQ(unnamed.GetDisplayText(), u"5");
}

TEST_F(DiagramItems, EqualityOfBindingsLabelsAndStatusLines) {
  // Makes a fresh binding on each call, so the comparisons below can only succeed by content,
  // never by identity. Each unequal pair differs in exactly one argument, which ties a failure to
  // one part of the equality rule.
  const auto binding = [this](const char16_t* text, const char16_t* index, bool write, bool active,
                              EDiagramValue image = EDiagramValue::Standard) {
    auto value = std::make_unique<CDiagramValue>(text, image);
    value->AddObject(active, index, u"0", u"0", write, false, &thread);
    return value;
  };
  EXPECT_TRUE(*binding(u"0", kWord, false, true) == *binding(u"0", kWord, false, true));
  EXPECT_FALSE(*binding(u"0", kWord, false, true) == *binding(u"1", kWord, false, true)) << "default text";
  EXPECT_FALSE(*binding(u"0", kWord, false, true) == *binding(u"0", kVelocity, false, true)) << "key";
  EXPECT_FALSE(*binding(u"0", kWord, false, true) == *binding(u"0", kWord, true, true)) << "write flag";
  EXPECT_FALSE(*binding(u"0", kWord, false, true) == *binding(u"0", kWord, false, false)) << "active flag";
  EXPECT_FALSE(*binding(u"0", kWord, false, true) == *binding(u"0", kWord, false, true, EDiagramValue::Upright));
  // Has the same default text "0" as its counterpart, so only the number of objects can make the
  // two unequal.
  CDiagramValue none(u"0");
  EXPECT_FALSE(none == *binding(u"0", kWord, false, true)) << "object count";

  // Takes over the binding and moves it into the label; a null pointer leaves the label without
  // one.
  const auto label = [&](int direction, const char16_t* text, std::unique_ptr<CDiagramValue> bound) {
    CDiagramLabel item(direction, text);
    if (bound) item.SetBinding(std::move(bound));
    return item;
  };
  const CDiagramLabel plain = label(CDiagramLabel::kVertical, u"Speed", nullptr);
  const CDiagramLabel bound = label(CDiagramLabel::kVertical, u"Speed", binding(u"0", kWord, false, true));
  EXPECT_TRUE(plain.SameAs(label(CDiagramLabel::kVertical, u"Speed", nullptr)));
  EXPECT_FALSE(plain.SameAs(label(CDiagramLabel::kHorizontal, u"Speed", nullptr))) << "direction";
  EXPECT_FALSE(plain.SameAs(label(CDiagramLabel::kVertical, u"speed", nullptr))) << "texts compare exactly";
  // SameAs is not symmetric. The receiver is the label in use and the argument the one read anew,
  // and the bindings are compared only if the argument has one. Swapping the operands turns this
  // false into the true of the next check.
  EXPECT_FALSE(plain.SameAs(bound)) << "the label read anew has a binding this one lacks";
  EXPECT_TRUE(bound.SameAs(plain)) << "the label read anew has none";
  EXPECT_TRUE(bound.SameAs(label(CDiagramLabel::kVertical, u"Speed", binding(u"0", kWord, false, true))));
  EXPECT_FALSE(bound.SameAs(label(CDiagramLabel::kVertical, u"Speed", binding(u"0", kVelocity, false, true))));

  const CDiagramStatus status{u"Enabled", EDiagramStatus::Enabled};
  // The extra values after the status take no part in the comparison, so a definition that changes
  // only in its paddings counts as the same.
  EXPECT_TRUE(status.SameAs(CDiagramStatus{u"Enabled", EDiagramStatus::Enabled, true, 4, 4, 4, 4})) << "paddings";
  EXPECT_FALSE(status.SameAs(CDiagramStatus{u"Enabled", EDiagramStatus::Warning}));
  EXPECT_FALSE(status.SameAs(CDiagramStatus{u"enabled", EDiagramStatus::Enabled}));

  // Each text goes through both conversions. A name of the other enumeration gives the neutral
  // value, so "EDiagramStatus_Enabled" converts to Standard as a value image, and upper or lower
  // case makes no difference.
  struct Image {
    const char16_t* text;
    EDiagramStatus status;
    EDiagramValue value;
  } images[] = {
      {u"EDiagramStatus_Enabled", EDiagramStatus::Enabled, EDiagramValue::Standard},
      {u"ediagramstatus_disabled", EDiagramStatus::Disabled, EDiagramValue::Standard},
      {u"EDIAGRAMSTATUS_WARNING", EDiagramStatus::Warning, EDiagramValue::Standard},
      {u"EDiagramValue_Upright", EDiagramStatus::None, EDiagramValue::Upright},
      {u"ediagramvalue_downright", EDiagramStatus::None, EDiagramValue::Downright},
      {u"EDiagramValue_Standard", EDiagramStatus::None, EDiagramValue::Standard},
      {u"", EDiagramStatus::None, EDiagramValue::Standard},
  };
  for (const Image& i : images) {
    EXPECT_EQ(DiagramStatusFromText(i.text), i.status);
    EXPECT_EQ(DiagramValueFromText(i.text), i.value);
  }
}

TEST_F(DiagramItems, ABoundLabelShowsItsValueWithoutUnitOnceRead) {
  CDiagramLabel item(CDiagramLabel::kVertical, u"Velocity");
  // The label takes ownership of the binding, which is why it is reached through GetBinding
  // afterwards.
  item.SetBinding(Bound(kVelocity));
  EXPECT_EQ(item.GetText(), u"Velocity");
  ConnectAndRead();
  // The label drops the unit only for its own text; the binding underneath still delivers "25
  // rpm".
  EXPECT_EQ(item.GetText(), u"25");
  EXPECT_EQ(item.GetBinding()->GetDisplayText(), u"25 rpm");
}

TEST_F(DiagramItems, WindowsLeaveTheThreadWithTheirBindingAndOnRemoval) {
  // Declared outside the inner block so that both windows are still alive when the binding is
  // destroyed. The empty set at the end is then the work of the binding, not of dying windows.
  korvel::testing::RecordingWindow first, second;
  std::u16string key;
  {
    CDiagramValue value(u"0");
    value.AddWindow(first.GetSafeHwnd());
    value.AddWindow(second.GetSafeHwnd());
    // The windows were added before the object, so adding the object must register those already
    // known under its key.
    value.AddObject(true, kWord, u"0", u"0", false, false, &thread);
    key = value.GetActiveObjectKey();
    // The record belongs to the thread. The same pointer is used again after RemoveWindow and
    // shows the reduced set without another lookup.
    const CMonitoredObject* record = thread.FindRecord(key);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(WindowsOf(*record), (std::set<HWND>{first.GetSafeHwnd(), second.GetSafeHwnd()}));
    value.RemoveWindow(first.GetSafeHwnd());
    EXPECT_EQ(WindowsOf(*record), std::set<HWND>{second.GetSafeHwnd()});
    EXPECT_EQ(value.GetWindows(), DiagramWindows{second.GetSafeHwnd()});
  }
  // The record itself survives the binding and only loses its windows, so a lookup by the saved
  // key still succeeds.
  ASSERT_NE(thread.FindRecord(key), nullptr);
  EXPECT_TRUE(WindowsOf(*thread.FindRecord(key)).empty()) << "the binding's destruction unregistered it";
}

}  // namespace
