#pragma once
// The device DTM's core as the frame drives it (shared by the tests of the core and of the device views), bound to a
// parent channel over the real protocol stack manager whose IPC port starts a controller of a few objects
// (object_table_program) from the test's own simulation file; or bound to the named-pipe communication DTM Saldrow,
// created by class in the fake project as the frame creates it, which starts the simulator program on the test's
// simulation file.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "dtm/vantra/core/DeviceServices.h"
#include "dtm/vantra/core/DtmVantraImpl.h"
#include "platform/process/per_process.h"
#include "testing/fake_frame/FakeProject.h"
#include "testing/parent_channel/ParentChannel.h"
#include "testing/support/TempFolder.h"

namespace vantra_core_tests {

class CountingChannel;

// The DTM's parent: the test's parent channel, or Saldrow's channel (the test registers the module; Saldrow
// starts the simulator program, whatever program the test names).
enum class Parent { kChannel, kSaldrow };
std::string ParentName(const ::testing::TestParamInfo<Parent>& parent);
void PrintTo(Parent parent, std::ostream* out);

// A DTM in state 5 (device type given) or 7 (bound to the parent channel), the controller holding the
// objects of `objects` ("index/sub=size:value" lines).
class CoreRig : public ::testing::Test {
 protected:
  void SetUp() override {}
  void TearDown() override;

  // Starts the controller and brings the DTM to state 7; false (with a test failure) when a step fails. The
  // controller is `program` serving the simulation file `file` written with `objects` (empty: the program of
  // a few scripted objects, object_table_program).
  void Start(const std::string& objects, bool bind = true, const std::string& program = std::string(),
             const std::string& file = "controller.sim", Parent parent = Parent::kChannel);
  // The controller restarted on its simulation file: the DTM lets its parent go, the parent's simulator ends
  // and starts again, and the DTM binds again.
  void Restart(const std::string& program);
  // The commands the parent has run (under Saldrow: those that passed from the DTM to Saldrow's channel).
  int ParentCommands() const;
  CDtmVantraDeviceTypeImpl& Device() { return *impl_->GetVantraDeviceType(); }
  CDtmVantraImpl& Impl() { return *impl_; }
  korvel::testing::CParentChannel& Channel() { return *channel_; }
  std::vector<std::u16string> log_;
  fdt_test::CFakeProject project_;
  korvel::testing::TempFolder temp_;
  korvel::testing::CParentChannel* channel_ = nullptr;
  std::unique_ptr<CDtmVantraImpl> impl_;

 private:
  // Saldrow's FDT calls of a new instance up to Config, then online (its simulator starts).
  void StartSaldrow();
  void SaldrowOnline();
  void SaldrowOffline();
  // Saldrow's first channel, as the frame hands it to a child.
  korvel::com::CComPtr<IFdtCommunication> SaldrowChannel();
  // The DTM bound to Saldrow's first channel through a counting channel.
  void BindToSaldrow();

  korvel::com::CComPtr<IDtm> saldrow_;
  CountingChannel* counting_ = nullptr;
  std::atomic<int> saldrowCommands_{0};
};

// A test program whose device types take their objects from `factory`, as the module's do; installed for the
// program's run (::testing::AddGlobalTestEnvironment).
class ServicesEnvironment : public ::testing::Environment {
 public:
  explicit ServicesEnvironment(CDeviceServicesFactory& factory) : factory_(factory) {}
  void SetUp() override { previous_ = korvel::dtm_vantra::SetDeviceServicesFactory(&factory_); }
  void TearDown() override { korvel::dtm_vantra::SetDeviceServicesFactory(previous_); }

 private:
  CDeviceServicesFactory& factory_;
  CDeviceServicesFactory* previous_ = nullptr;
};

// The message boxes of the test: each answered with OK and recorded.
struct Boxes {
  static int Present(void* context, const korvel::process::MessageBoxData& box) {
    static_cast<Boxes*>(context)->texts.push_back(std::u16string(box.text != nullptr ? box.text : u""));
    return 1;
  }
  Boxes() { previous = korvel::process::SetMessagePresenter({&Boxes::Present, this}); }
  ~Boxes() { korvel::process::SetMessagePresenter(previous); }
  std::vector<std::u16string> texts;
  korvel::process::MessagePresenterSlot previous;
};

std::u16string U16(const std::string& text);

}  // namespace vantra_core_tests
