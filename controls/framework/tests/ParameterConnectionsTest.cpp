// The connections of the controls' widgets to the test device DTM's parameter dictionary: the DTM's name,
// connecting known and unknown objects, the value cache behind the pushed values, the one-shot reads and
// writes and the walks over lists, the disconnections the DTM refuses, ranges and enumeration texts of the
// wrong kinds, images that do not load, the failure report, and pushes from the DTM's own thread while the
// user-interface thread reads, writes and disconnects the same object.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "controls/framework/ParameterViewConnections.h"
#include "dtm/vantra/parameters/ParameterDataTypeSize.h"
#include "platform/archive/archive.h"
#include "platform/text/codec.h"
#include "platform/uitest/harness.h"
#include "testing/control_rig/ControlRig.h"
#include "testing/parameter_fixture/ParameterFixture.h"

using namespace framework_test;
using parameter_fixture::kPlainBaseIndex;

namespace {

constexpr WORD kStatusword = 0x2001;
constexpr WORD kReadOnly = 0x3100;
constexpr WORD kOctetString = 0x3101;
constexpr ULONG kSdoValueRange = 0x06090030;         // a device's answer: the walks go on
constexpr ULONG kCommunicationTimeout = 0x0FFFFFFF;  // no device's answer: the walks stop
constexpr ULONG kInjectedFailure = 0x08000020;       // the fake controller's failure, with a text

// The script word of an object ("<word><index>.<sub>", decimal).
std::u16string Word(const char16_t* word, WORD index, BYTE subIndex = 0) {
  // std::to_string prints both numbers in decimal, and the BYTE is promoted to int, so it becomes
  // digits and not a character. Word(u"Fail.", 0x3000) gives "Fail.12288.0". The keys passed to
  // device.Answer are in decimal, while the device's log writes the same object in hexadecimal.
  return word + korvel::text::Utf8ToUtf16(std::to_string(index) + "." + std::to_string(subIndex));
}
// Builds the form the device's log uses: four upper-case hexadecimal digits, a slash and the
// decimal subindex, so 0x3100 gives "3100/0". The longest text, such as "FFFF/255", needs nine
// bytes with its terminator and fits the buffer.
std::u16string Address(WORD index, BYTE subIndex = 0) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X/%u", static_cast<unsigned>(index), static_cast<unsigned>(subIndex));
  return korvel::text::Utf8ToUtf16(text);
}

// An observer of one kind that records every call.
class Recorder : public CViewParameterCallback {
 public:
  // The kind is fixed at construction. The tests register kBytes and kText recorders, and one
  // class serves both because it overrides both callbacks.
  explicit Recorder(int kind) { m_nKind = kind; }
  bool OnValue(const BYTE* value, ULONG size, double multiplier, double offset, const std::u16string& unit) override {
    // The bytes are copied into a vector, so a test can compare them after the call has returned
    // and the caller's buffer is gone.
    return Note(std::vector<BYTE>(value, value + size), multiplier, offset, unit);
  }
  bool OnValueText(const std::u16string& value, const std::u16string& unit, int) override {
    std::lock_guard guard(lock);
    // Value and unit are joined with a bar so that one comparison covers both: "6|" means the
    // value 6 with an empty unit. The text path leaves last, lastMultiplier, lastOffset and
    // lastUnit untouched; only texts and calls change.
    texts.push_back(value + u"|" + unit);
    ++calls;
    changed.notify_all();
    return true;
  }
  bool Note(std::vector<BYTE> bytes, double multiplier, double offset, const std::u16string& unit) {
    std::lock_guard guard(lock);
    last = std::move(bytes);
    lastMultiplier = multiplier;
    lastOffset = offset;
    lastUnit = unit;
    ++calls;
    // The count is raised under the lock before waiters are woken, so a waiter that rechecks it
    // sees this call together with the values stored above.
    changed.notify_all();
    return true;
  }
  int Calls() {
    std::lock_guard guard(lock);
    return calls;
  }
  // Waits for `count` calls (pushes from another thread); false after a hung test's limit.
  bool WaitForCalls(int count) {
    std::unique_lock guard(lock);
    // The wait releases the lock, so a pushing thread can get into Note or OnValueText meanwhile.
    // The predicate is tested before sleeping too, so calls that came earlier count: the number is
    // the total since construction, not the number of new calls.
    return changed.wait_for(guard, std::chrono::seconds(30), [&] { return calls >= count; });
  }

  // Guards every field below it. The single-threaded tests read last and texts directly; a test
  // with pushes from another thread has to go through Calls or WaitForCalls.
  std::mutex lock;
  std::condition_variable changed;
  int calls = 0;
  std::vector<BYTE> last;
  double lastMultiplier = 0, lastOffset = 0;
  std::u16string lastUnit;
  std::vector<std::u16string> texts;
};

// Each test gets a fresh device and manager, already joined and with an empty log. Tests script
// the device through Answer, act through the manager or a connected parameter, and then compare
// return values, the log and the manager's count.
class Connections : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel::uitest::EnsureApplication();
    VARIANT name;
    VariantInit(&name);
    name.vt = VT_BSTR;
    name.bstrVal = SysAllocString(u"Axis 1");
    fdt_test::SetPrivateParameter(device.dtm, u"Name", name);
    // Frees the string allocated above; the variant still belongs to this function after
    // SetPrivateParameter returns.
    VariantClear(&name);
    // A fatal failure here skips the test's body, but TearDown still runs.
    ASSERT_TRUE(
        manager.SetDtmInterfaces(nullptr, device.As<IParameterDictionary>(), device.As<IPrivateDtmParameter>()));
    // Drops whatever the setup itself logged, so a test's log starts with its own calls.
    device.ClearLog();
  }
  void TearDown() override {
    device.Answer(u"PushThread", 0);
    // Scripted refusals must be lifted before the DisconnectAll below, which would otherwise
    // return false and fail a test that left a refused connection behind. Only subindex 0 of these
    // three objects is covered: a test that refuses another object has to reset it itself or
    // extend this list.
    for (WORD index : {kStatusword, kPlainBaseIndex, static_cast<WORD>(kPlainBaseIndex + 1)}) {
      device.Answer(Word(u"Refuse.", index), 0);
    }
    EXPECT_TRUE(manager.DisconnectAll());
  }
  CViewConnectedParameter* Connect(WORD index, BYTE subIndex = 0) {
    CViewConnectedParameter* parameter = nullptr;
    // EXPECT and not ASSERT, because gtest's fatal assertions need a function returning void. On
    // failure the result can be null, so a test that dereferences it checks it first.
    EXPECT_TRUE(manager.Connect(index, subIndex, &parameter)) << index;
    return parameter;
  }

  // Declared before the manager, so it is destroyed after it and the interfaces the manager was
  // given outlive the manager.
  TestDevice device;
  CParameterViewConnectionManager manager;
};

TEST_F(Connections, TheDtmsNameIsItsNameAndItsLabel) {
  EXPECT_EQ(manager.GetDtmDisplayName(), u"Axis 1") << "no label: the name alone";
  VARIANT label;
  VariantInit(&label);
  label.vt = VT_BSTR;
  label.bstrVal = SysAllocString(u" (left)");
  fdt_test::SetPrivateParameter(device.dtm, u"Label", label);
  VariantClear(&label);
  // The interfaces are handed over again after the label has been set, and the display name then
  // holds both parts. They are joined without a separator: the space in "Axis 1 (left)" comes from
  // the label itself.
  EXPECT_TRUE(manager.SetDtmInterfaces(nullptr, device.As<IParameterDictionary>(), device.As<IPrivateDtmParameter>()));
  EXPECT_EQ(manager.GetDtmDisplayName(), u"Axis 1 (left)");
  CViewConnectedParameter* parameter = Connect(kPlainBaseIndex);
  ASSERT_NE(parameter, nullptr);
  EXPECT_EQ(parameter->GetDtmDisplayName(), u"Axis 1 (left)");

  CParameterViewConnectionManager nameless;
  // Without the private-parameter interface the call returns false and the display name stays
  // empty, although the dictionary interface was given.
  EXPECT_FALSE(nameless.SetDtmInterfaces(nullptr, device.As<IParameterDictionary>(), nullptr));
  EXPECT_EQ(nameless.GetDtmDisplayName(), u"");
}

TEST_F(Connections, AnObjectTheDtmDoesNotKnowIsNotConnected) {
  CViewConnectedParameter* parameter = nullptr;
  EXPECT_FALSE(manager.Connect(0x7777, 0, &parameter));
  EXPECT_EQ(parameter, nullptr);
  EXPECT_EQ(manager.GetCount(), 0u);
  EXPECT_EQ(manager.FindByObject(0, 0x7777), nullptr);
  // Here the object exists in the dictionary and the DTM turns down the connection itself. The
  // count must still be 0: a failed connection leaves no entry in the manager's list.
  device.Answer(u"ConnectParameter", -1);
  EXPECT_FALSE(manager.Connect(kPlainBaseIndex, 0, &parameter)) << "a known object the DTM refuses";
  EXPECT_EQ(manager.GetCount(), 0u);
  EXPECT_FALSE(manager.ConnectEntry(nullptr, &parameter));
}

TEST_F(Connections, TwoConnectionsOfOneObjectHaveTheirOwnIds) {
  CViewConnectedParameter* first = Connect(kPlainBaseIndex);
  CViewConnectedParameter* second = Connect(kPlainBaseIndex);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_NE(first->GetConnectionId(), second->GetConnectionId());
  for (const std::u16string& id : {first->GetConnectionId(), second->GetConnectionId()}) {
    GUID guid{};
    EXPECT_EQ(id.size(), 36u);
    EXPECT_TRUE(korvel::com::ParseGuid(id, guid, true)) << korvel::text::Utf16ToUtf8(id);
    // An id has 32 hexadecimal digits and four hyphens, 36 characters. It is parsed and formatted
    // again, and substr(1, 36) takes what stands between the braces, so a lower-case id would fail
    // this comparison.
    EXPECT_EQ(korvel::com::GuidToString(guid).substr(1, 36), id) << "upper case, without braces";
  }
  EXPECT_EQ(manager.GetCount(), 2u);
  // With several connections to one object the lookup returns the one connected first, so the
  // second can be reached only through its own pointer.
  EXPECT_EQ(manager.FindByObject(0, kPlainBaseIndex), first);
}

TEST_F(Connections, ThePushedValueReachesTheObserversOnlyWhenItChanged) {
  CViewConnectedParameter* parameter = Connect(kPlainBaseIndex);
  ASSERT_NE(parameter, nullptr);
  auto* bytes = new Recorder(CViewParameterCallback::kBytes);
  // The test never deletes the two recorders: with m_bOwned set they are left to the connection,
  // so their pointers must not be used once it is gone.
  bytes->m_bOwned = true;
  auto* text = new Recorder(CViewParameterCallback::kText);
  text->m_bOwned = true;
  ASSERT_TRUE(parameter->AddCallback(bytes));
  ASSERT_TRUE(parameter->AddCallback(text));
  EXPECT_FALSE(parameter->AddCallback(nullptr));
  const BYTE five[] = {5, 0};
  const BYTE six[] = {6, 0};
  struct Push {
    const BYTE* bytes;
    ULONG count;
    double multiplier;
    double offset;
    const char16_t* unit;
    int calls;  // of each observer, afterwards
  };
  // Each row is compared with the state the row before it left, and the call counts are running
  // totals, so rows cannot be reordered or removed without recounting. Every row differs from its
  // predecessor in at most one respect, which shows that bytes, multiplier and unit each count as
  // a change on their own.
  const Push pushes[] = {
      {five, 2, 1.0, 0.0, u"", 1},       // the first value
      {five, 2, 1.0, 0.0, u"", 1},       // unchanged: nobody is called
      {five, 2, 1.0, 0.0, u"mm", 2},     // only the unit
      {five, 2, 2.0, 0.0, u"mm", 3},     // only the multiplier
      {six, 2, 2.0, 0.0, u"mm", 4},      // the bytes
      {nullptr, 0, 2.0, 0.0, u"mm", 4},  // no bytes: the cache empties, nobody is called
      {six, 2, 2.0, 0.0, u"mm", 5},      // the same bytes again: compared with nothing, a change
  };
  for (const Push& push : pushes) {
    EXPECT_TRUE(parameter->Update(push.count, push.bytes, push.multiplier, push.offset, push.unit));
    EXPECT_EQ(bytes->Calls(), push.calls);
    EXPECT_EQ(text->Calls(), push.calls);
  }
  EXPECT_EQ(bytes->last, (std::vector<BYTE>{6, 0}));
  EXPECT_EQ(bytes->lastUnit, u"") << "the byte observer's unit text is empty";
  // The bytes {6, 0} are the little-endian value 6. The pushed multiplier 2.0 and unit "mm" do not
  // show in the text: it is "6", not "12", and the unit part is empty.
  EXPECT_EQ(text->texts.back(), u"6|");
  EXPECT_TRUE(parameter->NotifyCallbacks()) << "the stored entry told again, without the cache";
  EXPECT_EQ(bytes->Calls(), 6);
}

TEST_F(Connections, WritesOfReadOnlyAndOctetStringEntriesAskTheDtmNothingButTheConnection) {
  for (WORD index : {kReadOnly, kOctetString}) {
    SCOPED_TRACE(index);
    device.ClearLog();
    const BYTE value[] = {1, 2};
    ULONG error = 0;
    EXPECT_FALSE(manager.WriteObject(index, 0, value, 2, &error, true));
    // The write is refused without an error code, so a caller has to look at the return value: an
    // error of 0 does not mean success.
    EXPECT_EQ(error, 0u);
    // The whole log is compared, not a filtered part, so any Model call would fail the test. It
    // also shows that a refused one-shot write still gives back the connection it opened.
    EXPECT_EQ(device.Log(), (std::vector<std::u16string>{u"ConnectParameter " + Address(index),
                                                         u"DisconnectParameter " + Address(index)}));
    EXPECT_EQ(manager.GetCount(), 0u);
  }
  // A writable one goes on to the model.
  device.ClearLog();
  const BYTE value[] = {7, 0};
  EXPECT_TRUE(manager.WriteObject(kPlainBaseIndex, 0, value, 2, nullptr, false));
  EXPECT_EQ(device.LogOf(u"Model.").back(), u"Model.WriteValue " + Address(kPlainBaseIndex) + u" 2");
  BYTE read[2] = {};
  EXPECT_TRUE(manager.ReadObject(kPlainBaseIndex, 0, read, 2, nullptr, false));
  EXPECT_EQ(read[0], 7);
  // The size must match the entry's exactly. The entry holds two bytes, so a larger buffer of four
  // is refused and not partly filled.
  EXPECT_FALSE(manager.ReadObject(kPlainBaseIndex, 0, read, 4, nullptr, false)) << "a buffer of another size";
}

TEST_F(Connections, TheWalksGoOnAfterADevicesAnswerAndStopAtACommunicationError) {
  CParameterDictionary dictionary;
  ASSERT_TRUE(manager.LoadParameterDictionary(dictionary));
  std::vector<CParameterEntry*> entries;
  // The list holds pointers into the dictionary, so the dictionary must outlive every walk below.
  // The cast is needed because adding two WORDs yields an int.
  for (WORD n = 0; n < 4; ++n) entries.push_back(dictionary.FindEntry(static_cast<WORD>(kPlainBaseIndex + n), 0));
  ASSERT_EQ(std::count(entries.begin(), entries.end(), nullptr), 0);
  struct Row {
    ULONG first, third;
    bool result;
    int modelCalls;  // of the four objects, in order
  };
  // Failures are scripted for the first and third objects only; the second and fourth succeed. In
  // the row with the timeout, the first object fails with a device code, the second succeeds and
  // the third stops the walk, which makes 3 calls. A walk that runs to the end still returns false
  // if one object failed.
  const Row rows[] = {
      {0, 0, true, 4},
      {kSdoValueRange, 0, false, 4},
      {kSdoValueRange, 0x0F00FFBF, false, 4},  // a device code of the controller family
      {kSdoValueRange, 0x34000004, false, 4},  // the V2 answer of the wrong size
      {kSdoValueRange, kCommunicationTimeout, false, 3},
      {0x10000001, 0, false, 1},  // the library's own error stops at once
  };
  for (const bool writing : {false, true}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::to_string(row.first) + " " + std::to_string(row.third) + (writing ? " write" : " read"));
      // Both answers are set in every row, so a failure from the row before cannot linger; 0 means
      // the object succeeds.
      device.Answer(Word(u"Fail.", kPlainBaseIndex), static_cast<LONG>(row.first));
      device.Answer(Word(u"Fail.", kPlainBaseIndex + 2), static_cast<LONG>(row.third));
      device.ClearLog();
      EXPECT_EQ(writing ? manager.WriteParameters(entries) : manager.ReadParameters(entries), row.result);
      EXPECT_EQ(device.LogOf(writing ? u"Model.WriteValue" : u"Model.ReadValue").size(),
                static_cast<std::size_t>(row.modelCalls));
      EXPECT_EQ(manager.GetCount(), 0u);
    }
  }
  EXPECT_TRUE(manager.ReadParameters({})) << "an empty list";
}

TEST_F(Connections, DisconnectAllKeepsExactlyWhatTheDtmRefused) {
  CViewConnectedParameter* first = Connect(kPlainBaseIndex);
  CViewConnectedParameter* refused = Connect(kPlainBaseIndex + 1);
  Connect(kStatusword);
  device.Answer(Word(u"Refuse.", kPlainBaseIndex + 1), 1);
  // The return value is false although two of the three connections are gone: one refusal does not
  // stop the others from being released, whether they come before or after it in the list.
  EXPECT_FALSE(manager.DisconnectAll());
  EXPECT_EQ(manager.GetCount(), 1u);
  EXPECT_EQ(manager.FindByObject(0, kPlainBaseIndex + 1), refused);
  EXPECT_EQ(manager.FindByObject(0, kPlainBaseIndex), nullptr);
  // The pointer serves only as a value to look up here; the connection behind it has already been
  // given up and must not be used.
  EXPECT_FALSE(manager.Disconnect(first)) << "no longer in the list";
  // A refused connection can be tried again and stays in the list each time, until the DTM agrees;
  // TearDown lifts the refusal and then releases it.
  EXPECT_FALSE(manager.Disconnect(refused));
  EXPECT_EQ(manager.GetCount(), 1u);
}

TEST_F(Connections, RangesAndEnumerationTextsOfTheWrongKindAreRefused) {
  CViewConnectedParameter* parameter = Connect(kPlainBaseIndex);
  ASSERT_NE(parameter, nullptr);
  // Starting at -1 makes the later 0.0 and 1000.0 proof that the call wrote both limits.
  double low = -1, high = -1;
  std::int64_t lowInt = -1, highInt = -1;
  EXPECT_TRUE(parameter->GetRange(u"", low, high)) << "the model's own answer";
  EXPECT_EQ(low, 0.0);
  EXPECT_EQ(high, 1000.0);
  // The scripted type decides the outcome: a VT_I4 range is refused by the double and the 64-bit
  // reader alike, not converted, while VT_I8 satisfies the 64-bit one.
  device.Answer(u"RangeType", VT_I4);
  EXPECT_FALSE(parameter->GetRange(u"", low, high));
  EXPECT_FALSE(parameter->GetRangeInt64(u"", lowInt, highInt));
  device.Answer(u"RangeType", VT_I8);
  EXPECT_TRUE(parameter->GetRangeInt64(u"", lowInt, highInt));
  EXPECT_EQ(highInt, 1);

  // The stale entry shows that a refused call empties the caller's list instead of leaving old
  // texts in it.
  std::vector<std::u16string> texts = {u"stale"};
  device.Answer(u"EnumForm", 1);
  EXPECT_FALSE(parameter->GetEnumTexts(u"", 1, texts)) << "numbers";
  EXPECT_TRUE(texts.empty());
  device.Answer(u"EnumForm", 2);
  EXPECT_FALSE(parameter->GetEnumTexts(u"", 1, texts)) << "two dimensions";
  device.Answer(u"EnumForm", 3);
  EXPECT_TRUE(parameter->GetEnumTexts(u"", 1, texts));
  // The array's indices start at 2, yet the texts land at positions 0 to 2. The empty middle text
  // is kept, so "third" does not move up a place.
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"first", u"", u"third"})) << "from the lower bound 2";
}

TEST_F(Connections, ImagesThatDoNotLoadLeaveNothingHalfLoaded) {
  CParameterDictionary whole;
  ASSERT_TRUE(manager.LoadParameterDictionary(whole));
  const std::vector<std::uint8_t> image = StoreDictionaryImage(whole);
  CParameterEntry entry;
  ASSERT_TRUE(manager.LoadParameter(kPlainBaseIndex, 0, entry));
  const std::vector<std::uint8_t> entryImage =
      korvel::archive::StoreToBytes([&](CArchive& ar) { entry.Serialize(ar); });

  // The cuts leave nothing, a few bytes, half, and all but the last byte. The last is the
  // strictest case: nearly everything can be read, and the dictionary must still end up with no
  // entries.
  for (std::size_t cut : {std::size_t{0}, std::size_t{4}, image.size() / 2, image.size() - 1}) {
    SCOPED_TRACE(cut);
    fdt_test::SetBytes(device.dtm, u"DictionaryImage", std::vector<std::uint8_t>(image.begin(), image.begin() + cut));
    CParameterDictionary loaded;
    EXPECT_FALSE(manager.LoadParameterDictionary(loaded));
    EXPECT_EQ(loaded.GetCount(), 0);
  }
  for (std::size_t cut : {std::size_t{0}, std::size_t{3}, entryImage.size() / 2, entryImage.size() - 1}) {
    SCOPED_TRACE(cut);
    fdt_test::SetBytes(device.dtm, u"ParameterImage",
                       std::vector<std::uint8_t>(entryImage.begin(), entryImage.begin() + cut));
    CParameterEntry target;
    // A recognisable index is set first, so a load that had overwritten the target before failing
    // would show.
    target.SetIndex(0x1234);
    EXPECT_FALSE(manager.LoadParameter(kPlainBaseIndex, 0, target));
    EXPECT_EQ(target.GetIndex(), 0x1234) << "the entry stays as it was";
    CViewConnectedParameter* parameter = nullptr;
    // Connecting depends on the entry's image as well, so a damaged one makes Connect fail, and
    // the count checked after the loop must still be 0.
    EXPECT_FALSE(manager.Connect(kPlainBaseIndex, 0, &parameter));
  }
  EXPECT_EQ(manager.GetCount(), 0u);
  device.Answer(u"GetParameterDictionary", -1);
  CParameterDictionary refused;
  EXPECT_FALSE(manager.LoadParameterDictionary(refused));
}

TEST_F(Connections, AFailedReadOrWriteIsReportedWithTheObjectAndTheModelsErrorText) {
  CViewConnectedParameter* parameter = Connect(kPlainBaseIndex);
  ASSERT_NE(parameter, nullptr);
  korvel::uitest::UiScript script;
  // One answer is queued for each of the two boxes expected below, before the failing calls are
  // made.
  script.OnMessageBox(IDOK).OnMessageBox(IDOK);
  device.Answer(Word(u"Fail.", kPlainBaseIndex), static_cast<LONG>(kInjectedFailure));
  ULONG error = 0;
  EXPECT_FALSE(parameter->ReadValue(&error, nullptr, true));
  EXPECT_EQ(error, kInjectedFailure);
  device.Answer(Word(u"Fail.", kPlainBaseIndex), static_cast<LONG>(kCommunicationTimeout));
  EXPECT_FALSE(parameter->WriteValue(&error, true));
  ASSERT_EQ(script.Boxes().size(), 2u);
  EXPECT_EQ(script.Boxes()[0].text,
            u"Error reading parameter.\nError Code: 0x08000020 - Injected failure\n\nParameter Name: P0000\n"
            u"Index: 0x3000; SubIndex: 0x00; ");
  // The model has no text for this code, so the line ends after the number, without the " - " that
  // precedes "Injected failure" in the first box.
  EXPECT_EQ(
      script.Boxes()[1].text,
      u"Error writing parameter.\nError Code: 0x0FFFFFFF\n\nParameter Name: P0000\nIndex: 0x3000; SubIndex: 0x00; ");
  EXPECT_EQ(script.Boxes()[1].caption, u"Error");
  // Without the flag the failure is only the answer.
  EXPECT_FALSE(parameter->ReadValue(&error, nullptr, false));
  EXPECT_EQ(script.Boxes().size(), 2u);
}

// Each value is written and read back in the same form, and each write replaces the one before, so
// every read proves its own write.
TEST_F(Connections, TypedReadsAndWritesGoThroughTheEntrysUnit) {
  CViewConnectedParameter* parameter = Connect(kPlainBaseIndex);
  ASSERT_NE(parameter, nullptr);
  EXPECT_TRUE(parameter->WriteInt64(321));
  std::int64_t number = 0;
  EXPECT_TRUE(parameter->ReadInt64(nullptr, number));
  EXPECT_EQ(number, 321);
  EXPECT_TRUE(parameter->WriteText(u"44"));
  std::u16string value, unit;
  EXPECT_TRUE(parameter->ReadValueText(nullptr, value, unit));
  EXPECT_EQ(value, u"44");
  EXPECT_TRUE(parameter->WriteDouble(12.0));
  double real = 0;
  EXPECT_TRUE(parameter->ReadDouble(nullptr, real));
  EXPECT_EQ(real, 12.0);
  const BYTE bytes[] = {9, 0};
  EXPECT_TRUE(parameter->WriteBytes(bytes, 2));
  // Raw bytes must have exactly the entry's size; three bytes for a two-byte entry are refused,
  // not cut off.
  EXPECT_FALSE(parameter->WriteBytes(bytes, 3)) << "not the entry's size";
  std::u16string errorText = u"stale";
  EXPECT_TRUE(parameter->GetErrorText(kInjectedFailure, errorText));
  EXPECT_EQ(errorText, u"Injected failure");
}

// The fake DTM pushes the object's values from a thread of its own while this thread reads, writes and
// disconnects the very object: the thread and address sanitizers watch the parameter's lock and the view's.
TEST_F(Connections, PushesFromTheDtmsThreadMeetReadsWritesAndDisconnectsOfTheSameObject) {
  device.Answer(u"PushThread", 1);
  for (int round = 0; round < 20; ++round) {
    CViewConnectedParameter* parameter = Connect(kPlainBaseIndex);
    ASSERT_NE(parameter, nullptr);
    // Even rounds use a byte observer and stop the updates before disconnecting; odd rounds use a
    // text observer and disconnect while updates are still running.
    auto* observer = new Recorder(round % 2 == 0 ? CViewParameterCallback::kBytes : CViewParameterCallback::kText);
    observer->m_bOwned = true;
    parameter->AddCallback(observer);
    // The observer is added before the updates start, so it cannot miss the first push.
    ASSERT_TRUE(parameter->StartUpdates(5));
    EXPECT_TRUE(parameter->StartUpdates(5)) << "already started";
    // Three calls prove that the pushing thread is running before the loop begins; otherwise the
    // reads and writes could finish without meeting a push.
    ASSERT_TRUE(observer->WaitForCalls(3));
    for (int i = 0; i < 10; ++i) {
      std::int64_t value = 0;
      // Only success is checked, not the number: a push may replace the value between any two
      // calls, so no particular result can be expected.
      EXPECT_TRUE(parameter->ReadInt64(nullptr, value));
      EXPECT_TRUE(parameter->WriteInt64(i));
      // The entry is used only inside the callable and no reference to it is kept, since pushes
      // change the same entry from another thread.
      parameter->WithEntry([](CParameterEntry& entry) {
        std::int64_t stored = 0;
        return entry.GetValue(stored);
      });
    }
    // Disconnected while pushes keep coming (every other round without stopping the updates first).
    if (round % 2 == 0) EXPECT_TRUE(parameter->StopUpdates());
    // From here on neither the parameter nor the observer it owned may be touched; the next round
    // connects the object anew.
    ASSERT_TRUE(manager.Disconnect(parameter));
  }
  EXPECT_EQ(manager.GetCount(), 0u);
}

}  // namespace
