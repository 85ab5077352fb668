// The parameter exchange's Vantra device over the device DTM's communication model, bound to a parent channel
// whose named-pipe port starts the real simulator program on a copy of the shipped simulation file: the whole
// parameter dictionary of the file's description read, changed values written back, stored and read again
// after a restart of the simulator; objects that cannot be read are errors, never values. Each case runs
// under the parent channel and under Saldrow's channel in the fake project.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "dtm/vantra/core/ExchangeCommunication.h"
#include "dtm/vantra/exchange/CommunicationWrapper.h"
#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ParameterDevice.h"
#include "dtm/vantra/exchange/VtcParameterFile.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "platform/archive/archive.h"
#include "testing/support/ChildProcess.h"
#include "testing/vantra_core_rig/CoreTestRig.h"

using namespace vantra_core_tests;

namespace {

// Saldrow, the parent of the second variant, registered into the test's own registry (once for this
// program, whose manager tests bind below it too).
class SaldrowRegistration : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_EQ(korvel::testing::RunChild({KORVEL_REGSVR, DTM_SALDROW}).exitCode, 0); }
};
[[maybe_unused]] auto* const g_registration = ::testing::AddGlobalTestEnvironment(new SaldrowRegistration);

using Bytes = std::vector<std::uint8_t>;
using Key = std::pair<std::uint16_t, std::uint8_t>;

std::string ShippedSimulation() {
  std::ifstream file(SHIPPED_SIMULATION_FILE, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// What the file says of each parameter, read from its text apart from the description reader: the access and,
// for the integer types, the value the controller starts with (the actual value, else the default).
struct FileParameter {
  std::string access;
  std::string type;
  std::string value;
};

std::map<Key, FileParameter> FileParameters(const std::string& text) {
  std::map<Key, FileParameter> parameters;
  const std::regex block(R"(<parameter uniqueID="\w+" persistent="\w+">([\s\S]*?)</parameter>)");
  auto field = [](const std::string& body, const std::string& name) {
    std::smatch m;
    return std::regex_search(body, m, std::regex("<" + name + ">([^<]*)</" + name + ">")) ? m[1].str() : std::string();
  };
  for (auto it = std::sregex_iterator(text.begin(), text.end(), block); it != std::sregex_iterator(); ++it) {
    const std::string body = (*it)[1].str();
    FileParameter parameter{field(body, "access"), field(body, "type"), field(body, "actualValue")};
    if (parameter.value.empty()) parameter.value = field(body, "defaultValue");
    // A parameter over a range of sub-indexes is an entry for each of them.
    const std::string subIndex = field(body, "subIndex");
    const unsigned first = std::stoul(subIndex.empty() ? field(body, "minSubIndex") : subIndex, nullptr, 0);
    const unsigned last = subIndex.empty() ? std::stoul(field(body, "maxSubIndex"), nullptr, 0) : first;
    const auto index = static_cast<std::uint16_t>(std::stoul(field(body, "index"), nullptr, 0));
    for (unsigned sub = first; sub <= last; ++sub) parameters[{index, static_cast<std::uint8_t>(sub)}] = parameter;
  }
  return parameters;
}

// The little-endian bytes of an integer text in `size` bytes; empty for a type that is no integer.
Bytes IntegerBytes(const FileParameter& parameter, int size) {
  static const std::regex integer("(UNSIGNED|INTEGER)(8|16|32|64)");
  if (!std::regex_match(parameter.type, integer)) return {};
  const std::int64_t value = parameter.value.rfind("-", 0) == 0
                                 ? std::stoll(parameter.value, nullptr, 0)
                                 : static_cast<std::int64_t>(std::stoull(parameter.value, nullptr, 0));
  Bytes bytes;
  for (int i = 0; i < size; ++i)
    bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
  return bytes;
}

Bytes ValueOf(const CParameterEntry& entry) {
  const std::uint8_t* data = nullptr;
  int size = 0;
  if (!entry.GetValueData(data, size) || data == nullptr || size <= 0) return {};
  return Bytes(data, data + size);
}

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

std::string Name(Key key) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%04X/%u", key.first, key.second);
  return text;
}

// What the simulator sets over the file's values when it starts: the statusword of the fault state and the
// error word.
const std::map<Key, Bytes> kStartState = {{{0x2001, 0}, {0x00, 0x10}}, {{0x2003, 1}, {0x02, 0x00, 0x00, 0x00}}};

class ExchangeOnTheSimulator : public CoreRig, public ::testing::WithParamInterface<Parent> {
 protected:
  void SetUp() override {
    text_ = ShippedSimulation();
    Start(text_, true, VANTRASIMULATOR, "Vantra.sim", GetParam());
    if (HasFatalFailure()) return;
    adapter_ = std::make_unique<CExchangeCommunicationAdapter>(Device());
    wrapper_.SetCommunicationModel(adapter_.get());
    device_.SetCommunicationWrapper(&wrapper_);
    device_.SetReportHandling(&report_);
    device_.SetPause([](std::uint32_t) {});
  }

  // The dictionary of the file's description, with its persistence as the file says.
  std::unique_ptr<CParameterDictionary> Dictionary() {
    CVtcParameterFile file;
    CMemFile stream(reinterpret_cast<const BYTE*>(text_.data()), text_.size());
    auto dictionary = std::make_unique<CParameterDictionary>();
    EXPECT_NE(file.ReadTemplate(nullptr, &stream, true), 0);
    EXPECT_NE(file.GetDictionary(*dictionary, true), 0);
    return dictionary;
  }

  // Every entry's value bytes inverted, so that a value the read pass leaves alone cannot pass for one read.
  static std::map<Key, Bytes> Scramble(CParameterDictionary& dictionary) {
    std::map<Key, Bytes> scrambled;
    CParameterEntryIterator iterator(dictionary);
    for (iterator.First(); !iterator.IsDone(); iterator.Next()) {
      CParameterEntry* entry = iterator.Current();
      Bytes value = ValueOf(*entry);
      for (std::uint8_t& byte : value) byte = static_cast<std::uint8_t>(~byte);
      EXPECT_TRUE(entry->SetValueFromData(value.data(), static_cast<int>(value.size())));
      scrambled[{entry->GetIndex(), entry->GetSubIndex()}] = value;
    }
    return scrambled;
  }

  // The errors of the report as "kind index/sub code".
  std::vector<std::string> Errors() const {
    std::vector<std::string> lines;
    for (const auto& network : report_.GetNetworks()) {
      for (const auto& e : network->objectErrors) {
        char line[64];
        std::snprintf(line, sizeof(line), "%d 0x%04X/%u 0x%08X", e->kind, e->index, e->subIndex,
                      static_cast<unsigned>(e->errorCode));
        lines.push_back(line);
      }
    }
    return lines;
  }

  void Restart() { CoreRig::Restart(VANTRASIMULATOR); }

  std::string text_;
  std::unique_ptr<CExchangeCommunicationAdapter> adapter_;
  CExportImportCommunicationWrapper wrapper_;
  CParameterExportImportReportHandling report_;
  CVantraParameterDevice device_;
  RunningFlag running_{TRUE};
};

TEST_P(ExchangeOnTheSimulator, TheWholeDictionaryReadsAsTheFileSaysAndUnreadableObjectsAreErrors) {
  ASSERT_TRUE(adapter_ != nullptr);
  const std::map<Key, FileParameter> file = FileParameters(text_);
  ASSERT_GT(file.size(), 100u);
  const auto described = Dictionary();
  auto dictionary = Dictionary();
  // The pass reads the persistent entries: every entry is made one, so the pass covers the whole dictionary.
  std::vector<std::string> entries;
  CParameterEntryIterator all(*dictionary);
  for (all.First(); !all.IsDone(); all.Next()) {
    all.Current()->SetPersistent(true);
    entries.push_back(Name({all.Current()->GetIndex(), all.Current()->GetSubIndex()}));
  }
  // Every parameter of the file is in the dictionary (sub-index 0 of a record, its count, is the record's
  // own); the pass walks those the description shows.
  std::vector<std::string> inFile;
  for (const auto& [key, parameter] : file) {
    const bool recordCount = key.second == 0 && file.count({key.first, 1}) != 0;
    if (recordCount) continue;
    const CParameterEntry* entry = described->FindEntry(key.first, key.second);
    ASSERT_NE(entry, nullptr) << Name(key);
    if (entry->IsVisible()) inFile.push_back(Name(key));
  }
  // Both in the order of their names (a sub-index of two digits sorts before one of one digit there).
  std::sort(entries.begin(), entries.end());
  std::sort(inFile.begin(), inFile.end());
  ASSERT_EQ(entries, inFile);
  const std::map<Key, Bytes> scrambled = Scramble(*dictionary);

  EXPECT_FALSE(device_.ReadParameterDictionary(*dictionary, nullptr, &running_));

  std::vector<std::string> unreadable;
  CParameterEntryIterator iterator(*dictionary);
  for (iterator.First(); !iterator.IsDone(); iterator.Next()) {
    const CParameterEntry& entry = *iterator.Current();
    const Key key{entry.GetIndex(), entry.GetSubIndex()};
    const FileParameter& parameter = file.at(key);
    const Bytes value = ValueOf(entry);
    if (parameter.access == "wo" || parameter.access == "noAccess") {
      EXPECT_EQ(value, scrambled.at(key)) << Name(key) << " came back as a value";
      unreadable.push_back(Name(key));
      continue;
    }
    Bytes expected = IntegerBytes(parameter, static_cast<int>(value.size()));
    if (const auto started = kStartState.find(key); started != kStartState.end()) expected = started->second;
    if (expected.empty()) expected = ValueOf(*described->FindEntry(key.first, key.second));
    EXPECT_EQ(value, expected) << Name(key) << " " << parameter.type << " " << parameter.value;
  }
  EXPECT_EQ(unreadable, (std::vector<std::string>{"0x2100/0", "0x2101/0", "0x5FFF/1"}));
  const std::vector<std::string> errors = Errors();
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].substr(0, 12), "2 0x2100/0 0");
  EXPECT_EQ(errors[1].substr(0, 12), "2 0x2101/0 0");
  EXPECT_EQ(errors[2].substr(0, 12), "2 0x5FFF/1 0");
  EXPECT_NE(errors[0], "2 0x2100/0 0x00000000");
  EXPECT_NE(errors[1], "2 0x2101/0 0x00000000");
}

TEST_P(ExchangeOnTheSimulator, ChangedValuesWrittenAndStoredReadBackAfterARestart) {
  ASSERT_TRUE(adapter_ != nullptr);
  // Persistent objects of every integer width and both signs, each given a value other than the file's.
  const std::map<Key, std::int64_t> changes = {
      {{0x2003, 2}, 0x00001234}, {{0x4110, 1}, 1234}, {{0x4111, 0}, 33},
      {{0x4150, 1}, 250},        {{0x4200, 1}, 120},  {{0x4134, 3}, -5},
  };
  auto dictionary = Dictionary();
  for (const auto& [key, value] : changes) {
    CParameterEntry* entry = dictionary->FindEntry(key.first, key.second);
    ASSERT_NE(entry, nullptr) << Name(key);
    ASSERT_TRUE(entry->IsPersistent()) << Name(key);
    ASSERT_TRUE(entry->SetValue(value)) << Name(key);
  }
  std::map<Key, Bytes> written;
  CParameterEntryIterator persistent(*dictionary);
  for (persistent.First(); !persistent.IsDone(); persistent.Next()) {
    if (persistent.Current()->IsPersistent()) {
      written[{persistent.Current()->GetIndex(), persistent.Current()->GetSubIndex()}] = ValueOf(*persistent.Current());
    }
  }
  ASSERT_TRUE(device_.WriteParameterDictionary(*dictionary, nullptr, &running_)) << ::testing::PrintToString(Errors());
  ASSERT_TRUE(device_.StoreParameters());

  Restart();
  if (HasFatalFailure()) return;
  auto again = Dictionary();
  Scramble(*again);
  ASSERT_TRUE(device_.ReadParameterDictionary(*again, nullptr, &running_)) << ::testing::PrintToString(Errors());
  for (const auto& [key, value] : written) {
    EXPECT_EQ(ValueOf(*again->FindEntry(key.first, key.second)), value) << Name(key);
  }
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

// The device services the exchange names without an id, and commands that must not run.
TEST_P(ExchangeOnTheSimulator, ServicesByNameRunUnderTheServoIdsAndUnknownOnesFailWithACode) {
  ASSERT_TRUE(adapter_ != nullptr);
  struct Case {
    const char16_t* name;
    bool succeeds;
    std::uint32_t code;
  };
  // ResetDevice is a service the Vantra controller does not offer over SERVO.
  const Case cases[] = {{u"ClearDeviceErrors", true, 0},
                        {u"GotoSafeState", true, 0},
                        {u"ResetDevice", false, 0x10000010},
                        {u"NoSuchService", false, 0x10000010}};
  ExchangeDeviceHandle device = nullptr;
  ASSERT_TRUE(adapter_->GetDeviceHandle(device));
  ASSERT_NE(device, nullptr);
  for (const Case& c : cases) {
    CCommand_VCS command;
    command.SetCommand(c.name, korvel::comm::kLayerVirtualDevice, 0);
    CLayerParameterStack stack;
    ASSERT_TRUE(adapter_->AddDeviceLayerParameters(stack, 0));
    command.SetLayerParameterStack(stack);
    EXPECT_EQ(adapter_->ExecuteCommand(&command, device), c.succeeds) << Narrow(c.name);
    const CErrorInfo* error = command.GetError();
    EXPECT_EQ(error != nullptr ? error->GetErrorCode() : 0u, c.code) << Narrow(c.name);
  }
  // A handle other than the open one runs nothing.
  CCommand_VCS stale;
  stale.SetCommand(u"Store", korvel::comm::kLayerVirtualDevice, 0);
  const auto other = reinterpret_cast<ExchangeDeviceHandle>(reinterpret_cast<std::uintptr_t>(device) + 1);
  const int before = ParentCommands();
  EXPECT_GT(before, 0) << "the services above reached the parent";
  EXPECT_FALSE(adapter_->ExecuteCommand(&stale, other));
  EXPECT_EQ(ParentCommands(), before);
  EXPECT_EQ(stale.GetCommandId(), 0u);
  // Without a parent the model has no open device: no handle, no names.
  ASSERT_TRUE(impl_->ReleaseCommunication());
  ASSERT_TRUE(adapter_->GetDeviceHandle(device));
  EXPECT_EQ(device, nullptr);
  CStdStr<WCHAR> name;
  EXPECT_FALSE(adapter_->GetDeviceName(name));
  // Error texts: the communication library's while bound; "Unknown Error" and false for a code nobody knows.
  CStdStr<WCHAR> text;
  EXPECT_FALSE(adapter_->GetErrorText(0x7EADBEEF, text));
  EXPECT_EQ(text, CStdStr<WCHAR>(u"Unknown Error"));
}

INSTANTIATE_TEST_SUITE_P(Parents, ExchangeOnTheSimulator, ::testing::Values(Parent::kChannel, Parent::kSaldrow),
                         ParentName);

}  // namespace
