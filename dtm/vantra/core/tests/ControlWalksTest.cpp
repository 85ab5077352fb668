// The walks over the registered controls: the function ids they report, the control of a function, and the
// close requests to the frame, also when the frame unregisters controls while a walk goes on.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "dtm/vantra/core/ControlWalks.h"
#include "dtm/vantra/core/DeviceTypeIdent.h"
#include "dtm/vantra/core/DtmVantraImpl.h"
#include "platform/com/atl.h"
#include "testing/fake_frame/FakeProject.h"
#include "testing/vantra_core_rig/FakeControl.h"

using namespace korvel::dtm_vantra;
using vantra_core_tests::FakeControl;

namespace {

// The frame's container with its request to close a control; everything else is the fake project's.
class ClosingContainer final : public korvel::com::CComObjectRootEx<korvel::com::CComMultiThreadModel>,
                               public korvel::com::IDispatchImpl<IFdtContainer>,
                               public korvel::com::IDispatchImpl<IFdtActiveX> {
 public:
  // The frame is held as a plain pointer without a reference, so the project that supplies it has
  // to outlive this container.
  explicit ClosingContainer(IFdtContainer* frame) : frame_(frame) {}

  BEGIN_COM_MAP(ClosingContainer)
  COM_INTERFACE_ENTRY(IFdtContainer)
  COM_INTERFACE_ENTRY(IFdtActiveX)
  END_COM_MAP()

  STDMETHOD_(ULONG, AddRef)() override { return InternalAddRef(); }
  STDMETHOD_(ULONG, Release)() override {
    // The count is kept in a local because the object may no longer exist when it is returned.
    const ULONG left = InternalRelease();
    if (left == 0) delete this;
    return left;
  }
  STDMETHOD(QueryInterface)(REFIID iid, void** object) override {
    // Lets a test play a frame that can't close controls. It has to come before the map lookup,
    // since the map would find the interface.
    if (IsEqualIID(iid, IID_IFdtActiveX) && !offersActiveX) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    // Interfaces outside this class's own map are asked of the fake project's container, so the
    // DTM sees the full set of frame services.
    const HRESULT hr = InternalQueryInterface(this, _GetEntries(), iid, object);
    return SUCCEEDED(hr) ? hr : frame_->QueryInterface(iid, object);
  }
  STDMETHOD(DataSetRequest1)(BSTR tag, VARIANT_BOOL* result) override { return frame_->DataSetRequest1(tag, result); }
  STDMETHOD(DataSetRequest2)(BSTR tag, VARIANT_BOOL* result) override { return frame_->DataSetRequest2(tag, result); }
  STDMETHOD(DataSetRequest3)(BSTR tag, VARIANT_BOOL* result) override { return frame_->DataSetRequest3(tag, result); }
  STDMETHOD(GetSchemaFolder)(BSTR* folder) override { return frame_->GetSchemaFolder(folder); }

  STDMETHOD(OpenUserInterface)(BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(CloseUserInterface)(BSTR invokeId, VARIANT_BOOL* result) override {
    // A null identifier is recorded as empty text, since a string can't be built from a null
    // pointer.
    const std::u16string id = invokeId ? std::u16string(invokeId) : std::u16string();
    // Recorded before the answer is decided, so refused requests appear in the list too.
    closed.push_back(id);
    // Runs inside the close request, while the walk that made it is still going on. This is where
    // the tests unregister controls in the middle of a walk.
    if (onClose) onClose(id);
    *result = refuse == id ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
  }

  std::vector<std::u16string> closed;
  std::function<void(const std::u16string&)> onClose;
  std::u16string refuse;
  bool offersActiveX = true;

 private:
  IFdtContainer* frame_;
};

class ControlWalks : public ::testing::Test {
 protected:
  // Brings the DTM up in order: an empty data set, the frame's container, then the device type's
  // init XML. Controls can be registered only after this, as their functions come with the created
  // DTM.
  void SetUp() override {
    container_ = new ClosingContainer(project_.GetContainer());
    container_->AddRef();  // the test's own reference: the DTM lets go of its references before tear-down ends
    impl_ = std::make_unique<CDtmVantraImpl>();
    ASSERT_TRUE(impl_->InitNewDataSet());
    ASSERT_TRUE(impl_->Environment(u"Dtm1", container_));
    CDtmDeviceType deviceType;
    FillDeviceType(deviceType);
    BSTR init = nullptr;
    ASSERT_TRUE(deviceType.GetInitXml(&init));
    // The result is kept so that the string is freed before the assertion, which would otherwise
    // leave the method early and leak it.
    const bool created = impl_->InitNew(init);
    SysFreeString(init);
    ASSERT_TRUE(created);
  }
  void TearDown() override {
    // The DTM goes first and gives up its references to the controls and the container. Only then
    // does the test release its own.
    impl_.reset();
    for (FakeControl* control : controls_) control->Release();
    if (container_ != nullptr) container_->Release();
  }

  // A new control, registered with the DTM (the test keeps one reference).
  FakeControl* Register(LONG functionId, const std::u16string& identifier) {
    auto* control = new FakeControl(functionId, identifier);
    // Noted before the registration, so TearDown releases the control even if the DTM refuses it.
    controls_.push_back(control);
    EXPECT_TRUE(impl_->RegisterActiveXControl(control));
    return control;
  }
  // Removes the control from the DTM only. The entry in `controls_` and its reference remain, so
  // the pointers in the tests stay valid.
  void Unregister(FakeControl* control) { impl_->UnregisterActiveXControl(control, control->identifier); }

  fdt_test::CFakeProject project_;
  ClosingContainer* container_ = nullptr;
  std::unique_ptr<CDtmVantraImpl> impl_;
  std::vector<FakeControl*> controls_;
};

}  // namespace

TEST_F(ControlWalks, WithoutControlsEveryWalkHasNothingToDo) {
  EXPECT_TRUE(CloseAllNonValidControls(impl_.get(), {}));
  EXPECT_TRUE(CloseControlsOfFunction(impl_.get(), kFunctionControllerMonitor));
  // A made-up address that is only compared and never followed. It shows that a failed search
  // leaves the output as it was.
  IPrivateDtmActiveXControl* found = reinterpret_cast<IPrivateDtmActiveXControl*>(0x1);
  EXPECT_FALSE(FindControl(impl_.get(), kFunctionControllerMonitor, &found));
  EXPECT_EQ(found, reinterpret_cast<IPrivateDtmActiveXControl*>(0x1)) << "untouched";
  // Starts with an entry so that the check for an empty list proves the walk clears what it was
  // given.
  std::vector<LONG> ids{7};
  EXPECT_TRUE(GetControlFunctionIds(impl_.get(), ids));
  EXPECT_TRUE(ids.empty());
  EXPECT_FALSE(CloseAllNonValidControls(nullptr, {}));
  EXPECT_TRUE(container_->closed.empty());
}

TEST_F(ControlWalks, OnlyControlsOfTheDtmsFunctionsRegisterAndTheyAreFoundByFunction) {
  FakeControl* monitor = Register(kFunctionControllerMonitor, u"Monitor-1");
  FakeControl* dictionary = Register(kFunctionParameterDictionary, u"Dictionary-1");
  FakeControl* secondMonitor = Register(kFunctionControllerMonitor, u"Monitor-2");
  // Created without Register, because that helper expects success. The test therefore releases it
  // itself.
  auto* stranger = new FakeControl(999, u"Stranger");
  EXPECT_FALSE(impl_->RegisterActiveXControl(stranger)) << "no function 999";
  stranger->Release();

  std::vector<LONG> ids;
  EXPECT_TRUE(GetControlFunctionIds(impl_.get(), ids));
  // The ids follow the order of registration, and two controls of the same function give the id
  // twice.
  EXPECT_EQ(ids, (std::vector<LONG>{102, 101, 102}));
  IPrivateDtmActiveXControl* found = nullptr;
  ASSERT_TRUE(FindControl(impl_.get(), kFunctionControllerMonitor, &found));
  EXPECT_EQ(found, static_cast<IPrivateDtmActiveXControl*>(secondMonitor)) << "the later control decides";
  // One reference is the test's and one the DTM's. FindControl adds none, so the caller must not
  // release what it finds.
  const ULONG references = secondMonitor->references;
  EXPECT_EQ(references, 2u) << "found without a reference of its own";
  EXPECT_FALSE(FindControl(impl_.get(), kFunctionDataRecorder, &found));

  // A control that stops telling its function is passed over and makes the list incomplete.
  dictionary->informs = false;
  EXPECT_FALSE(GetControlFunctionIds(impl_.get(), ids));
  EXPECT_EQ(ids, (std::vector<LONG>{102, 102}));
  EXPECT_TRUE(FindControl(impl_.get(), kFunctionControllerMonitor, &found));
  (void)monitor;
}

TEST_F(ControlWalks, EveryControlOfAFunctionIsAskedToCloseAndTheWalkSurvivesUnregistration) {
  FakeControl* first = Register(kFunctionControllerMonitor, u"Monitor-1");
  FakeControl* dictionary = Register(kFunctionParameterDictionary, u"Dictionary-1");
  FakeControl* second = Register(kFunctionControllerMonitor, u"Monitor-2");
  FakeControl* third = Register(kFunctionControllerMonitor, u"Monitor-3");

  // The frame unregisters each control it closes at once, and the third one with the first.
  container_->onClose = [&](const std::u16string& id) {
    if (id == u"Monitor-1") {
      Unregister(first);
      Unregister(third);
    }
    if (id == u"Monitor-2") Unregister(second);
  };
  // The walk has to cope with its list shrinking under it. Closing Monitor-1 also removes
  // Monitor-3, so Monitor-2 is asked next and Monitor-3 is skipped without making the result
  // false.
  EXPECT_TRUE(CloseControlsOfFunction(impl_.get(), kFunctionControllerMonitor));
  EXPECT_EQ(container_->closed, (std::vector<std::u16string>{u"Monitor-1", u"Monitor-2"}))
      << "the third control was gone when its turn came";
  ASSERT_EQ(impl_->GetControls().size(), 1u);
  EXPECT_EQ(impl_->GetControls().front()->GetControl(), dictionary);

  // A refused request, a control without identifier text, and a frame without the close request.
  container_->onClose = nullptr;
  container_->closed.clear();
  FakeControl* refused = Register(kFunctionDataRecorder, u"Recorder-1");
  FakeControl* unnamed = Register(kFunctionDataRecorder, u"Recorder-2");
  unnamed->hasIdentifier = false;
  container_->refuse = u"Recorder-1";
  // Only the refusal of Recorder-1 makes this false. The control without identifier text gets no
  // request, and the next call shows that it doesn't count as a failure.
  EXPECT_FALSE(CloseControlsOfFunction(impl_.get(), kFunctionDataRecorder));
  EXPECT_EQ(container_->closed, std::vector<std::u16string>{u"Recorder-1"});
  container_->refuse.clear();
  EXPECT_TRUE(CloseControlsOfFunction(impl_.get(), kFunctionDataRecorder));
  container_->offersActiveX = false;
  // Without the close interface no request can be made, so a function with open controls can't be
  // closed and the walk fails.
  EXPECT_FALSE(CloseControlsOfFunction(impl_.get(), kFunctionDataRecorder));
  // The frame still lacks the close request, but with no matching control it isn't needed and the
  // walk succeeds.
  EXPECT_TRUE(CloseControlsOfFunction(impl_.get(), kFunctionDiagnostics)) << "no control of that function";
  (void)refused;
}

// Covers four situations in one walk: a control that passes the checks, one refused by a check,
// one whose function no longer exists and one that doesn't tell its function.
TEST_F(ControlWalks, ControlsWhoseFunctionIsGoneOrRefusedAreClosed) {
  FakeControl* monitor = Register(kFunctionControllerMonitor, u"Monitor-1");
  FakeControl* dictionary = Register(kFunctionParameterDictionary, u"Dictionary-1");
  FakeControl* recorder = Register(kFunctionDataRecorder, u"Recorder-1");
  FakeControl* silent = Register(kFunctionDataRecorder, u"Recorder-2");
  silent->informs = false;
  // The recorder's function is no longer one of the DTM's.
  recorder->functionId = 998;

  std::vector<LONG> firstAsked;
  std::vector<LONG> secondAsked;
  auto idOf = [](CDtmFunctionBaseImpl* function) {
    LONG id = 0;
    function->GetFunctionId(&id);
    return id;
  };
  // The first check accepts everything and the second refuses the parameter dictionary, so a
  // control has to pass all checks to stay open. Both note what they were asked.
  const std::vector<FunctionCheck> checks = {[&](CDtmFunctionBaseImpl* function) {
                                               firstAsked.push_back(idOf(function));
                                               return true;
                                             },
                                             [&](CDtmFunctionBaseImpl* function) {
                                               secondAsked.push_back(idOf(function));
                                               return idOf(function) != kFunctionParameterDictionary;
                                             }};
  // Closing makes the frame unregister the control at once.
  container_->onClose = [&](const std::u16string& id) {
    // Goes over the test's own list, which unregistering doesn't change, so the loop isn't
    // disturbed by the removal.
    for (FakeControl* control : controls_) {
      if (control->identifier == id) Unregister(control);
    }
  };
  EXPECT_TRUE(CloseAllNonValidControls(impl_.get(), checks));
  // The control of the gone function is closed without asking the checks; the silent one is passed over.
  EXPECT_EQ(container_->closed, (std::vector<std::u16string>{u"Dictionary-1", u"Recorder-1"}));
  // Only the monitor (102) and the dictionary (101) are put to the checks. Neither the id 998 nor
  // the silent control leads to a function that could be asked about.
  EXPECT_EQ(firstAsked, (std::vector<LONG>{102, 101}));
  EXPECT_EQ(secondAsked, (std::vector<LONG>{102, 101}));
  // The monitor, which passed both checks, and the silent recorder remain.
  ASSERT_EQ(impl_->GetControls().size(), 2u);
  (void)monitor;
  (void)dictionary;
}
