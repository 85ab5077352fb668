// The monitor's logic against the test device DTM serving the reference description: the sixteen
// connections and their order, objects a controller lacks, the read sequence and its not-read marks, the
// display state, value notifications, the adjustment, a changed configuration whose read fails, the
// refresh hooks and the DTM pushing from its own thread; the value writer by access and type.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <set>
#include <thread>

#include "MonitorTestSupport.h"
#include "common/MessageDialog.h"
#include "controls/monitor/ControllerMonitorMessages.h"
#include "controls/monitor/control/ParameterEntryHelper.h"
#include "dtm/vantra/parameters/ParameterAccess.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "testing/parameter_fixture/ParameterFixture.h"

using namespace monitor_test;
namespace access_kind = korvel::parameters;

namespace {

void Remove(CParameterDictionary& dictionary, WORD index, BYTE subIndex) {
  EXPECT_TRUE(dictionary.RemoveEntry(dictionary.FindEntry(index, subIndex)));
}

std::u16string AddViewLine(WORD index, BYTE subIndex, int priority) {
  char text[40];
  std::snprintf(text, sizeof text, "Model.AddView %04X/%u %d", static_cast<unsigned>(index),
                static_cast<unsigned>(subIndex), priority);
  return korvel::text::Utf8ToUtf16(text);
}

std::vector<std::u16string> ExpectedAddViews(std::size_t count) {
  std::size_t rows = 0;
  const MonitoredObjectRow* table = MonitoredObjects(rows);
  std::vector<std::u16string> lines;
  for (std::size_t i = 0; i < rows && i < count; ++i) {
    lines.push_back(AddViewLine(table[i].index, table[i].subIndex, static_cast<int>(table[i].priority)));
  }
  return lines;
}

class MonitorLogic : public ::testing::Test {
 protected:
  void TearDown() override { device.Answer(u"PushThread", 0); }
  // Online, and the display resumed by the view's next timer.
  bool Online() {
    const bool online = monitor.logic->Connect() && monitor.logic->StartRefresh() && monitor.logic->SetOnline();
    monitor.Tick();
    return online;
  }

  Monitor monitor;
  TestDevice device;
};

TEST_F(MonitorLogic, InitConnectsTheSixteenObjectsInOrderAndReadsThemIntoTheView) {
  device.Answer(Key(u"Value.", 0x4020, 2), 3);
  device.Answer(Key(u"Value.", 0x4000, 0), 2);
  device.Answer(Key(u"Value.", 0x2002, 2), 0x12);
  ASSERT_TRUE(monitor.Init(device));
  EXPECT_EQ(device.LogOf(u"Model.AddView"), ExpectedAddViews(16));
  EXPECT_TRUE(monitor.logic->AreAllConnected());
  EXPECT_TRUE(monitor.logic->IsDictionaryLoaded());
  EXPECT_NE(monitor.view.GetParameterDictionary()->FindEntry(0x4020, 2), nullptr) << "the view has the dictionary";
  // Disconnected: the status word is not read, so nothing is: every value keeps its not-read mark.
  EXPECT_EQ(monitor.logic->GetStatusWord(), CControllerMonitorControlImpl::kStatusUnread);
  EXPECT_EQ(monitor.logic->GetByte(kMonitorMode), CControllerMonitorControlImpl::kByteUnread);

  ASSERT_TRUE(Online());
  EXPECT_EQ(monitor.logic->GetByte(kMonitorMode), 3);
  EXPECT_EQ(monitor.logic->GetByte(kMonitorFeedback), 2);
  EXPECT_EQ(monitor.logic->GetInfoRegister(), 0x12);
  const MonitorConfiguration copy = monitor.view.GetConfiguration();
  EXPECT_EQ(copy.mode, 3);
  EXPECT_EQ(copy.feedback, 2);
  EXPECT_EQ(copy.infoRegister, 0x12);
  EXPECT_TRUE(copy.IsComplete()) << "every object of the reference controller was read";
}

// The reference controller's objects have the widths the logic reads them with, and the records it reads
// give the pages the texts they look up by id (the digital lines, the digital input functions, the analog
// inputs) and by position (the info register's limitation flags).
TEST_F(MonitorLogic, TheReferenceControllerGivesThePagesItsWidthsAndTexts) {
  CParameterDictionary dictionary;
  ASSERT_TRUE(LoadDictionaryImage(ReadBytes(REFERENCE_DICTIONARY_IMAGE), dictionary));
  std::size_t rows = 0;
  const MonitoredObjectRow* table = MonitoredObjects(rows);
  for (std::size_t i = 0; i < rows; ++i) {
    SCOPED_TRACE(korvel::text::Utf16ToUtf8(AddViewLine(table[i].index, table[i].subIndex, 0)));
    CParameterEntry* entry = dictionary.FindEntry(table[i].index, table[i].subIndex);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetSize(access_kind::kUnitBytes), static_cast<int>(table[i].size));
  }

  ASSERT_TRUE(monitor.Init(device));
  ASSERT_TRUE(Online());
  const MonitorConfiguration c = monitor.view.GetConfiguration();
  const auto textOf = [](const std::map<std::u16string, std::u16string>& texts, const std::u16string& id) {
    const auto found = texts.find(id);
    return found == texts.end() ? std::string("(none)") : korvel::text::Utf16ToUtf8(found->second);
  };
  const struct {
    const std::map<std::u16string, std::u16string>* texts;
    std::u16string id;
    const char* text;
  } lookups[] = {
      {&c.digitalLabels.GetFirst(), u"SDigitalInOut1", "Digital I/O 1"},
      {&c.digitalLabels.GetFirst(), u"SDigitalInOut4", "Digital I/O 4"},
      {&c.digitalTableA.GetLabels(), u"SDigitalInputsFunctionalities_Enable", "Enable active"},
      {&c.digitalTableA.GetLabels(), u"SDigitalInputsFunctionalities_EnableCW", "Enable CW active"},
      {&c.digitalTableA.GetLabels(), u"SDigitalInputsFunctionalities_EnableCCW", "Enable CCW active"},
      {&c.digitalTableA.GetLabels(), u"SDigitalInputsFunctionalities_Direction", "Direction reversed"},
      {&c.digitalTableA.GetLabels(), u"SDigitalInputsFunctionalities_Stop", "Stop active"},
      {&c.analogInputs.GetFirst(), u"SAnalogInputConfigurations_AI1", "A1"},
      {&c.analogInputs.GetFirst(), u"SAnalogInputConfigurations_PWMDI1", "PWM"},
      {&c.analogInputs.GetFirst(), u"SAnalogInputConfigurations_RcServoDI1", "RCServo"},
  };
  for (const auto& lookup : lookups) {
    EXPECT_EQ(textOf(*lookup.texts, lookup.id), lookup.text) << korvel::text::Utf16ToUtf8(lookup.id);
  }
  const std::map<int, std::string> flags = {{1, "Motor limitation"},         {2, "Amplifier limitation"},
                                            {5, "Current limitation"},       {6, "Speed limitation"},
                                            {7, "PWM set value limitation"}, {8, "Output voltage saturated"}};
  for (const auto& [position, text] : flags) {
    const auto found = c.infoRegisterLabels.find(position);
    ASSERT_NE(found, c.infoRegisterLabels.end()) << position;
    EXPECT_EQ(found->second, text);
  }
}

TEST_F(MonitorLogic, ADamagedDictionaryImageKeepsTheDictionaryTheViewHad) {
  ASSERT_TRUE(monitor.Init(device));
  ASSERT_NE(monitor.view.GetParameterDictionary()->FindEntry(0x4020, 2), nullptr);
  const std::vector<std::uint8_t> image = ReadBytes(REFERENCE_DICTIONARY_IMAGE);
  for (std::size_t cut : {std::size_t{1}, image.size() / 2, image.size() - 1}) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(monitor.view.LoadParameterDictionary(std::string(image.begin(), image.begin() + cut)));
    EXPECT_NE(monitor.view.GetParameterDictionary()->FindEntry(0x4020, 2), nullptr);
  }
  // The DTM's damaged image: the load fails, the logic says so, the view keeps what it had.
  device.Text(u"DictionaryImage", std::u16string(u"\x01\x02\x03"));
  EXPECT_FALSE(monitor.logic->LoadViewDictionary());
  EXPECT_FALSE(monitor.logic->IsDictionaryLoaded());
  EXPECT_NE(monitor.view.GetParameterDictionary()->FindEntry(0x4020, 2), nullptr);
}

TEST_F(MonitorLogic, ObjectsTheControllerLacks) {
  struct Case {
    const char* what;
    WORD index;
    BYTE subIndex;
    std::size_t connected;  // AddView lines
    bool allConnected;
  };
  const Case cases[] = {
      {"without the optional analog outputs", 0x4132, 0, 15, true},
      {"without the optional digital item D", 0x4123, 0, 15, true},
      {"without the digital labels (required)", 0x3012, 0, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DictionaryFile file([&](CParameterDictionary& d) { Remove(d, c.index, c.subIndex); });
    TestDevice lacking;
    lacking.Text(u"DictionaryFile", file.Path());
    Monitor other;
    ASSERT_TRUE(other.Init(lacking));
    EXPECT_EQ(lacking.LogOf(u"Model.AddView").size(), c.connected);
    EXPECT_EQ(other.logic->AreAllConnected(), c.allConnected);
    ASSERT_TRUE(other.logic->Connect() && other.logic->StartRefresh() && other.logic->SetOnline());
    const MonitorConfiguration copy = other.view.GetConfiguration();
    if (c.allConnected) {
      // A missing optional table reads as 0 and the sequence goes on to the info register.
      EXPECT_TRUE(copy.IsComplete());
      const CMonitorTextTable& table = c.index == 0x4132 ? copy.analogOutputs : copy.digitalItemD;
      EXPECT_EQ(table.GetTag(), 0);
    } else {
      // The read stops where the connections stopped: what follows 0x3012 is never read, and a read that
      // stops is not applied to the view.
      EXPECT_EQ(other.logic->GetInfoRegister(), -1);
      EXPECT_EQ(other.logic->GetByte(kMonitorFeedback), CControllerMonitorControlImpl::kByteUnread);
      EXPECT_NE(other.logic->GetByte(kMonitorMode), CControllerMonitorControlImpl::kByteUnread)
          << "what comes before is read";
      EXPECT_EQ(copy.infoRegister, -1);
    }
  }
}

TEST_F(MonitorLogic, AFailingReadStopsTheSequenceWithItsNotReadMark) {
  device.Answer(Key(u"Value.", 0x4020, 2), 4);
  ASSERT_TRUE(monitor.Init(device));
  ASSERT_TRUE(monitor.logic->Connect());
  device.Answer(Key(u"Fail.", 0x4020, 3), 0x08000020);
  EXPECT_FALSE(monitor.logic->ReadMonitorValues());
  EXPECT_EQ(monitor.logic->GetByte(kMonitorMode), 4);
  EXPECT_EQ(monitor.logic->GetByte(kMonitorAnalogFunction), CControllerMonitorControlImpl::kByteUnread);
  EXPECT_EQ(monitor.logic->GetByte(kMonitorIxR), CControllerMonitorControlImpl::kByteUnread) << "never read";
  // A failing status read clears the status bits.
  device.Answer(Key(u"Fail.", 0x2001, 0), 0x08000020);
  EXPECT_FALSE(monitor.logic->ReadMonitorValues());
  EXPECT_EQ(monitor.logic->GetStatusBits(), 0u);
}

TEST(MonitorDisplayState, TheHeaderStateFollowsTheControlStateAndTheStatusBits) {
  struct Case {
    LONG state;
    bool refresh;
    std::uint16_t statusWord;
    int expected;
  };
  const Case cases[] = {
      {kControlDisconnected, true, 0x0200, 0}, {kControlConnected, false, 0, 1},   {kControlConnected, true, 0, 2},
      {kControlRefreshStopped, true, 0, 1},    {kControlRefreshing, false, 0, 2},  {kControlOnline, false, 0x0000, 3},
      {kControlOnline, false, 0x0100, 3},      {kControlOnline, false, 0x0A08, 4}, {kControlOnline, false, 0x1000, 6},
      {kControlOnline, false, 0x1200, 7},      {kControlOnline, false, 0x0300, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CControllerMonitorControlImpl::DisplayState(c.state, c.refresh, c.statusWord & 0x1300u), c.expected)
        << c.state << " " << c.statusWord;
  }
}

TEST_F(MonitorLogic, TheStatusWordReachesTheHeaderAndAValueOfTheWrongSizeIsIgnored) {
  ASSERT_TRUE(monitor.Init(device));
  ASSERT_TRUE(Online());
  std::size_t rows = 0;
  const MonitoredObjectRow* table = MonitoredObjects(rows);
  const BYTE status[] = {0x08, 0x0A};
  EXPECT_TRUE(monitor.logic->OnObjectValue(table[0], status, 2));
  EXPECT_EQ(monitor.view.GetHeaderStateCurrent(), 4);
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return monitor.view.GetHeaderStateShown() == 4; }));
  EXPECT_EQ(monitor.view.GetHeader()->GetHeaderLabel()->GetState(), 4);

  const std::uint8_t before = monitor.view.GetConfiguration().mode;
  const BYTE wide[] = {before == 1 ? BYTE{2} : BYTE{1}, 0};
  EXPECT_FALSE(monitor.logic->OnObjectValue(table[1], wide, 2)) << "the mode is one byte";
  EXPECT_EQ(monitor.view.GetConfiguration().mode, before);
  EXPECT_TRUE(monitor.logic->OnObjectValue(table[1], wide, 1));
  EXPECT_EQ(monitor.view.GetConfiguration().mode, wide[0]);
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return monitor.view.GetWorkQueue().count(korvel::monitor::kModeChanged); }))
      << "the change is announced and queued";
}

TEST_F(MonitorLogic, AnAdjustmentWithoutSoftwareDoesNothing) {
  ASSERT_TRUE(monitor.Init(device));
  fdt_test::ClearLog(device.dtm);
  EXPECT_FALSE(monitor.logic->DoAdjustment(0, 1, 2, 3, u"", u""));
  EXPECT_TRUE(fdt_test::LogLines(device.dtm).empty());
  // With a version the dictionary is loaded and connected again.
  EXPECT_TRUE(monitor.logic->DoAdjustment(1, 1, 2, 3, u"", u""));
  EXPECT_EQ(device.LogOf(u"Model.AddView"), ExpectedAddViews(16));
}

TEST_F(MonitorLogic, AConfigurationChangeWhoseReadFailsLeavesTheDisplaySuspendedUntilTheRefreshResumes) {
  ASSERT_TRUE(monitor.Init(device));
  ASSERT_TRUE(Online());
  ASSERT_FALSE(monitor.view.IsDisplaySuspended());
  device.Answer(Key(u"Fail.", 0x4020, 2), 0x08000020);
  EXPECT_FALSE(monitor.logic->ConfigurationChanged(u"<Summary/>"));
  EXPECT_TRUE(monitor.view.IsDisplaySuspended());
  device.Answer(Key(u"Fail.", 0x4020, 2), 0);
  ASSERT_TRUE(monitor.logic->StopRefresh());
  EXPECT_TRUE(monitor.view.IsDisplaySuspended());
  // The refresh resumed, the controller's state is shown again, and the view's next timer ends the pause.
  ASSERT_TRUE(monitor.logic->StartRefresh());
  monitor.Tick();
  EXPECT_FALSE(monitor.view.IsDisplaySuspended());
  // A read that succeeds ends with the pages loaded again and the display resumed.
  EXPECT_TRUE(monitor.logic->ConfigurationChanged(u""));
  EXPECT_FALSE(monitor.view.IsDisplaySuspended());
  EXPECT_TRUE(monitor.view.AllPagesReady());
}

TEST_F(MonitorLogic, TheRefreshHooksStartPauseAndStopTheUpdateThread) {
  ASSERT_TRUE(monitor.Init(device));
  CControllerMonitorUpdateThread* thread = monitor.logic->GetUpdateThread();
  ASSERT_TRUE(monitor.logic->Connect());
  EXPECT_FALSE(thread->IsRunning());
  ASSERT_TRUE(monitor.logic->StartRefresh());
  EXPECT_TRUE(thread->IsRunning());
  ASSERT_TRUE(monitor.logic->SetRefreshRate(350));
  ULONG rate = 0;
  ASSERT_TRUE(monitor.logic->GetRefreshRate(&rate));
  EXPECT_EQ(rate, 350u);
  ASSERT_TRUE(monitor.logic->StopRefresh());
  EXPECT_TRUE(thread->IsRunning()) << "a pause keeps the thread";
  EXPECT_TRUE(monitor.view.IsDisplaySuspended());
  ASSERT_TRUE(monitor.logic->PrepareToRelease());
  EXPECT_FALSE(thread->IsRunning());
  EXPECT_EQ(monitor.logic->GetConnected(kMonitorMode), nullptr) << "the objects are let go";
}

TEST_F(MonitorLogic, PushesFromTheDtmsThreadWhileTheWindowReadsTheCopy) {
  ASSERT_TRUE(monitor.Init(device));
  ASSERT_TRUE(Online());
  device.Answer(u"PushThread", 1);
  // The pusher starts with the next view the DTM is given.
  ASSERT_TRUE(monitor.logic->DoAdjustment(1, 0, 0, 0, u"", u""));
  monitor.Tick();
  // The copy takes the pushed values while this thread reads it and the posted changes arrive.
  std::set<int> modes;
  EXPECT_TRUE(korvel::uitest::WaitFor([&] {
    const MonitorConfiguration copy = monitor.view.GetConfiguration();
    modes.insert(copy.mode);
    return modes.size() > 3 && !monitor.view.GetWorkQueue().empty();
  }));
  device.Answer(u"PushThread", 0);
}

// The shell deletes the logic, and with it the update thread, before it destroys the view's window: the
// pages' widgets, which unregister from the thread as they go, must be gone with the thread.
TEST_F(MonitorLogic, TheLogicGoingFirstTakesThePagesWidgetsWithItsUpdateThread) {
  ASSERT_TRUE(monitor.Init(device));
  ASSERT_TRUE(Online());
  CQTSchemaBody* page = monitor.view.GetPage(0);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->GetUpdateThread(), nullptr);
  monitor.view.SetControlLogic(nullptr);
  monitor.logic->PrepareToRelease();
  monitor.logic.reset();
  for (int i = 0; i < CControllerMonitorView::kPageCount; ++i) {
    if (CQTSchemaBody* body = monitor.view.GetPage(i)) {
      EXPECT_EQ(body->GetUpdateThread(), nullptr) << i;
      EXPECT_EQ(body->FindWidgetWindow(u"QLineEdit", u"lineEdit_1"), nullptr) << i;
    }
  }
}

// --- the value writer ------------------------------------------------------------------------------------

constexpr WORD kWriterBase = 0x3600;

class MonitorWriter : public ::testing::Test {
 protected:
  struct Object {
    const char16_t* type;
    int access;
  };
  static constexpr Object kObjects[] = {
      {u"USINT", access_kind::kAccessReadWrite},  {u"UINT", access_kind::kAccessReadWrite},
      {u"INT", access_kind::kAccessReadWrite},    {u"UDINT", access_kind::kAccessReadWrite},
      {u"REAL32", access_kind::kAccessReadWrite}, {u"LINT", access_kind::kAccessReadWrite},
      {u"UINT", access_kind::kAccessWrite},       {u"UINT", access_kind::kAccessRead},
      {u"UINT", access_kind::kAccessConst},       {u"STRING", access_kind::kAccessReadWrite},
      {u"STRING", access_kind::kAccessWrite},     {u"DOMAIN", access_kind::kAccessReadWrite},
      {u"DOMAIN", access_kind::kAccessWrite},
  };

  void SetUp() override {
    korvel::uitest::EnsureApplication();
    file = std::make_unique<DictionaryFile>([](CParameterDictionary& d) {
      for (std::size_t i = 0; i < std::size(kObjects); ++i) {
        const CParameterSimpleDataType type = parameter_fixture::Simple(kObjects[i].type);
        const bool text = type.GetTypeCode() == korvel::parameters::kTypeVisibleString ||
                          type.GetTypeCode() == korvel::parameters::kTypeOctetString;
        CParameterEntry entry =
            parameter_fixture::Plain(u"Writer" + korvel::text::Utf8ToUtf16(std::to_string(i)),
                                     static_cast<WORD>(kWriterBase + i), 0, type, text ? u"" : u"0");
        entry.SetAccess(kObjects[i].access);
        d.AddEntryCopy(&entry);
      }
    });
    device.Text(u"DictionaryFile", file->Path());
    CComPtr<IParameterDictionary> dictionary;
    CComPtr<IPrivateDtmParameter> parameters;
    device.dtm->QueryInterface(IID_IParameterDictionary, reinterpret_cast<void**>(&dictionary));
    device.dtm->QueryInterface(IID_IPrivateDtmParameter, reinterpret_cast<void**>(&parameters));
    manager.SetDtmInterfaces(nullptr, dictionary, parameters);
  }
  void TearDown() override { manager.DisconnectAll(); }

  CViewConnectedParameter* Connect(std::size_t object) {
    CViewConnectedParameter* parameter = nullptr;
    EXPECT_TRUE(manager.Connect(static_cast<WORD>(kWriterBase + object), 0, &parameter));
    return parameter;
  }
  // What the widget edits: a copy of the connected entry holding `bytes`.
  static CParameterEntry Edited(CViewConnectedParameter& parameter, const std::vector<std::uint8_t>& bytes) {
    CParameterEntry edited;
    parameter.WithEntry([&](CParameterEntry& entry) {
      edited.CopyFrom(entry);
      return true;
    });
    edited.SetAccess(access_kind::kAccessReadWrite);
    if (!bytes.empty()) edited.SetValueFromData(bytes.data(), static_cast<int>(bytes.size()));
    return edited;
  }
  static std::vector<std::uint8_t> Held(CViewConnectedParameter& parameter) {
    return parameter.WithEntry([](CParameterEntry& entry) {
      const std::uint8_t* data = nullptr;
      int size = 0;
      entry.GetValueData(data, size);
      return data ? std::vector<std::uint8_t>(data, data + size) : std::vector<std::uint8_t>();
    });
  }

  TestDevice device;
  std::unique_ptr<DictionaryFile> file;
  CParameterViewConnectionManager manager;
  CParameterEntryHelper writer;
  korvel::common::ScriptedMessagePresenter messages;
};

TEST_F(MonitorWriter, TheCopyGoesByAccessAndTypeCode) {
  struct Case {
    std::size_t object;
    std::vector<std::uint8_t> bytes;  // the edited entry's value
    int result;
    const char16_t* message;  // null: none shown
    std::size_t deviceWrites;
    std::size_t editedFrom = SIZE_MAX;  // the object the widget's entry is a copy of (the same by default)
  };
  const Case cases[] = {
      {0, {0x21}, 1, nullptr, 1},
      {1, {0x34, 0x12}, 1, nullptr, 1},
      {2, {0xFE, 0xFF}, 1, nullptr, 1},
      {3, {1, 2, 3, 4}, 1, nullptr, 1},
      {4, {0, 0, 0x80, 0x3F}, 1, nullptr, 1},
      {5, {1, 2, 3, 4, 5, 6, 7, 8}, 1, nullptr, 1},
      {3, {1, 2}, 0, nullptr, 0, 1},  // a two-byte value for a four-byte object fails at once
      {6, {0x78, 0x56}, 1, nullptr, 1},
      {7, {1, 0}, 0, nullptr, 0},
      {8, {1, 0}, 0, nullptr, 0},
      {9, {}, 0, u"Unable to read object of type VISIBLE_STRING.", 0},
      {10, {}, 0, u"Unable to write object of type VISIBLE_STRING.", 0},
      {11, {}, 0, u"Unable to read object of type DOMAIN.", 0},
      {12, {}, 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    CViewConnectedParameter* parameter = Connect(c.object);
    ASSERT_NE(parameter, nullptr);
    CViewConnectedParameter* source = c.editedFrom == SIZE_MAX ? parameter : Connect(c.editedFrom);
    CParameterEntry edited = Edited(*source, c.bytes);
    if (source != parameter) manager.Disconnect(source);
    fdt_test::ClearLog(device.dtm);
    const std::size_t shown = messages.Requests().size();
    EXPECT_EQ(writer.Write(&edited, parameter), c.result);
    EXPECT_EQ(writer.GetEditedEntry(), &edited);
    EXPECT_EQ(device.LogOf(u"Model.WriteValue").size(), c.deviceWrites);
    const auto requests = messages.Requests();
    if (c.message) {
      ASSERT_EQ(requests.size(), shown + 1);
      EXPECT_EQ(std::u16string(requests.back().text.c_str()), c.message);
    } else {
      EXPECT_EQ(requests.size(), shown);
    }
    if (kObjects[c.object].access == access_kind::kAccessWrite) {
      // A write-only value is never shown: zero-filled after every attempt.
      for (std::uint8_t byte : Held(*parameter)) EXPECT_EQ(byte, 0);
    } else if (c.result == 1) {
      EXPECT_EQ(Held(*parameter), c.bytes);
    }
    manager.Disconnect(parameter);
  }
  EXPECT_EQ(writer.Write(nullptr, nullptr), 0);
}

TEST_F(MonitorWriter, AFailedDeviceWritePutsThePreviousValueBack) {
  CViewConnectedParameter* parameter = Connect(1);
  ASSERT_NE(parameter, nullptr);
  const std::vector<std::uint8_t> before = Held(*parameter);
  CParameterEntry edited = Edited(*parameter, {0x34, 0x12});
  device.Answer(Key(u"Fail.", kWriterBase + 1, 0), 0x06090030);
  EXPECT_EQ(writer.Write(&edited, parameter), 0);
  EXPECT_EQ(device.LogOf(u"Model.WriteValue").size(), 1u);
  EXPECT_EQ(Held(*parameter), before) << "the monitor shows what the device holds";
}

}  // namespace
