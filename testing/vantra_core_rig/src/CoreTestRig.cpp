/*
 * Brings a device DTM from a new data set to a bound state on one of two parents, and takes it
 * down again in the reverse order. Start writes the simulation file, starts the parent, then
 * initializes, configures and binds the DTM. With Saldrow as parent, a CountingChannel sits
 * between the DTM and Saldrow's channel so that ParentCommands can count there too. Whether
 * saldrow_ is set tells the later steps which parent is in use. The helpers report failures
 * through gtest assertions, so their callers check HasFatalFailure before going on.
 */
#include "testing/vantra_core_rig/CoreTestRig.h"

#include <atomic>
#include <cstdlib>

#include "fdt/documents/DtmInformation.h"
#include "fdt/documents/FdtXml.h"
#include "platform/com/atl.h"

namespace vantra_core_tests {

namespace {

class ComEnvironment : public ::testing::Environment {
 public:
  // Expects S_OK exactly, so it also fails if COM was already initialized on this thread, which
  // would give S_FALSE.
  void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); }
  void TearDown() override { CoUninitialize(); }
};
// Registered during static initialization, before the tests run; gtest takes ownership of the
// object.
[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

}  // namespace

// Saldrow's channel as the device DTM takes it, counting the commands that pass: every call of its private
// communication interface goes on to Saldrow's channel; other interfaces are Saldrow's channel's own.
class CountingChannel final : public IPrivateCommunication {
 public:
  // Takes references of its own on the channel. `commands` is not owned and has to outlive this
  // object. If the second query fails, m_pCommunication stays null and the forwarding calls must
  // not be used, so callers check Ready first.
  CountingChannel(IUnknown* channel, std::atomic<int>* commands) : m_pCommands(commands) {
    channel->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&m_pChannel));
    channel->QueryInterface(IID_IPrivateCommunication, reinterpret_cast<void**>(&m_pCommunication));
  }
  bool Ready() const { return m_pCommunication != nullptr; }

  STDMETHOD(QueryInterface)(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPrivateCommunication)) {
      *object = static_cast<IPrivateCommunication*>(this);
      AddRef();
      return S_OK;
    }
    // A pointer obtained this way belongs to Saldrow's channel: its reference count is that
    // channel's, and calls through it are not counted.
    return m_pChannel->QueryInterface(iid, object);
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++m_nReferences; }
  STDMETHOD_(ULONG, Release)() override {
    const ULONG left = --m_nReferences;
    if (left == 0) delete this;
    return left;
  }

  STDMETHOD(PS_ExecuteCommand)(BSTR* command, LONG handle, LONG transaction) override {
    // Counted before the call, so commands that fail are included.
    ++*m_pCommands;
    return m_pCommunication->PS_ExecuteCommand(command, handle, transaction);
  }
// Defines a method that only passes its arguments on. `parameters` and `arguments` are given with
// their parentheses, so commas inside them do not split the macro's own arguments.
#define KORVEL_FORWARD(name, parameters, arguments) \
  STDMETHOD(name) parameters override { return m_pCommunication->name arguments; }
  KORVEL_FORWARD(PS_GetProtocolStack, (BSTR stack, ULONG* error, LONG* handle), (stack, error, handle))
  KORVEL_FORWARD(PS_OpenProtocolStack, (BSTR stack, BSTR name, BSTR port, ULONG* error, LONG* handle),
                 (stack, name, port, error, handle))
  KORVEL_FORWARD(PS_CloseProtocolStack, (LONG handle, ULONG* error), (handle, error))
  KORVEL_FORWARD(PS_CloseAllProtocolStacks, (ULONG * error), (error))
  KORVEL_FORWARD(PS_GetKeyHandle, (BSTR stack, BSTR name, BSTR port, ULONG* error, LONG* handle),
                 (stack, name, port, error, handle))
  KORVEL_FORWARD(PS_GetDefaultProtocolStackSettings,
                 (BSTR stack, BSTR name, BSTR port, ULONG* baudrate, ULONG* timeout, ULONG* error),
                 (stack, name, port, baudrate, timeout, error))
  KORVEL_FORWARD(PS_IsProtocolStackNameSupported, (BSTR stack, ULONG* error), (stack, error))
  KORVEL_FORWARD(PS_GetErrorInfo, (ULONG code, BSTR* text), (code, text))
  KORVEL_FORWARD(PS_GetDriverInfo, (BSTR * name, BSTR* version), (name, version))
  KORVEL_FORWARD(PS_GetProtocolStackNameSelection, (LONG start, BSTR* name, LONG* end, ULONG* error),
                 (start, name, end, error))
  KORVEL_FORWARD(PS_GetInterfaceNameSelection, (BSTR stack, LONG start, BSTR* name, LONG* end, ULONG* error),
                 (stack, start, name, end, error))
  KORVEL_FORWARD(PS_GetPortNameSelection, (BSTR stack, BSTR name, LONG start, BSTR* port, LONG* end, ULONG* error),
                 (stack, name, start, port, end, error))
  KORVEL_FORWARD(PS_GetBaudrateSelection,
                 (BSTR stack, BSTR name, BSTR port, LONG start, ULONG* baudrate, LONG* end, ULONG* error),
                 (stack, name, port, start, baudrate, end, error))
  KORVEL_FORWARD(PS_GetProtocolStackModeSelection, (BSTR stack, LONG start, BSTR* mode, LONG* end, ULONG* error),
                 (stack, start, mode, end, error))
  KORVEL_FORWARD(PS_GetProtocolStackSettings, (LONG handle, ULONG* baudrate, ULONG* timeout, ULONG* error),
                 (handle, baudrate, timeout, error))
  KORVEL_FORWARD(PS_SetProtocolStackSettings,
                 (LONG handle, ULONG baudrate, ULONG timeout, LONG changeOnly, ULONG* error),
                 (handle, baudrate, timeout, changeOnly, error))
  KORVEL_FORWARD(PS_GetProtocolStackMode, (LONG handle, USHORT* mode, ULONG* error), (handle, mode, error))
  KORVEL_FORWARD(PS_SetProtocolStackMode, (LONG handle, USHORT mode, ULONG* error), (handle, mode, error))
  KORVEL_FORWARD(PS_GetProtocolStackName, (LONG handle, BSTR* name, ULONG* error), (handle, name, error))
  KORVEL_FORWARD(PS_GetInterfaceName, (LONG handle, BSTR* name, ULONG* error), (handle, name, error))
  KORVEL_FORWARD(PS_GetPortName, (LONG handle, BSTR* name, ULONG* error), (handle, name, error))
  KORVEL_FORWARD(PS_GetCommands, (LONG handle, LONG layer, BSTR* text), (handle, layer, text))
  KORVEL_FORWARD(PS_AbortCommands, (LONG handle, VARIANT_BOOL active), (handle, active))
#undef KORVEL_FORWARD

 private:
  // Private, so the object can end only through Release.
  ~CountingChannel() = default;

  korvel::com::CComPtr<IUnknown> m_pChannel;
  korvel::com::CComPtr<IPrivateCommunication> m_pCommunication;
  std::atomic<int>* m_pCommands;
  std::atomic<ULONG> m_nReferences{1};
};

// These become part of gtest test names, which allow no spaces; PrintTo gives the readable form
// for messages.
std::string ParentName(const ::testing::TestParamInfo<Parent>& parent) {
  return parent.param == Parent::kSaldrow ? "UnderSaldrow" : "UnderTheParentChannel";
}

void PrintTo(Parent parent, std::ostream* out) { *out << (parent == Parent::kSaldrow ? "Saldrow" : "parent channel"); }

// Turns each char into one UTF-16 unit without decoding, so it is right for ASCII text only.
std::u16string U16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// With `bind` false it stops after Config, and the DTM has no parent channel yet. Each ASSERT
// leaves only the function it stands in, so a test should check HasFatalFailure after calling
// this.
void CoreRig::Start(const std::string& objects, bool bind, const std::string& program, const std::string& file,
                    Parent parent) {
  // Written before either parent starts its controller, which works from this file.
  temp_.Write("simulation/" + file, objects);
  if (parent == Parent::kSaldrow) {
    // Set before Saldrow goes online, since that starts its simulator; TearDown removes the
    // variable again.
    ASSERT_EQ(::setenv("KORVEL_SIMULATION_DIR", temp_.File("simulation").c_str(), 1), 0);
    StartSaldrow();
    if (::testing::Test::HasFatalFailure()) return;
    SaldrowOnline();
    if (::testing::Test::HasFatalFailure()) return;
  } else {
    channel_ = korvel::testing::CParentChannel::Create();
    ASSERT_NE(channel_, nullptr);
    ASSERT_TRUE(
        channel_->OpenSimulator(temp_.Path() + "/simulation/", program.empty() ? OBJECT_TABLE_PROGRAM : program));
  }
  impl_ = std::make_unique<CDtmVantraImpl>();
  ASSERT_TRUE(impl_->InitNewDataSet());
  ASSERT_TRUE(impl_->Environment(u"Dtm1", project_.GetContainer()));
  CDtmDeviceType deviceType;
  korvel::dtm_vantra::FillDeviceType(deviceType);
  BSTR init = nullptr;
  ASSERT_TRUE(deviceType.GetInitXml(&init));
  const bool created = impl_->InitNew(init);
  // Freed before the assertion, which would otherwise return and leak the string.
  SysFreeString(init);
  ASSERT_TRUE(created);
  ASSERT_EQ(impl_->GetState(), CDtmImpl::kConfigured);
  ASSERT_TRUE(impl_->Config(nullptr));
  if (!bind) return;
  if (saldrow_) {
    BindToSaldrow();
    if (::testing::Test::HasFatalFailure()) return;
  } else {
    ASSERT_TRUE(impl_->SetCommunication(static_cast<IPrivateCommunication*>(channel_)));
  }
  ASSERT_EQ(impl_->GetState(), CDtmImpl::kCommunicationSet);
}

// Needs a DTM that is already bound. The simulation file is not written again. With the parent
// channel, `program` goes through as given: unlike in Start, an empty name does not select the
// default program.
void CoreRig::Restart(const std::string& program) {
  ASSERT_TRUE(impl_->ReleaseCommunication());
  if (saldrow_) {
    SaldrowOffline();
    SaldrowOnline();
    if (::testing::Test::HasFatalFailure()) return;
    BindToSaldrow();
    return;
  }
  // The old simulator is closed before the new one opens, and after the DTM has let the channel
  // go.
  channel_->CloseAll();
  ASSERT_TRUE(channel_->OpenSimulator(temp_.Path() + "/simulation/", program));
  ASSERT_TRUE(impl_->SetCommunication(static_cast<IPrivateCommunication*>(channel_)));
}

// Under Saldrow the total runs on across Restart, because each new CountingChannel adds to the
// same counter.
int CoreRig::ParentCommands() const { return channel_ != nullptr ? channel_->ExecuteCount() : saldrowCommands_.load(); }

void CoreRig::BindToSaldrow() {
  korvel::com::CComPtr<IFdtCommunication> communication = SaldrowChannel();
  ASSERT_TRUE(communication);
  // Gives up only the rig's reference to the earlier wrapper; another holder keeps it alive until
  // it releases it too.
  if (counting_ != nullptr) counting_->Release();
  // Starts with one reference, the rig's, which the next bind or TearDown releases.
  counting_ = new CountingChannel(communication, &saldrowCommands_);
  ASSERT_TRUE(counting_->Ready());
  ASSERT_TRUE(impl_->SetCommunication(static_cast<IPrivateCommunication*>(counting_)));
}

// The order matters: the instance joins the project, gets its empty storage and its environment,
// and only then is initialized with a device type and configured. The device type comes from
// Saldrow's own information document.
void CoreRig::StartSaldrow() {
  ASSERT_EQ(CoCreateInstance(CLSID_SaldrowDtm, nullptr, CLSCTX_INPROC_SERVER, KORVEL_IID_OF(IDtm),
                             reinterpret_cast<void**>(&saldrow_)),
            S_OK);
  project_.AddNode(u"Saldrow1", u"", u"", saldrow_);
  VARIANT_BOOL ok = VARIANT_FALSE;
  korvel::com::CComPtr<IPersistStreamInit> persist;
  ASSERT_EQ(saldrow_->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)), S_OK);
  ASSERT_EQ(persist->InitNew(), S_OK);
  BSTR tag = SysAllocString(u"Saldrow1");
  const HRESULT environment = saldrow_->Environment(tag, project_.GetContainer(), &ok);
  SysFreeString(tag);
  ASSERT_EQ(environment, S_OK);
  // These calls report in two ways, an HRESULT and a flag, and S_OK alone does not mean success;
  // both are checked.
  ASSERT_EQ(ok, VARIANT_TRUE);
  korvel::com::CComPtr<IDtmInformation> source;
  ASSERT_EQ(saldrow_->QueryInterface(KORVEL_IID_OF(IDtmInformation), reinterpret_cast<void**>(&source)), S_OK);
  BSTR information = nullptr;
  ASSERT_EQ(source->GetInformation(&information), S_OK);
  CDtmInformation document;
  const bool parsed = ParseXmlFromText(information, &document);
  SysFreeString(information);
  ASSERT_TRUE(parsed);
  // InitNew below uses the front entry, so the list has to hold exactly one device type for the
  // choice to be clear.
  ASSERT_EQ(document.GetDeviceTypes().size(), 1u);
  BSTR init = nullptr;
  ASSERT_TRUE(document.GetDeviceTypes().front()->GetInitXml(&init));
  const HRESULT created = saldrow_->InitNew(init, &ok);
  SysFreeString(init);
  ASSERT_EQ(created, S_OK);
  ASSERT_EQ(ok, VARIANT_TRUE);
  ASSERT_EQ(saldrow_->Config(nullptr, &ok), S_OK);
}

void CoreRig::SaldrowOnline() {
  VARIANT_BOOL ok = VARIANT_FALSE;
  // Null because Saldrow has no parent channel of its own here.
  ASSERT_EQ(saldrow_->SetCommunication(nullptr, &ok), S_OK);
  ASSERT_EQ(ok, VARIANT_TRUE);
}

// Uses EXPECT so that a failing step does not keep the later ones from running, which matters
// during TearDown.
void CoreRig::SaldrowOffline() {
  VARIANT_BOOL ok = VARIANT_FALSE;
  BSTR none = SysAllocString(u"");
  EXPECT_EQ(saldrow_->PrepareToReleaseCommunication(none, &ok), S_OK);
  SysFreeString(none);
  EXPECT_EQ(saldrow_->ReleaseCommunication(&ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
}

// Returns a null pointer when any step fails; BindToSaldrow asserts on it.
korvel::com::CComPtr<IFdtCommunication> CoreRig::SaldrowChannel() {
  korvel::com::CComPtr<IDtmChannel> channels;
  korvel::com::CComPtr<IFdtChannelCollection> collection;
  korvel::com::CComPtr<IFdtChannel> channel;
  korvel::com::CComPtr<IFdtCommunication> communication;
  VARIANT first;
  VariantInit(&first);
  first.vt = VT_I4;
  // The collection is asked for item 1, its first channel.
  first.lVal = 1;
  // Each call uses the pointer the one before it filled, so the chain has to stop at the first
  // failure.
  if (saldrow_->QueryInterface(KORVEL_IID_OF(IDtmChannel), reinterpret_cast<void**>(&channels)) == S_OK &&
      channels->GetChannels(&collection) == S_OK && collection->Item(&first, &channel) == S_OK) {
    channel->QueryInterface(KORVEL_IID_OF(IFdtCommunication), reinterpret_cast<void**>(&communication));
  }
  return communication;
}

// Also runs after a Start that failed halfway, so impl_, counting_ and channel_ may still be null.
void CoreRig::TearDown() {
  if (saldrow_) {
    // The DTM lets its channel go before Saldrow goes offline (its simulator ends) and is released.
    if (impl_ && impl_->GetState() == CDtmImpl::kCommunicationSet) {
      EXPECT_TRUE(impl_->ReleaseCommunication());
    }
    // Destroyed before the wrapper's last rig reference goes, so the DTM never outlives the
    // channel it was bound to.
    impl_.reset();
    if (counting_ != nullptr) counting_->Release();
    counting_ = nullptr;
    SaldrowOffline();
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(saldrow_->PrepareToRelease(&ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    // Clears the project's entry, made under the same name in StartSaldrow, before the rig drops
    // its own pointer.
    project_.SetDtm(u"Saldrow1", nullptr);
    saldrow_.Release();
    ::unsetenv("KORVEL_SIMULATION_DIR");
    return;
  }
  // The DTM goes first because it may still be bound to channel_, a raw pointer whose reference
  // the rig releases by hand below.
  impl_.reset();
  if (channel_ != nullptr) {
    channel_->CloseAll();
    static_cast<IPrivateCommunication*>(channel_)->Release();
  }
}

}  // namespace vantra_core_tests
