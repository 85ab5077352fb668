// The device DTM under a parent channel over the real protocol stack manager, reaching the real simulator
// program through the named-pipe port: the simulation file is a copy of the shipped one in the test's own
// folder. Object values, commands, a stored parameter surviving a restart, two threads at once, the status, and
// no simulator left behind.
#include <dirent.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "ModuleTestRig.h"
#include "comm/framework/core/CommandBstr.h"
#include "comm/virtual/ServoCatalog.h"
#include "dtm/vantra/core/VantraStatus.h"

using namespace module_tests;

namespace {

[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

std::string ShippedSimulation() {
  std::ifstream file(SHIPPED_SIMULATION_FILE);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The children of this process whose program name is the simulator's.
int SimulatorChildren() {
  int count = 0;
  DIR* processes = opendir("/proc");
  if (processes == nullptr) return -1;
  while (dirent* entry = readdir(processes)) {
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    const std::string name = line.substr(line.find('(') + 1, close - line.find('(') - 1);
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    int parent = 0;
    rest >> state >> parent;
    if (parent == getpid() && name.rfind("VantraSim", 0) == 0 && state != 'Z') ++count;
  }
  closedir(processes);
  return count;
}

class DtmOnTheSimulator : public DtmObject {
 protected:
  void Bind() { Drive(7, ShippedSimulation(), VANTRASIMULATOR, "Vantra.sim"); }
  bool Read(WORD index, BYTE sub, std::vector<BYTE>& value, ULONG* code = nullptr) {
    ULONG read = 0;
    ULONG error = 0;
    const HRESULT hr = As<IParameterDictionary>()->GetParameterValue(index, sub, static_cast<ULONG>(value.size()),
                                                                     value.data(), &read, &error);
    if (code != nullptr) *code = error;
    return hr == S_OK && read == value.size();
  }
  bool Write(WORD index, BYTE sub, std::vector<BYTE> value) {
    ULONG code = 0;
    return As<IParameterDictionary>()->SetParameterValue(index, sub, static_cast<ULONG>(value.size()), value.data(),
                                                         &code) == S_OK;
  }
};

TEST_F(DtmOnTheSimulator, VersionsCommandsStoredParametersThreadsAndStatus) {
  Bind();
  if (HasFatalFailure()) return;
  // The identity of the simulation file.
  const int versions[] = {0x0102, 0x0003, 0x0001, 0x0100};
  for (BYTE sub = 1; sub <= 4; ++sub) {
    std::vector<BYTE> value(2);
    ASSERT_TRUE(Read(0x5002, sub, value)) << int{sub};
    EXPECT_EQ(value[0] | (value[1] << 8), versions[sub - 1]) << int{sub};
  }

  // A GetObject sent as a command comes back executed.
  CCommand_VCS_Servo get;
  get.Reset();
  get.SetCommand(CStdStr<WCHAR>(), korvel::comm::kLayerVirtualDevice, 0);
  get.InitObjectDictionaryCommand(korvel::comm::kVcsServoGetObject);
  const WORD index = 0x5002;
  const BYTE sub = 1;
  const DWORD count = 2;
  get.SetParameterData(0, &index, 2);
  get.SetParameterData(1, &sub, 1);
  get.SetParameterData(2, &count, 4);
  BSTR image = korvel::comm::StoreCommandToBstr(get);
  ASSERT_EQ(As<ICommands>()->InvokeCommand(&image, 0), S_OK);
  CCommand_VCS executed;
  ASSERT_TRUE(korvel::comm::LoadCommandFromBstr(image, executed));
  SysFreeString(image);
  EXPECT_EQ(executed.GetStatus(), 1);

  // Two threads reading at once each get their own objects' values.
  std::atomic<int> wrong{0};
  auto reader = [&](BYTE object) {
    for (int i = 0; i < 20; ++i) {
      std::vector<BYTE> value(2);
      if (!Read(0x5002, object, value) || (value[0] | (value[1] << 8)) != versions[object - 1]) ++wrong;
    }
  };
  std::thread first(reader, 1);
  std::thread second(reader, 4);
  first.join();
  second.join();
  EXPECT_EQ(wrong.load(), 0);

  // The status of the two error words.
  BSTR status = nullptr;
  ASSERT_EQ(As<IPrivateDtmVantraOnlineDiagnosis>()->GetOnlineDiagnosis(&status), S_OK);
  CVantraStatus read;
  EXPECT_TRUE(read.LoadImage(status));
  SysFreeString(status);
  std::vector<BYTE> mask(4);
  ASSERT_TRUE(Read(0x2003, 2, mask));
  EXPECT_EQ(read.GetWarningMask(), static_cast<std::int32_t>(mask[0] | (mask[1] << 8) | (mask[2] << 16) |
                                                             (static_cast<std::uint32_t>(mask[3]) << 24)));

  // A persistent parameter written and saved ("save" to 0x2005/1) survives a restart of the simulator.
  ASSERT_TRUE(Write(0x2003, 2, {0x34, 0x12, 0x00, 0x00}));
  ASSERT_TRUE(Write(0x2005, 1, {0x73, 0x61, 0x76, 0x65}));
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(dtm_->ReleaseCommunication(&ok), S_OK);
  channel_->CloseAll();
  EXPECT_EQ(SimulatorChildren(), 0);
  ASSERT_TRUE(channel_->OpenSimulator(temp_.Path() + "/simulation/", VANTRASIMULATOR));
  ASSERT_EQ(dtm_->SetCommunication(static_cast<IFdtCommunication*>(channel_), &ok), S_OK);
  ASSERT_EQ(ok, VARIANT_TRUE);
  ASSERT_TRUE(Read(0x2003, 2, mask));
  EXPECT_EQ(mask, (std::vector<BYTE>{0x34, 0x12, 0x00, 0x00}));

  // Releasing the parent leaves no simulator behind.
  ASSERT_EQ(dtm_->ReleaseCommunication(&ok), S_OK);
  channel_->CloseAll();
  EXPECT_EQ(SimulatorChildren(), 0);
}

}  // namespace
