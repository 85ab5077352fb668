/*
 * Builds a test DTM whose answers come from one shared Script and whose calls are written to that
 * script's log. Creating the DTM fills its information with one device type and makes it the DTM
 * that LastDtm() returns; CreateDeviceTypeImpl then makes the device type, whose constructor
 * builds the channels, private parameters and functions. The channel count, the default children
 * and the function's clock are read during that construction, so a test sets them before it. The
 * other answers are read at each call and can be changed in between. Overrides that log do so
 * before they look at the script, so a refused call is in the log too.
 */
#include "testing/core_test_dtm/CoreTestDtm.h"

#include "fdt/typelib/PrivateInterfaces.h"

namespace core_test {

namespace {

// Does not own the DTM. The constructor sets it and the destructor clears it.
CTestCoreDtm* g_lastDtm = nullptr;

// Digits and the minus sign are plain ASCII, so widening char by char keeps the text: 12 becomes
// u"12".
std::u16string Number(long long value) {
  const std::string narrow = std::to_string(value);
  return std::u16string(narrow.begin(), narrow.end());
}

// The caller owns the BSTR in the result and has to release it with VariantClear.
VARIANT TextVariant(const std::u16string& text) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return value;
}

// The function that ends as soon as it is invoked and reports its end from its own thread.
class CConfigurationFunction : public CDtmStandardFunctionImpl {
 public:
  CConfigurationFunction() {
    SetDefinition({.name = u"configuration", .applicationId = 4, .help = u""});
    SetFunctionId(kConfigurationFunction);
    // The clock is taken from the script here, once. Putting another clock into the script later
    // does not reach a function that already exists.
    CreateSynchronousHandling(*CoreScript().clock);
  }
  // The id is stored before FinishFunction, so it is in place when the end is reported. The result
  // is FinishFunction's own; no script flag decides it.
  bool InvokeFunction(const CStdStr<WCHAR>& invokeId) override {
    CoreScript().log.push_back(u"Function.InvokeFunction " + invokeId);
    SetInvokeId(invokeId);
    return FinishFunction();
  }
  bool StartApplication(const CStdStr<WCHAR>& invokeId, const CStdStr<WCHAR>& argument) override {
    CoreScript().log.push_back(u"Function.StartApplication " + invokeId + u" " + argument);
    SetInvokeId(invokeId);
    return true;
  }
  // Drops the invoke id, so the function no longer carries that of the closed application. The
  // flag is logged as a number, true giving "Function.ExitApplication 1".
  bool ExitApplication(bool flag) override {
    CoreScript().log.push_back(u"Function.ExitApplication " + Number(flag ? 1 : 0));
    SetInvokeId(CStdStr<WCHAR>());
    return true;
  }
};

// A user-interface function: its control's class.
class CMonitorFunction : public CDtmStandardFunctionImpl {
 public:
  CMonitorFunction() {
    SetDefinition({.name = u"monitor", .applicationId = 8, .help = u"Watch"});
    SetFunctionId(kMonitorFunction);
  }
  bool GetActiveXGuid(CStdStr<WCHAR>* guid) const override {
    if (guid == nullptr) return false;
    *guid = kMonitorControl;
    return true;
  }
};

// Used for the DTM information, the channels' default children and the init text, so all three
// describe the same device type. A change here changes them together.
void FillDeviceType(CDtmDeviceType& deviceType) {
  SBusCategoryData serial;
  serial.busCategory = kBusCategorySerialV2;
  serial.busCategoryName = kBusCategoryNameSerialV2;
  deviceType.Fill({.vendor = u"Korvel", .name = u"Test Core", .version = u"1.0", .descriptor = u"Core test device"},
                  {serial}, 106);
}

}  // namespace

// The static is made at the first call, so the script is ready whichever code asks first.
Script& CoreScript() {
  static Script script;
  return script;
}

// Assigns over the same object, so references from CoreScript() stay valid. The log is emptied and
// the clock is the real one again. A device type that already exists keeps the channels it was
// built with.
void ResetScript() { CoreScript() = Script(); }

CTestCoreDtm* LastDtm() { return g_lastDtm; }

// --- channel ----------------------------------------------------------------------------------------------

CTestCoreChannel::CTestCoreChannel(int index) : m_sName(u"Channel" + Number(index)) {
  // The index appears in every name: index 2 gives the log prefix "Channel2", the id "2" and the
  // name "CH2". The log prefix is separate from the channel's own name.
  auto* category = new CBusCategory();
  category->SetBusCategory(kBusCategorySerialV2);
  category->SetBusCategoryName(kBusCategoryNameSerialV2);
  AddProtocol(new CFdtChannelProtocolImpl(category, new CFdtChannelParametersImpl()), false);
  SetChannelData(Number(index), u"CH" + Number(index), u"Test channel", u"1.0.0.0", 1, 0);
  VARIANT name = TextVariant(u"CH" + Number(index));
  GetPrivateParameters()->Add(u"Name", name, true);
  VariantClear(&name);
}

CTestCoreChannel::~CTestCoreChannel() = default;

// The prefix tells channels apart in the common log, as in "Channel0.Connect" and
// "Channel1.Connect".
void CTestCoreChannel::Log(const std::u16string& operation) { CoreScript().log.push_back(m_sName + u"." + operation); }

bool CTestCoreChannel::CreateCommunication() {
  Log(u"CreateCommunication");
  return CoreScript().createCommunication;
}

bool CTestCoreChannel::ReleaseCommunication() {
  Log(u"ReleaseCommunication");
  return true;
}

// The communication is only tested for null, to log "Connect none"; it is not kept. The script
// alone decides the result, so a null communication can connect as well.
bool CTestCoreChannel::Connect(IUnknown* communication) {
  Log(communication ? u"Connect" : u"Connect none");
  if (!CoreScript().connect) return false;
  m_bConnected = true;
  return true;
}

// A refusal leaves m_bConnected as it was, so IsConnected() still says true after a failed
// disconnect.
bool CTestCoreChannel::Disconnect() {
  Log(u"Disconnect");
  if (!CoreScript().disconnect) return false;
  m_bConnected = false;
  return true;
}

// The base class starts its refresh only when the script allows it; a refusal returns before the
// base is touched.
bool CTestCoreChannel::StartRefresh() {
  Log(u"StartRefresh");
  return CoreScript().startRefresh && CFdtChannelImpl::StartRefresh();
}

// With a refusal the base is not called, so a running refresh goes on.
bool CTestCoreChannel::StopRefresh() {
  Log(u"StopRefresh");
  return CoreScript().stopRefresh && CFdtChannelImpl::StopRefresh();
}

// --- device type --------------------------------------------------------------------------------------------

CTestCoreDeviceType::CTestCoreDeviceType() : m_pOwnChannels(std::make_unique<CTestCoreChannels>()) {
  // m_pOwnChannels stays the owner and the base gets a bare pointer. The holder is set and linked
  // back to this device type before the loop adds channels.
  SetChannels(m_pOwnChannels.get());
  m_pOwnChannels->SetDeviceType(this);
  // A count of 0 makes no channel, and OpenCommunication then fails whatever its flag says.
  for (int index = 0; index < CoreScript().channels; ++index) {
    auto* channel = new CTestCoreChannel(index);
    if (CoreScript().defaultChildren) {
      // Each channel gets a device type object of its own, since release() hands over the
      // ownership.
      auto own = std::make_unique<CDtmDeviceType>();
      FillDeviceType(*own);
      channel->AddDeviceType(own.release());
    }
    AddChannel(channel);
  }
  VARIANT value = TextVariant(u"Test Core");
  GetPrivateParameters()->Add(u"Name", value, true);
  VariantClear(&value);
  value = TextVariant(u"");
  GetPrivateParameters()->Add(u"Identifier", value, false);
  VariantClear(&value);
  // VariantClear has just freed the text, so the type and value can be overwritten without a leak.
  // A VT_UI4 owns nothing and needs no clearing afterwards.
  value.vt = VT_UI4;
  value.ulVal = 100;
  GetPrivateParameters()->Add(u"Rate", value, true);
  AddFunction(new CConfigurationFunction());
  AddFunction(new CMonitorFunction());
}

// m_pFunctionsRoot is inherited, and C++ destroys a derived class's members before those of its
// base. Without the explicit reset the functions would therefore outlive m_pOwnChannels.
CTestCoreDeviceType::~CTestCoreDeviceType() {
  // The functions may still report from their threads: they end before the channels.
  m_pFunctionsRoot.reset();
  m_pOwnChannels.reset();
}

// Hands out the first channel's dispatch object. The out argument is written on success only, and
// nothing is released here, so the reference GetDispatch gave passes to the caller.
bool CTestCoreDeviceType::OpenCommunication(IUnknown** communication) {
  CoreScript().log.push_back(u"DeviceType.OpenCommunication");
  if (!CoreScript().openCommunication || communication == nullptr || GetChannels()->GetChannels().empty()) {
    return false;
  }
  IDispatch* object = nullptr;
  if (!GetChannels()->GetChannels().front()->GetDispatch(&object)) return false;
  *communication = object;
  return true;
}

// The new index is the present number of channels: with two there, the new one is index 2, "CH2".
// It is not added here but returned with this device type's system tag and container, so a caller
// that wants distinct ids adds it before asking for the next.
bool CTestCoreDeviceType::CreateChannel(CFdtChannelImpl** channel) {
  CoreScript().log.push_back(u"DeviceType.CreateChannel");
  if (!CoreScript().createChannels || channel == nullptr) return false;
  *channel = new CTestCoreChannel(static_cast<int>(GetChannels()->GetChannels().size()));
  (*channel)->SetSystemTag(GetSystemTag());
  (*channel)->SetContainer(GetContainer());
  return true;
}

// The function must not be null. Its id goes into the log, so the configuration function shows as
// "DeviceType.PrepareFunction 7".
bool CTestCoreDeviceType::PrepareFunction(CDtmFunctionBaseImpl* function, bool /*messages*/) {
  LONG id = 0;
  function->GetFunctionId(&id);
  CoreScript().log.push_back(u"DeviceType.PrepareFunction " + Number(id));
  return CoreScript().prepareFunction;
}

// The value is neither stored nor logged, only the name and the backup flag, for example
// "DeviceType.SetDeviceParameter Rate 1".
bool CTestCoreDeviceType::SetDeviceParameter(const CStdStr<WCHAR>& name, const VARIANT& /*value*/, bool backup) {
  CoreScript().log.push_back(u"DeviceType.SetDeviceParameter " + name + u" " + Number(backup ? 1 : 0));
  return CoreScript().setDeviceParameter;
}

bool CTestCoreDeviceType::GotoSafeState(bool backup) {
  CoreScript().log.push_back(u"DeviceType.GotoSafeState " + Number(backup ? 1 : 0));
  return CoreScript().gotoSafeState;
}

// --- DTM ----------------------------------------------------------------------------------------------------

CTestCoreDtm::CTestCoreDtm() {
  auto* information = new CDtmInformation();
  auto deviceType = std::make_unique<CDtmDeviceType>();
  FillDeviceType(*deviceType);
  information->AddDeviceType(deviceType.release());
  SetInformation(information);
  g_lastDtm = this;
}

// Another DTM may have been made since. If A is made, then B, the end of A leaves LastDtm() at B.
CTestCoreDtm::~CTestCoreDtm() {
  if (g_lastDtm == this) g_lastDtm = nullptr;
}

// The given device type is ignored. A null result is how the script plays a DTM that cannot make
// its device type.
CDtmDeviceTypeImpl* CTestCoreDtm::CreateDeviceTypeImpl(const CDtmDeviceType* /*deviceType*/) {
  CoreScript().log.push_back(u"Dtm.CreateDeviceTypeImpl");
  return CoreScript().createDeviceType ? new CTestCoreDeviceType() : nullptr;
}

// Needs no living DTM, as it fills a device type of its own. The text is copied by its BSTR length
// before it is freed; a null BSTR gives an empty string, and SysFreeString accepts null.
std::u16string CTestCoreDtm::DeviceTypeInitText() {
  CDtmDeviceType deviceType;
  FillDeviceType(deviceType);
  BSTR text = nullptr;
  deviceType.GetInitXml(&text);
  std::u16string init = text ? std::u16string(text, SysStringLen(text)) : std::u16string();
  SysFreeString(text);
  return init;
}

// --- COM classes ------------------------------------------------------------------------------------------

const korvel::com::ClassRegistration& ChannelTraits::Registration() {
  // Static because callers get a reference, which has to stay valid after the call.
  static const korvel::com::ClassRegistration registration{.progId = u"korvel.CoreTest.FdtChannel.1",
                                                           .versionIndependentProgId = u"korvel.CoreTest.FdtChannel",
                                                           .description = u"korvel.CoreTest.FdtChannel Class"};
  return registration;
}

const korvel::com::ClassRegistration& CollectionTraits::Registration() {
  static const korvel::com::ClassRegistration registration{
      .progId = u"korvel.CoreTest.FdtChannelCollection.1",
      .versionIndependentProgId = u"korvel.CoreTest.FdtChannelCollection",
      .description = u"korvel.CoreTest.FdtChannelCollection Class"};
  return registration;
}

const korvel::com::ClassRegistration& DtmTraits::Registration() {
  static const korvel::com::ClassRegistration registration{.progId = u"korvel.CoreTest.Dtm.1",
                                                           .versionIndependentProgId = u"korvel.CoreTest.Dtm",
                                                           .description = u"korvel.CoreTest.Dtm Class"};
  return registration;
}

CDtmImpl* DtmTraits::CreateImpl() { return new CTestCoreDtm(); }

}  // namespace core_test
