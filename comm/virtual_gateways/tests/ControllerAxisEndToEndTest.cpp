// "CONTROLLER" and "AXIS" on "LIRAK3", and "DRIVE 4", "CONTROLLER" and "AXIS" on "BRONTAL", opened through the
// virtual command set manager as the device user interface opens them: the catalog each handle lists, and
// commands built from that catalog run over serial V2 on a pseudo-terminal against the controller of the
// family (the Brontal one with three axes).
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/OwnerKey.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/protocols/stacks/ProtocolStackManager.h"
#include "comm/virtual/VirtualCommandSet_Manager.h"
#include "comm/virtual_gateways/VirtualDeviceGateways.h"
#include "common/XXMLFile.h"
#include "testing/brontal_controller/BrontalController.h"
#include "testing/gateway_harness/KindOnTerminal.h"
#include "testing/gateway_harness/SerialV2Terminal.h"
#include "testing/lirak3_controller/Lirak3Controller.h"
#include "testing/support/text/WideText.h"

using namespace korvel::comm;
using namespace korvel::testing;

namespace {

struct KindOnDevice {
  const char16_t* kind;
  const char16_t* device;
};

std::string NameOf(const KindOnDevice& param) {
  std::string name = Narrow(param.kind) + "_on_" + Narrow(param.device);
  for (char& c : name)
    if (c == ' ') c = '_';
  return name;
}

bool OnBrontal(const KindOnDevice& param) { return Narrow(param.device) == "BRONTAL"; }

CErrorInfo ErrorOf(const CCommandRoot& command) {
  CErrorInfo error;
  command.GetErrorInfo(&error);
  return error;
}

Bytes Number(std::uint32_t value, std::size_t width) {
  Bytes bytes(width);
  for (std::size_t i = 0; i < width; ++i) bytes[i] = static_cast<BYTE>(value >> (8 * i));
  return bytes;
}

// An object write as the controller saw it.
struct Write {
  std::uint16_t index = 0;
  std::uint8_t subIndex = 0;
  std::uint32_t value = 0;
  bool operator==(const Write&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Write& write) {
  return out << std::hex << "W " << write.index << "/" << unsigned{write.subIndex} << " =" << write.value << std::dec;
}

constexpr std::uint32_t kSave = 0x65766173;  // "save", the store signature of both families

class KindEndToEnd : public korvel::testing::KindOnTerminal<::testing::TestWithParam<KindOnDevice>> {
 protected:
  void SetUp() override {
    InstallDeviceGateways();
    InstallVirtualDeviceGateways();
    if (OnBrontal(GetParam())) {
      brontal_ = std::make_unique<BrontalController>(3);
    } else {
      lirak3_ = std::make_unique<Lirak3Controller>();
    }
    ASSERT_NO_FATAL_FAILURE(OpenKind(GetParam().kind, GetParam().device, [this](const V2Message& request) {
      std::lock_guard<std::mutex> guard(lock_);
      return brontal_ ? brontal_->Answer(request) : lirak3_->Answer(request);
    }));
  }

  void Set(std::uint16_t index, std::uint8_t subIndex, Bytes value) {
    std::lock_guard<std::mutex> guard(lock_);
    if (brontal_) {
      brontal_->Set(index, subIndex, std::move(value));
    } else {
      lirak3_->Set(index, subIndex, std::move(value));
    }
  }
  std::vector<Write> TakeWrites() {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<Write> writes;
    const auto collect = [&writes](const auto& accesses) {
      for (const auto& access : accesses)
        if (access.write) writes.push_back({access.index, access.subIndex, access.value});
    };
    if (brontal_) {
      collect(brontal_->Accesses());
      brontal_->ClearAccesses();
    } else {
      collect(lirak3_->Accesses());
      lirak3_->ClearAccesses();
    }
    return writes;
  }

  // One command built from the catalog: its parameters, whether the kind serves it on this device, the
  // returns it gives and the object writes the controller sees.
  struct Step {
    std::string command;
    std::function<void(CCommandRoot&)> parameters;
    bool served = true;
    std::vector<std::uint64_t> returns;
    std::vector<Write> writes;
  };
  void RunSteps(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      SCOPED_TRACE(step.command);
      auto command = FromCatalog(step.command);
      if (step.parameters) step.parameters(*command);
      TakeWrites();
      const std::size_t before = peer_.Requests().size();
      if (!step.served) {
        // A command the kind leaves out on this device is refused before anything goes out, its status
        // untouched.
        EXPECT_FALSE(Run(*command));
        EXPECT_EQ(command->GetStatus(), 0);
        EXPECT_EQ(peer_.Requests().size(), before);
        continue;
      }
      ASSERT_TRUE(Run(*command)) << std::hex << ErrorOf(*command).GetErrorCode();
      EXPECT_EQ(command->GetStatus(), 1);
      std::vector<std::uint64_t> returns;
      for (std::uint32_t i = 0; i < step.returns.size(); ++i)
        returns.push_back(FromBytes<std::uint64_t>(GetReturnBytes(*command, i)));
      EXPECT_EQ(returns, step.returns);
      EXPECT_EQ(TakeWrites(), step.writes);
    }
  }

  std::mutex lock_;
  std::unique_ptr<Lirak3Controller> lirak3_;
  std::unique_ptr<BrontalController> brontal_;
};

TEST_P(KindEndToEnd, TheHandleListsItsKindsCatalog) {
  CXXMLFile::CElement* group = Find(catalog_.GetRoot(), "CommandGroup");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(Narrow(group->m_Attributes[u"Name"]), "Standard");
  std::ostringstream listing;
  for (CXXMLFile::CElement* set : Elements(group)) ListSet(set, listing);
  const std::string expected =
      korvel::testing::ExpectedListing(std::string(CATALOG_DATA) + "/drive_kinds.txt", Narrow(GetParam().kind));
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(listing.str(), expected);
}

TEST_P(KindEndToEnd, CommandsFromTheCatalogReachTheController) {
  const KindOnDevice& param = GetParam();
  const bool brontal = OnBrontal(param);
  const std::string kind = Narrow(param.kind);
  constexpr WORD kObject = 0x2030;
  Set(kObject, 0, Bytes(2));
  // Axis 1 (the axis a handle starts on) operation enabled.
  Set(0x6041, 0, Number(0x0027, 2));

  std::vector<Step> steps;
  // Identification: on Brontal the halves of the product code and the revision number, on Lirak3 the
  // version object in the order hardware, software, application number, application version.
  if (brontal) {
    Set(0x1018, 2, Number(0x60000001, 4));
    Set(0x1018, 3, Number(0x00010002, 4));
    steps.push_back({"GetVersion", nullptr, true, {0x6000, 0x0001, 0x0001, 0x0002}, {}});
  } else {
    for (BYTE sub = 1; sub <= 4; ++sub) Set(0x2003, sub, Number(0x0101u * sub, 2));
    steps.push_back({"GetVersion", nullptr, kind != "AXIS", {0x0202, 0x0101, 0x0303, 0x0404}, {}});
  }
  steps.push_back({"SetObject",
                   [](CCommandRoot& command) {
                     SetBytes(command, 0, BytesOf(WORD{kObject}));
                     SetBytes(command, 1, BytesOf(BYTE{0}));
                     const Bytes data{0x34, 0x12};
                     command.SetParameterData(2, data.data(), static_cast<std::uint32_t>(data.size()));
                     SetBytes(command, 3, BytesOf(DWORD{2}));
                   },
                   true,
                   {2},
                   {{kObject, 0, 0x1234}}});
  steps.push_back({"GetObject",
                   [](CCommandRoot& command) {
                     SetBytes(command, 0, BytesOf(WORD{kObject}));
                     SetBytes(command, 1, BytesOf(BYTE{0}));
                     SetBytes(command, 2, BytesOf(DWORD{2}));
                   },
                   true,
                   {0x1234, 2},
                   {}});
  // The state a kind can be asked about: the device's error count for the CONTROLLER, the axis's
  // enable state for the others.
  if (kind == "CONTROLLER") {
    if (brontal) {
      // Two of the four unacknowledged messages come from the device itself.
      std::lock_guard<std::mutex> guard(lock_);
      brontal_->SetDiagnosisHistory(10, 9, 0, {{0xE000, 0x1001}, {0xE001, 0x2002}, {0xE000, 0x3003}, {0xE002, 0x4004}});
    } else {
      Set(0x2F03, 0, {2});
    }
    steps.push_back({"GetNbOfDeviceErrors", nullptr, true, {2}, {}});
  } else {
    steps.push_back({"GetEnableState", nullptr, true, {1}, {}});
  }
  // The store: Lirak3 signs 0x2F10/1; Brontal signs 0x2110 at sub-index 1 for DRIVE 4, 2 for the
  // CONTROLLER and 5 + axis for an AXIS.
  BYTE storeSub = 1;
  if (brontal && kind == "CONTROLLER") storeSub = 2;
  if (brontal && kind == "AXIS") storeSub = 6;
  const Write store{static_cast<std::uint16_t>(brontal ? 0x2110 : 0x2F10), storeSub, kSave};
  steps.push_back({"Store", nullptr, true, {}, {store}});
  RunSteps(steps);
}

INSTANTIATE_TEST_SUITE_P(Kinds, KindEndToEnd,
                         ::testing::Values(KindOnDevice{u"CONTROLLER", u"LIRAK3"}, KindOnDevice{u"AXIS", u"LIRAK3"},
                                           KindOnDevice{u"DRIVE 4", u"BRONTAL"},
                                           KindOnDevice{u"CONTROLLER", u"BRONTAL"}, KindOnDevice{u"AXIS", u"BRONTAL"}),
                         [](const auto& info) { return NameOf(info.param); });

// The kinds that work on one axis of a Brontal controller, with the handle's "AxisId" setting.
class AxisEndToEnd : public KindEndToEnd {};

TEST_P(AxisEndToEnd, TheAxisSettingPicksTheAxisObjects) {
  const std::string kind = Narrow(GetParam().kind);
  for (WORD axis = 1; axis <= 3; ++axis) {
    Set(BrontalController::AxisObject(0x6064, axis), 0, Number(0x1110u * axis, 4));
    Set(BrontalController::AxisObject(0x6041, axis), 0, Number(axis == 2 ? 0x0027 : 0x0040, 2));
  }
  const Step onAxis1[] = {{"GetPositionIs", nullptr, true, {0x1110}, {}}, {"GetEnableState", nullptr, true, {0}, {}}};
  RunSteps({std::begin(onAxis1), std::end(onAxis1)});

  const BYTE two = 2;
  CErrorInfo error;
  ASSERT_TRUE(manager_.SetParameterData(4, handle_, u"AxisId", &two, 1, &error)) << std::hex << error.GetErrorCode();
  // DRIVE 4 stores the whole device; an AXIS stores its own axis only.
  const Write store{0x2110, static_cast<std::uint8_t>(kind == "AXIS" ? 7 : 1), kSave};
  const Step onAxis2[] = {{"GetPositionIs", nullptr, true, {0x2220}, {}},
                          {"GetEnableState", nullptr, true, {1}, {}},
                          {"Store", nullptr, true, {}, {store}}};
  RunSteps({std::begin(onAxis2), std::end(onAxis2)});
}

INSTANTIATE_TEST_SUITE_P(Kinds, AxisEndToEnd,
                         ::testing::Values(KindOnDevice{u"DRIVE 4", u"BRONTAL"}, KindOnDevice{u"AXIS", u"BRONTAL"}),
                         [](const auto& info) { return NameOf(info.param); });

}  // namespace
