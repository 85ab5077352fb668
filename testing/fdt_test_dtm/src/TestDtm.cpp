// The test DTMs, their channels and the test controls (see TestDtmIds.h for the script words).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "Script.h"
#include "TestParameters.h"
#include "dtm/vantra/typelib/VantraTypeLib.h"
#include "fdt/typelib/Fdt100.h"
#include "fdt/typelib/PrivateInterfaces.h"
#include "fdt/wrappers/DtmSideFunctions.h"
#include "platform/com/atl.h"
#include "platform/system/folders.h"
#include "platform/text/codec.h"
#include "platform/ui/dc.h"
#include "platform/ui/olecontrol.h"

using korvel::com::CComPtr;
using namespace fdt_test;

namespace {

// The script every new test DTM starts with ("CommDtm." and "DeviceDtm." entries), set through the
// registered object that is no DTM.
ScriptState& Defaults() {
  static ScriptState defaults;
  return defaults;
}

// Answers an interface the object offers: the pointer with a reference.
template <class I>
bool Offer(REFIID iid, I* object, void** out) {
  if (!IsEqualIID(iid, KORVEL_IID_OF(I))) return false;
  *out = object;
  object->AddRef();
  return true;
}

std::u16string VariantText(const VARIANT& value) {
  switch (value.vt) {
    case VT_I4: return Number(value.lVal);
    case VT_UI1: return Number(value.bVal);
    case VT_UI4: return Number(value.ulVal);
    case VT_BSTR: return BstrText(value.bstrVal);
    default: return u"<" + Number(value.vt) + u">";
  }
}

std::u16string FunctionIdOf(BSTR call) {
  auto reader = std::make_unique<CDtmFunctionCallImpl>();
  if (!ParseXmlFromText(call, reader.get())) return u"?";
  return reader->GetFunctionIdText();
}

// --- channels -------------------------------------------------------------------------------------------

class CTestChannel : public korvel::com::CComObjectRootEx<korvel::com::CComMultiThreadModel>,
                     public IDispatchImpl<IFdtChannel>,
                     public IDispatchImpl<IFdtCommunication>,
                     public IDispatchImpl<IFdtChannelSubTopology>,
                     public IDispatchImpl<IFdtChannelScan>,
                     public IDispatchImpl<IFdtChannelSubTopology2>,
                     public IPrivateDtmParameter,
                     public IFdtFunctionAccess,
                     public INetworkScanning2,
                     public IPrivateCommunication {
 public:
  // `frameEvents` gives the frame's events of the DTM that owns the channel (which outlives it in the tests).
  void Init(std::shared_ptr<ScriptState> state, int index, std::u16string* systemTag,
            std::function<CComPtr<IDtmEvents>()> frameEvents) {
    state_ = std::move(state);
    prefix_ = u"Channel" + Number(index) + u".";
    index_ = index;
    systemTag_ = systemTag;
    frameEvents_ = std::move(frameEvents);
  }

  HRESULT _InternalQueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
      *object = static_cast<IDispatch*>(static_cast<IFdtChannel*>(this));
      AddRefThis();
      return S_OK;
    }
    if (Offer<IFdtChannel>(iid, this, object) || Offer<IFdtCommunication>(iid, this, object)) return S_OK;
    if (!Hidden(u"NoSubTopology") && Offer<IFdtChannelSubTopology>(iid, this, object)) return S_OK;
    if (!Hidden(u"NoScan") && Offer<IFdtChannelScan>(iid, this, object)) return S_OK;
    if (!Hidden(u"NoSubTopology2") && Offer<IFdtChannelSubTopology2>(iid, this, object)) return S_OK;
    if (!Hidden(u"NoParameters") && Offer<IPrivateDtmParameter>(iid, this, object)) return S_OK;
    if (!Hidden(u"NoFunctions") && Offer<IFdtFunctionAccess>(iid, this, object)) return S_OK;
    if (Scans() && Offer<INetworkScanning2>(iid, this, object)) return S_OK;
    if (Scans() && !Hidden(u"Scan.NoCommunication") && Offer<IPrivateCommunication>(iid, this, object)) return S_OK;
    return E_NOINTERFACE;
  }

  // IFdtChannel
  STDMETHOD(GetChannelPath)(BSTR* path) override {
    if (!path) return E_POINTER;
    std::u16string text;
    if (!state_->Text(prefix_ + u"Path", text)) text = *systemTag_ + u"/" + Number(index_);
    *path = NewBstr(text);
    return S_OK;
  }
  STDMETHOD(GetChannelParameters)(BSTR parameterPath, BSTR protocolId, BSTR* parameters) override {
    if (!parameters) return E_POINTER;
    state_->Log(prefix_ + u"GetChannelParameters " + BstrText(parameterPath) + u" " + BstrText(protocolId));
    std::u16string text;
    if (!state_->Text(prefix_ + u"Parameters." + BstrText(protocolId), text)) return E_FAIL;
    *parameters = NewBstr(text);
    return S_OK;
  }
  STDMETHOD(SetChannelParameters)(BSTR, BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }

  // IFdtCommunication
  STDMETHOD(UnusedCommunication1)(BSTR) override { return E_NOTIMPL; }
  STDMETHOD(UnusedCommunication2)(BSTR, BSTR, BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(UnusedCommunication3)(BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(UnusedCommunication4)(BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(GetSupportedProtocols)(BSTR* protocols) override {
    if (!protocols) return E_POINTER;
    std::u16string text;
    if (!state_->Text(prefix_ + u"Protocols", text)) return E_FAIL;
    *protocols = NewBstr(text);
    return S_OK;
  }
  STDMETHOD(UnusedCommunication6)(BSTR, BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(UnusedCommunication7)(BSTR, BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(UnusedCommunication8)(BSTR, BSTR*) override { return E_NOTIMPL; }

  // IFdtChannelSubTopology
  STDMETHOD(UnusedSubTopology1)(BSTR, BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(ValidateAddChild)(BSTR tag, VARIANT_BOOL* result) override {
    state_->Log(prefix_ + u"ValidateAddChild " + BstrText(tag));
    return state_->Reply(prefix_ + u"ValidateAddChild", result);
  }
  STDMETHOD(ValidateRemoveChild)(BSTR tag, VARIANT_BOOL* result) override {
    state_->Log(prefix_ + u"ValidateRemoveChild " + BstrText(tag));
    return state_->Reply(prefix_ + u"ValidateRemoveChild", result);
  }
  STDMETHOD(OnAddChild)(BSTR tag) override {
    state_->Log(prefix_ + u"OnAddChild " + BstrText(tag));
    return state_->Status(prefix_ + u"OnAddChild");
  }
  STDMETHOD(OnRemoveChild)(BSTR tag) override {
    state_->Log(prefix_ + u"OnRemoveChild " + BstrText(tag));
    return state_->Status(prefix_ + u"OnRemoveChild");
  }

  // IFdtChannelScan
  // With the text "Channel<n>.ScanResponse" the scan is answered at once through the frame's scan events
  // (the invoke id of "Channel<n>.ScanInvokeId" when set, else the request's).
  STDMETHOD(ScanRequest)(BSTR invokeId, BSTR request, VARIANT_BOOL* result) override {
    state_->Log(prefix_ + u"ScanRequest " + BstrText(invokeId) + u" " + BstrText(request));
    std::u16string response, answerId = BstrText(invokeId);
    if (state_->Text(prefix_ + u"ScanResponse", response)) {
      state_->Text(prefix_ + u"ScanInvokeId", answerId);
      CComPtr<IDtmEvents> events = frameEvents_ ? frameEvents_() : nullptr;
      CComPtr<IDtmScanEvents> scan;
      if (events) events->QueryInterface(IID_IDtmScanEvents, reinterpret_cast<void**>(&scan));
      if (scan) {
        BSTR id = NewBstr(answerId), text = NewBstr(response);
        const HRESULT hr = scan->OnScanResponse(id, text);
        state_->Log(prefix_ + u"ScanResponse " + (SUCCEEDED(hr) ? u"accepted" : u"refused"));
        SysFreeString(id);
        SysFreeString(text);
      }
    }
    return state_->Reply(prefix_ + u"ScanRequest", result);
  }
  STDMETHOD(UnusedScan2)(BSTR, BSTR*) override { return E_NOTIMPL; }

  // IFdtChannelSubTopology2: the device list is logged and copied back.
  STDMETHOD(SetChildrenAddresses)(BSTR deviceList, BSTR* result) override {
    state_->Log(prefix_ + u"SetChildrenAddresses " + BstrText(deviceList));
    if (state_->Status(prefix_ + u"SetChildrenAddresses") != S_OK) return E_FAIL;
    if (result) *result = NewBstr(BstrText(deviceList));
    return S_OK;
  }

  // IPrivateDtmParameter
  STDMETHOD(SetPrivateParameter)(BSTR name, VARIANT value) override {
    state_->Log(prefix_ + u"SetPrivateParameter " + BstrText(name) + u"=" + VariantText(value));
    std::lock_guard guard(lock_);
    VARIANT& stored = parameters_[BstrText(name)];
    VariantClear(&stored);
    return VariantCopy(&stored, &value);
  }
  STDMETHOD(GetPrivateParameter)(BSTR name, VARIANT* value) override {
    if (!value) return E_POINTER;
    std::lock_guard guard(lock_);
    const auto found = parameters_.find(BstrText(name));
    if (found == parameters_.end()) return E_FAIL;
    VariantClear(value);
    return VariantCopy(value, &found->second);
  }

  // IFdtFunctionAccess
  STDMETHOD(GetFunctions)(BSTR, BSTR* functions) override {
    if (!functions) return E_POINTER;
    state_->Log(prefix_ + u"GetFunctions");
    std::u16string text;
    if (!state_->Text(prefix_ + u"Functions", text)) return E_FAIL;
    *functions = NewBstr(text);
    return S_OK;
  }
  STDMETHOD(InvokeFunction)(BSTR invokeId, BSTR call, VARIANT_BOOL* result) override {
    state_->Log(prefix_ + u"InvokeFunction " + FunctionIdOf(call) + u" " + BstrText(invokeId));
    const HRESULT hr = state_->Reply(prefix_ + u"InvokeFunction", result);
    if (hr == S_OK && *result == VARIANT_TRUE) {
      if (auto events = frameEvents_()) {
        events->OnInvokedFunctionFinished(invokeId, state_->Answer(u"FunctionSucceeds") ? VARIANT_TRUE : VARIANT_FALSE);
      }
    }
    return hr;
  }
  STDMETHOD(StartApplication)(BSTR invokeId, BSTR call, BSTR title, VARIANT_BOOL* result) override {
    state_->Log(prefix_ + u"StartApplication " + FunctionIdOf(call) + u" " + BstrText(title) + u" " +
                BstrText(invokeId));
    return state_->Reply(prefix_ + u"StartApplication", result);
  }
  STDMETHOD(ExitApplication)(BSTR invokeId, VARIANT_BOOL* result) override {
    state_->Log(prefix_ + u"ExitApplication " + BstrText(invokeId));
    return state_->Reply(prefix_ + u"ExitApplication", result);
  }

  // INetworkScanning2 (offered with "Channel<n>.Scan.Interfaces"). The calls are logged into the default
  // script's log, which outlives the DTM: "Channel<n>.<call> <arguments>".
  STDMETHOD(StartScanning)(BSTR scanName, INetworkScanningCallback* callback, VARIANT_BOOL flag) override {
    ScanLog(u"StartScanning " + BstrText(scanName) + (callback ? u" callback" : u" none") +
            (flag == VARIANT_FALSE ? u" false" : u" true"));
    std::lock_guard guard(lock_);
    // As a channel scans: only on a chosen interface and port, and only while its DTM is connected.
    if (selectedInterface_.empty() || selectedPort_.empty() || state_->Answer(u"Communicating", 0) == 0) {
      return E_FAIL;
    }
    looks_ = 0;
    scanning_ = true;
    return S_OK;
  }
  STDMETHOD(StopScanning)() override { return E_NOTIMPL; }
  // 1 before a scan; 2 for the first two looks of a scan, then "Channel<n>.Scan.EndState" (4).
  STDMETHOD(GetScannerValue)(LONG* state) override {
    if (!state) return E_POINTER;
    std::lock_guard guard(lock_);
    *state = !scanning_ ? 1 : ++looks_ > 2 ? state_->Answer(prefix_ + u"Scan.EndState", 4) : 2;
    return S_OK;
  }
  STDMETHOD(GetProgress)(LONG*) override { return E_NOTIMPL; }
  STDMETHOD(GetStatusText)(LONG, BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(GetScanningText)(BSTR*, BSTR*) override { return E_NOTIMPL; }
  // The ids of the devices found on the selected port: 100, 101, ... (an id is no index).
  STDMETHOD(GetDeviceNumbers)(VARIANT* numbers) override {
    if (!numbers) return E_POINTER;
    const std::vector<std::vector<std::u16string>> devices = ScannedDevices();
    if (state_->Answer(prefix_ + u"Scan.Malformed", 0) != 0) return PutNumber(numbers);
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI4, 0, static_cast<ULONG>(devices.size()));
    for (LONG i = 0; i < static_cast<LONG>(devices.size()); ++i) {
      ULONG id = kFirstDeviceId + static_cast<ULONG>(i);
      SafeArrayPutElement(array, &i, &id);
    }
    VariantInit(numbers);
    numbers->vt = VT_ARRAY | VT_UI4;
    numbers->parray = array;
    return S_OK;
  }
  STDMETHOD(GetDevice)
  (LONG number, BSTR* protocolStack, BSTR* address, LONG* vendorId, LONG* deviceType, BSTR* deviceName,
   LONG* productCode, LONG* revisionNumber, LONG* serialNumber) override {
    ScanLog(u"GetDevice " + Number(number));
    if (!protocolStack || !address || !vendorId || !deviceType || !deviceName || !productCode || !revisionNumber ||
        !serialNumber) {
      return E_POINTER;
    }
    const std::vector<std::vector<std::u16string>> devices = ScannedDevices();
    const LONG index = number - static_cast<LONG>(kFirstDeviceId);
    if (index < 0 || index >= static_cast<LONG>(devices.size())) return E_INVALIDARG;
    const std::vector<std::u16string>& fields = devices[static_cast<std::size_t>(index)];
    if (fields.size() != 8) return E_FAIL;
    *protocolStack = NewBstr(fields[0]);
    *address = NewBstr(fields[1]);
    *vendorId = ScanNumber(fields[2]);
    *deviceType = ScanNumber(fields[3]);
    *deviceName = NewBstr(fields[4]);
    *productCode = ScanNumber(fields[5]);
    *revisionNumber = ScanNumber(fields[6]);
    *serialNumber = ScanNumber(fields[7]);
    return S_OK;
  }
  STDMETHOD(SendScanResult)() override { return E_NOTIMPL; }
  STDMETHOD(GetInterfaceNames)(VARIANT* names) override { return PutTexts(names, prefix_ + u"Scan.Interfaces"); }
  // The channel's port names, whatever interface is selected.
  STDMETHOD(GetPortNames)(VARIANT* names) override { return PutTexts(names, prefix_ + u"Scan.Ports"); }
  STDMETHOD(SelectInterface)(BSTR name) override {
    ScanLog(u"SelectInterface " + BstrText(name));
    return Select(prefix_ + u"Scan.Interfaces", BstrText(name), selectedInterface_);
  }
  STDMETHOD(SelectPort)(BSTR name) override {
    ScanLog(u"SelectPort " + BstrText(name));
    return Select(prefix_ + u"Scan.Ports", BstrText(name), selectedPort_);
  }
  // Clearing a selection also logs whether the DTM is still connected.
  STDMETHOD(SelectAllInterfaces)() override {
    ScanLog(u"SelectAllInterfaces" + ConnectionWord());
    std::lock_guard guard(lock_);
    selectedInterface_.clear();
    scanning_ = false;
    return S_OK;
  }
  STDMETHOD(SelectAllPorts)() override {
    ScanLog(u"SelectAllPorts" + ConnectionWord());
    std::lock_guard guard(lock_);
    selectedPort_.clear();
    return S_OK;
  }
  STDMETHOD(GetTransferRates)(VARIANT*) override { return E_NOTIMPL; }
  STDMETHOD(SetAutoTransferRate)(ULONG) override { return E_NOTIMPL; }
  STDMETHOD(ClearAutoTransferRate)() override { return E_NOTIMPL; }
  STDMETHOD(SelectTransferRate)(ULONG) override { return E_NOTIMPL; }
  STDMETHOD(DeselectTransferRate)(ULONG) override { return E_NOTIMPL; }
  STDMETHOD(SetNumberOfDevices)(LONG) override { return E_NOTIMPL; }

  // IPrivateCommunication: a protocol stack of a device found on the selected port, on the selected
  // interface and port, with "Channel<n>.Scan.Baudrate" (1000000) and "Channel<n>.Scan.Timeout" (500).
  STDMETHOD(PS_GetProtocolStack)(BSTR name, ULONG* error, LONG* handle) override {
    if (!error || !handle) return E_POINTER;
    ScanLog(u"PS_GetProtocolStack " + BstrText(name));
    const std::vector<std::vector<std::u16string>> devices = ScannedDevices();
    for (std::size_t i = 0; i < devices.size(); ++i) {
      if (!devices[i].empty() && devices[i][0] == BstrText(name)) {
        *handle = kFirstStackHandle + static_cast<LONG>(i);
        *error = 0;
        return S_OK;
      }
    }
    *handle = 0;
    *error = kUnknownStack;
    return S_OK;
  }
  STDMETHOD(PS_OpenProtocolStack)(BSTR, BSTR, BSTR, ULONG*, LONG*) override { return E_NOTIMPL; }
  STDMETHOD(PS_CloseProtocolStack)(LONG, ULONG*) override { return E_NOTIMPL; }
  STDMETHOD(PS_CloseAllProtocolStacks)(ULONG*) override { return E_NOTIMPL; }
  STDMETHOD(PS_GetKeyHandle)(BSTR, BSTR, BSTR, ULONG*, LONG*) override { return E_NOTIMPL; }
  STDMETHOD(PS_GetDefaultProtocolStackSettings)(BSTR, BSTR, BSTR, ULONG*, ULONG*, ULONG*) override { return E_NOTIMPL; }
  STDMETHOD(PS_IsProtocolStackNameSupported)(BSTR, ULONG*) override { return E_NOTIMPL; }
  STDMETHOD(PS_GetErrorInfo)(ULONG, BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(PS_GetDriverInfo)(BSTR*, BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(PS_GetProtocolStackNameSelection)(LONG, BSTR*, LONG*, ULONG*) override { return E_NOTIMPL; }
  STDMETHOD(PS_GetInterfaceNameSelection)(BSTR, LONG, BSTR*, LONG*, ULONG*) override { return E_NOTIMPL; }
  STDMETHOD(PS_GetPortNameSelection)(BSTR, BSTR, LONG, BSTR*, LONG*, ULONG*) override { return E_NOTIMPL; }
  STDMETHOD(PS_GetBaudrateSelection)(BSTR, BSTR, BSTR, LONG, ULONG*, LONG*, ULONG*) override { return E_NOTIMPL; }
  STDMETHOD(PS_GetProtocolStackModeSelection)(BSTR, LONG, BSTR*, LONG*, ULONG*) override { return E_NOTIMPL; }
  STDMETHOD(PS_GetProtocolStackSettings)(LONG handle, ULONG* baudrate, ULONG* timeout, ULONG* error) override {
    if (!baudrate || !timeout || !error) return E_POINTER;
    if (!KnownStack(handle, error)) return S_OK;
    *baudrate = static_cast<ULONG>(state_->Answer(prefix_ + u"Scan.Baudrate", 1000000));
    *timeout = static_cast<ULONG>(state_->Answer(prefix_ + u"Scan.Timeout", 500));
    return S_OK;
  }
  STDMETHOD(PS_SetProtocolStackSettings)(LONG, ULONG, ULONG, LONG, ULONG*) override { return E_NOTIMPL; }
  STDMETHOD(PS_GetProtocolStackMode)(LONG, USHORT*, ULONG*) override { return E_NOTIMPL; }
  STDMETHOD(PS_SetProtocolStackMode)(LONG, USHORT, ULONG*) override { return E_NOTIMPL; }
  STDMETHOD(PS_GetProtocolStackName)(LONG, BSTR*, ULONG*) override { return E_NOTIMPL; }
  STDMETHOD(PS_GetInterfaceName)(LONG handle, BSTR* name, ULONG* error) override {
    if (!name || !error) return E_POINTER;
    if (!KnownStack(handle, error)) return S_OK;
    std::lock_guard guard(lock_);
    *name = NewBstr(selectedInterface_);
    return S_OK;
  }
  STDMETHOD(PS_GetPortName)(LONG handle, BSTR* name, ULONG* error) override {
    if (!name || !error) return E_POINTER;
    if (!KnownStack(handle, error)) return S_OK;
    std::lock_guard guard(lock_);
    *name = NewBstr(selectedPort_);
    return S_OK;
  }
  STDMETHOD(PS_ExecuteCommand)(BSTR*, LONG, LONG) override { return E_NOTIMPL; }
  STDMETHOD(PS_GetCommands)(LONG, LONG, BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(PS_AbortCommands)(LONG, VARIANT_BOOL) override { return E_NOTIMPL; }

  ~CTestChannel() {
    for (auto& [name, value] : parameters_) VariantClear(&value);
  }

 private:
  void AddRefThis() { static_cast<IFdtChannel*>(this)->AddRef(); }
  bool Hidden(const std::u16string& word) { return state_->Answer(prefix_ + word, 0) != 0; }

  // --- the scripted scanner ---
  static constexpr ULONG kFirstDeviceId = 100;
  static constexpr LONG kFirstStackHandle = 7;
  static constexpr ULONG kUnknownStack = 0x0F000001;

  bool Scans() {
    std::u16string names;
    return state_->Text(prefix_ + u"Scan.Interfaces", names);
  }
  void ScanLog(const std::u16string& line) { Defaults().Log(prefix_ + line); }
  std::u16string ConnectionWord() {
    return state_->Answer(u"Communicating", 0) != 0 ? u" connected" : u" disconnected";
  }
  static std::vector<std::u16string> Split(const std::u16string& text, char16_t separator) {
    std::vector<std::u16string> parts;
    if (text.empty()) return parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::u16string::npos; start = end + 1) {
      parts.push_back(text.substr(start, end - start));
    }
    parts.push_back(text.substr(start));
    return parts;
  }
  static LONG ScanNumber(const std::u16string& text) {
    const std::string narrow(text.begin(), text.end());
    return static_cast<LONG>(std::strtoul(narrow.c_str(), nullptr, 0));
  }
  // "Channel<n>.Scan.Devices.<port>" of the selected port after a scan that ended: devices separated by
  // "|", each "stack,address,vendor id,device type,name,product code,revision number,serial number".
  std::vector<std::vector<std::u16string>> ScannedDevices() {
    std::u16string port, text;
    {
      std::lock_guard guard(lock_);
      if (!scanning_) return {};
      port = selectedPort_;
    }
    std::vector<std::vector<std::u16string>> devices;
    if (!state_->Text(prefix_ + u"Scan.Devices." + port, text)) return devices;
    for (const std::u16string& device : Split(text, u'|')) devices.push_back(Split(device, u','));
    return devices;
  }
  bool KnownStack(LONG handle, ULONG* error) {
    const LONG index = handle - kFirstStackHandle;
    const bool known = index >= 0 && index < static_cast<LONG>(ScannedDevices().size());
    *error = known ? 0 : kUnknownStack;
    return known;
  }
  // "Channel<n>.Scan.Malformed" (0) answers a number in place of an array.
  HRESULT PutNumber(VARIANT* out) {
    VariantInit(out);
    out->vt = VT_I4;
    out->lVal = 1;
    return S_OK;
  }
  HRESULT PutTexts(VARIANT* out, const std::u16string& word) {
    if (!out) return E_POINTER;
    std::u16string text;
    if (!state_->Text(word, text)) return E_FAIL;
    if (state_->Answer(prefix_ + u"Scan.Malformed", 0) != 0) return PutNumber(out);
    const std::vector<std::u16string> names = Split(text, u'|');
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(names.size()));
    for (LONG i = 0; i < static_cast<LONG>(names.size()); ++i) {
      BSTR name = NewBstr(names[static_cast<std::size_t>(i)]);
      SafeArrayPutElement(array, &i, name);
      SysFreeString(name);
    }
    VariantInit(out);
    out->vt = VT_ARRAY | VT_BSTR;
    out->parray = array;
    return S_OK;
  }
  // A name of the list is selected; any other is refused.
  HRESULT Select(const std::u16string& word, const std::u16string& name, std::u16string& selected) {
    std::u16string text;
    state_->Text(word, text);
    const std::vector<std::u16string> names = Split(text, u'|');
    if (name.empty() || std::find(names.begin(), names.end(), name) == names.end()) return E_INVALIDARG;
    std::lock_guard guard(lock_);
    selected = name;
    return S_OK;
  }

  std::shared_ptr<ScriptState> state_;
  std::u16string prefix_;
  int index_ = 0;
  std::u16string* systemTag_ = nullptr;
  std::function<CComPtr<IDtmEvents>()> frameEvents_;
  std::mutex lock_;
  std::map<std::u16string, VARIANT> parameters_;
  std::u16string selectedInterface_, selectedPort_;
  bool scanning_ = false;
  int looks_ = 0;
};

class CTestChannelCollection : public korvel::com::CComObjectRootEx<korvel::com::CComMultiThreadModel>,
                               public IDispatchImpl<IFdtChannelCollection> {
 public:
  BEGIN_COM_MAP(CTestChannelCollection)
  COM_INTERFACE_ENTRY(IFdtChannelCollection)
  END_COM_MAP()

  std::vector<CComPtr<IFdtChannel>> channels;

  STDMETHOD(Item)(VARIANT* index, IFdtChannel** channel) override {
    if (!index || !channel) return E_POINTER;
    *channel = nullptr;
    if (index->vt != VT_I4 || index->lVal < 1 || index->lVal > static_cast<LONG>(channels.size())) return E_INVALIDARG;
    return channels[static_cast<std::size_t>(index->lVal - 1)].CopyTo(channel);
  }
  STDMETHOD(Count)(LONG* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<LONG>(channels.size());
    return S_OK;
  }
  STDMETHOD(_NewEnum)(IUnknown**) override { return E_NOTIMPL; }
};

// --- DTMs -----------------------------------------------------------------------------------------------

// The filter names a test DTM hands out, one at a time.
class CNameEnumerator : public korvel::com::CComObjectRootEx<korvel::com::CComMultiThreadModel>, public IEnumVARIANT {
 public:
  BEGIN_COM_MAP(CNameEnumerator)
  COM_INTERFACE_ENTRY(IEnumVARIANT)
  END_COM_MAP()

  STDMETHOD(Next)(ULONG count, VARIANT* items, ULONG* fetched) override {
    ULONG given = 0;
    for (; given < count && position_ < names_.size(); ++given, ++position_) {
      VariantInit(&items[given]);
      items[given].vt = VT_BSTR;
      items[given].bstrVal = korvel::com::NewBstr(names_[position_]);
    }
    if (fetched != nullptr) *fetched = given;
    return given == count ? S_OK : S_FALSE;
  }
  STDMETHOD(Skip)(ULONG count) override {
    position_ = std::min(names_.size(), position_ + count);
    return position_ < names_.size() ? S_OK : S_FALSE;
  }
  STDMETHOD(Reset)() override {
    position_ = 0;
    return S_OK;
  }
  STDMETHOD(Clone)(IEnumVARIANT**) override { return E_NOTIMPL; }

  std::vector<std::u16string> names_;
  std::size_t position_ = 0;
};

class CTestDtmBase : public korvel::com::CComObjectRootEx<korvel::com::CComMultiThreadModel>,
                     public IDispatchImpl<IDtm>,
                     public IDispatchImpl<IDtmInformation>,
                     public IDispatchImpl<IDtmInformation2>,
                     public IDispatchImpl<IDtmParameter>,
                     public IDeviceParameter,
                     public IPrivateDtmVantraOnlineDiagnosis,
                     public IDeviceDescription,
                     public IWizardRemoteControl,
                     public IDispatchImpl<IDtmChannel>,
                     public IDispatchImpl<IDtmActiveXInformation>,
                     public IDispatchImpl<IDtmApplication>,
                     public IPrivateDtm,
                     public IPrivateDtmRefreshParameter,
                     public IPrivateDtmParameter,
                     public IPrivateAdjustmentServer,
                     public IControllerSpecific,
                     public IPersistStreamInit,
                     public IDtmFunctionInstances,
                     public ISafetyControl,
                     public IPrivateCommand,
                     public IHelp,
                     public IInterfaceProvider,
                     public IParameterDictionary,
                     public IParameterDictionary2,
                     public IControllerMonitor,
                     public IDataRecorder,
                     public IDataRecorderExportImport,
                     public ScriptImpl<ITestScript> {
 public:
  CTestDtmBase() : state_(std::make_shared<ScriptState>()) {}
  ~CTestDtmBase() {
    for (auto& [name, value] : parameters_) VariantClear(&value);
  }

  HRESULT _InternalQueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
      *object = static_cast<IDispatch*>(static_cast<IDtm*>(this));
      static_cast<IDtm*>(this)->AddRef();
      return S_OK;
    }
    if (Offer<IDtm>(iid, this, object) || Offer<ITestScript>(iid, this, object)) return S_OK;
    if (IsEqualIID(iid, IID_IPersist) && !Hidden(u"NoPersist")) {
      *object = static_cast<IPersist*>(static_cast<IPersistStreamInit*>(this));
      static_cast<IDtm*>(this)->AddRef();
      return S_OK;
    }
    const bool offered = (!Hidden(u"NoInformation") && Offer<IDtmInformation>(iid, this, object)) ||
                         (state_->Answer(u"Information2", 0) != 0 && Offer<IDtmInformation2>(iid, this, object)) ||
                         (!Hidden(u"NoDtmParameter") && Offer<IDtmParameter>(iid, this, object)) ||
                         (!Hidden(u"NoDeviceParameter") && Offer<IDeviceParameter>(iid, this, object)) ||
                         (!Hidden(u"NoDiagnosis") && Offer<IPrivateDtmVantraOnlineDiagnosis>(iid, this, object)) ||
                         (!Hidden(u"NoDeviceDescription") && Offer<IDeviceDescription>(iid, this, object)) ||
                         (!Hidden(u"NoWizard") && Offer<IWizardRemoteControl>(iid, this, object)) ||
                         (!Hidden(u"NoChannels") && Offer<IDtmChannel>(iid, this, object)) ||
                         (!Hidden(u"NoActiveXInformation") && Offer<IDtmActiveXInformation>(iid, this, object)) ||
                         (!Hidden(u"NoApplication") && Offer<IDtmApplication>(iid, this, object)) ||
                         (!Hidden(u"NoPrivateDtm") && Offer<IPrivateDtm>(iid, this, object)) ||
                         (!Hidden(u"NoRefresh") && Offer<IPrivateDtmRefreshParameter>(iid, this, object)) ||
                         (!Hidden(u"NoParameters") && Offer<IPrivateDtmParameter>(iid, this, object)) ||
                         (!Hidden(u"NoAdjustment") && Offer<IPrivateAdjustmentServer>(iid, this, object)) ||
                         (!Hidden(u"NoControllerSpecific") && Offer<IControllerSpecific>(iid, this, object)) ||
                         (!Hidden(u"NoPersist") && Offer<IPersistStreamInit>(iid, this, object)) ||
                         (state_->Answer(u"MaxInstances", 0) != 0 && Offer<IDtmFunctionInstances>(iid, this, object)) ||
                         (!Hidden(u"NoSafetyControl") && Offer<ISafetyControl>(iid, this, object)) ||
                         (!Hidden(u"NoPrivateCommand") && Offer<IPrivateCommand>(iid, this, object)) ||
                         (!Hidden(u"NoHelp") && Offer<IHelp>(iid, this, object)) ||
                         (!Hidden(u"NoInterfaceProvider") && Offer<IInterfaceProvider>(iid, this, object)) ||
                         (!Hidden(u"NoDictionary") && Offer<IParameterDictionary>(iid, this, object)) ||
                         (!Hidden(u"NoDictionary") && Offer<IParameterDictionary2>(iid, this, object)) ||
                         (!Hidden(u"NoControllerMonitor") && Offer<IControllerMonitor>(iid, this, object)) ||
                         (!Hidden(u"NoDataRecorder") && Offer<IDataRecorder>(iid, this, object)) ||
                         (!Hidden(u"NoDataRecorder") && Offer<IDataRecorderExportImport>(iid, this, object));
    return offered ? S_OK : E_NOINTERFACE;
  }

  // IDtm
  STDMETHOD(Environment)(BSTR systemTag, IFdtContainer* container, VARIANT_BOOL* result) override {
    state_->Log(u"Environment " + BstrText(systemTag));
    systemTag_ = BstrText(systemTag);
    container_ = container;
    return state_->Reply(u"Environment", result);
  }
  STDMETHOD(InitNew)(BSTR deviceType, VARIANT_BOOL* result) override {
    state_->Log(u"InitNew");
    state_->SetText(u"InitNewText", BstrText(deviceType));
    return state_->Reply(u"InitNew", result);
  }
  STDMETHOD(Config)(BSTR userInformation, VARIANT_BOOL* result) override {
    state_->Log(u"Config");
    state_->SetText(u"ConfigText", BstrText(userInformation));
    return state_->Reply(u"Config", result);
  }
  STDMETHOD(SetCommunication)(IFdtCommunication* communication, VARIANT_BOOL* result) override {
    state_->Log(communication ? u"SetCommunication" : u"SetCommunication none");
    const HRESULT hr = state_->Reply(u"SetCommunication", result);
    // Whether the DTM is connected, as its channels' scanners ask.
    if (hr == S_OK && result && *result == VARIANT_TRUE) state_->SetAnswer(u"Communicating", 1);
    return hr;
  }
  STDMETHOD(PrepareToRelease)(VARIANT_BOOL* result) override {
    state_->Log(u"PrepareToRelease");
    const HRESULT hr = state_->Reply(u"PrepareToRelease", result);
    if (hr == S_OK && *result == VARIANT_TRUE) {
      if (auto events = FrameEvents()) events->OnPreparedToRelease(Tag());
    }
    return hr;
  }
  STDMETHOD(PrepareToReleaseCommunication)(BSTR, VARIANT_BOOL* result) override {
    state_->Log(u"PrepareToReleaseCommunication");
    const HRESULT hr = state_->Reply(u"PrepareToReleaseCommunication", result);
    if (hr == S_OK && *result == VARIANT_TRUE) {
      if (auto events = FrameEvents()) events->OnPreparedToReleaseCommunication(Tag());
    }
    return hr;
  }
  STDMETHOD(ReleaseCommunication)(VARIANT_BOOL* result) override {
    state_->Log(u"ReleaseCommunication");
    const HRESULT hr = state_->Reply(u"ReleaseCommunication", result);
    if (hr == S_OK && result && *result == VARIANT_TRUE) state_->SetAnswer(u"Communicating", 0);
    return hr;
  }
  STDMETHOD(PrepareToDelete)(VARIANT_BOOL* result) override {
    state_->Log(u"PrepareToDelete");
    return state_->Reply(u"PrepareToDelete", result);
  }
  STDMETHOD(SetLanguage)(LONG, VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(GetFunctions)(BSTR, BSTR* functions) override {
    if (!functions) return E_POINTER;
    state_->Log(u"GetFunctions");
    std::u16string text;
    if (!state_->Text(u"Functions", text)) return E_FAIL;
    *functions = NewBstr(text);
    return S_OK;
  }
  STDMETHOD(InvokeFunctionRequest)(BSTR invokeId, BSTR call, VARIANT_BOOL* result) override {
    state_->Log(u"InvokeFunctionRequest " + FunctionIdOf(call) + u" " + BstrText(invokeId));
    const HRESULT hr = state_->Reply(u"InvokeFunctionRequest", result);
    if (hr == S_OK && *result == VARIANT_TRUE) {
      if (auto events = FrameEvents()) {
        events->OnInvokedFunctionFinished(invokeId, state_->Answer(u"FunctionSucceeds") ? VARIANT_TRUE : VARIANT_FALSE);
      }
    }
    return hr;
  }
  STDMETHOD(PrivateDialogEnabled)(VARIANT_BOOL, VARIANT_BOOL* result) override {
    state_->Log(u"PrivateDialogEnabled");
    if (result) *result = VARIANT_TRUE;
    return S_OK;
  }

  // IDtmInformation
  STDMETHOD(GetInformation)(BSTR* information) override {
    if (!information) return E_POINTER;
    state_->Log(u"GetInformation");
    std::u16string text;
    if (!state_->Text(u"Information", text)) return E_FAIL;
    *information = NewBstr(text);
    return S_OK;
  }

  // IDtmInformation2
  STDMETHOD(GetDeviceIdentificationInformation)(BSTR typeRequest, BSTR protocolId, BSTR* identifications) override {
    if (!identifications) return E_POINTER;
    state_->Log(u"GetDeviceIdentificationInformation " + BstrText(protocolId));
    state_->SetText(u"TypeRequestText", BstrText(typeRequest));
    std::u16string text;
    if (!state_->Text(u"Identifications." + BstrText(protocolId), text)) return E_FAIL;
    *identifications = NewBstr(text);
    return S_OK;
  }

  // IPrivateDtmVantraOnlineDiagnosis: the bytes of the text "StatusImage" (one byte a character).
  STDMETHOD(GetOnlineDiagnosis)(BSTR* status) override {
    if (!status) return E_FAIL;
    state_->Log(u"GetOnlineDiagnosis");
    return ByteImage(u"StatusImage", status);
  }

  // IDeviceDescription: the bytes of the text "UserLevels".
  STDMETHOD(GetUserLevels)(BSTR* userLevels) override {
    if (!userLevels) return E_POINTER;
    state_->Log(u"GetUserLevels");
    return ByteImage(u"UserLevels", userLevels);
  }

  // IWizardRemoteControl
  STDMETHOD(RemoteControlWizard)
  (BSTR runId, BSTR call, BSTR title, BSTR text, LONG nextPage, LONG currentPage, LONG* result, LONG left, LONG top,
   LONG right, LONG bottom, LONG* rectangle, ULONG_PTR hideWindow) override {
    state_->Log(u"RemoteControlWizard " + BstrText(runId) + u" " + FunctionIdOf(call) + u" " + BstrText(title) + u" " +
                BstrText(text) + u" " + Number(nextPage) + u" " + Number(currentPage) + u" " + Number(left) + u"," +
                Number(top) + u"," + Number(right) + u"," + Number(bottom) + u" " + Number(hideWindow != 0));
    if (state_->Status(u"RemoteControlWizard") != S_OK) return E_FAIL;
    if (result) *result = state_->Answer(u"WizardResult", 0);
    if (rectangle) rectangle[2] += 10;
    return S_OK;
  }

  // IDtmChannel
  STDMETHOD(GetChannels)(IFdtChannelCollection** channels) override {
    if (!channels) return E_POINTER;
    *channels = nullptr;
    std::lock_guard guard(channelsLock_);
    if (!collection_) {
      korvel::com::CComObject<CTestChannelCollection>* created = nullptr;
      if (FAILED(korvel::com::CComObject<CTestChannelCollection>::CreateInstance(&created))) return E_OUTOFMEMORY;
      collection_ = created;
    }
    auto* collection = static_cast<CTestChannelCollection*>(static_cast<IFdtChannelCollection*>(collection_));
    const auto count = static_cast<std::size_t>(state_->Answer(u"Channels", 0));
    while (collection->channels.size() < count) {
      korvel::com::CComObject<CTestChannel>* channel = nullptr;
      if (FAILED(korvel::com::CComObject<CTestChannel>::CreateInstance(&channel))) return E_OUTOFMEMORY;
      channel->Init(state_, static_cast<int>(collection->channels.size() + 1), &systemTag_,
                    [this] { return FrameEvents(); });
      collection->channels.emplace_back(static_cast<IFdtChannel*>(channel));
    }
    collection->channels.resize(count);
    return collection_.CopyTo(channels);
  }

  // IDtmActiveXInformation
  STDMETHOD(GetActiveXGuid)(BSTR call, BSTR* classId) override {
    if (!classId) return E_POINTER;
    const std::u16string id = FunctionIdOf(call);
    state_->Log(u"GetActiveXGuid " + id);
    std::u16string text;
    if (!state_->Text(u"ActiveXGuid." + id, text)) state_->Text(u"ActiveXGuid", text);
    *classId = NewBstr(text);
    return S_OK;
  }
  STDMETHOD(GetActiveXProgId)(BSTR, BSTR*) override { return E_NOTIMPL; }

  // IDtmApplication
  STDMETHOD(StartApplication)(BSTR invokeId, BSTR call, BSTR title, VARIANT_BOOL* result) override {
    state_->Log(u"StartApplication " + FunctionIdOf(call) + u" " + BstrText(title) + u" " + BstrText(invokeId));
    return state_->Reply(u"StartApplication", result);
  }
  STDMETHOD(ExitApplication)(BSTR invokeId, VARIANT_BOOL* result) override {
    state_->Log(u"ExitApplication " + BstrText(invokeId));
    const HRESULT hr = state_->Reply(u"ExitApplication", result);
    if (hr == S_OK && *result == VARIANT_TRUE) {
      if (auto events = FrameEvents()) events->OnApplicationClosed(invokeId);
    }
    return hr;
  }

  // IPrivateDtm: a registered control is kept (a reference) and logged with its function id; the control
  // let go reports its close to the frame as the DTM's controls do.
  STDMETHOD(RegisterActiveXControl)(IPrivateDtmActiveXControl* control) override {
    LONG functionId = 0;
    CComPtr<IPrivateDtmActiveXControlInformation> information;
    if (control)
      control->QueryInterface(IID_IPrivateDtmActiveXControlInformation, reinterpret_cast<void**>(&information));
    if (information) information->GetFunctionId(&functionId);
    state_->Log(u"RegisterActiveXControl " + Number(functionId));
    if (control == nullptr || state_->Status(u"RegisterActiveXControl") != S_OK) return E_FAIL;
    std::lock_guard guard(controlsLock_);
    controls_.emplace_back(control);
    return S_OK;
  }
  // "UnregisterActiveXControl": 1 lets the control go, 0 keeps it (VARIANT_FALSE), -1 fails the call.
  STDMETHOD(UnregisterActiveXControl)
  (IPrivateDtmActiveXControl* control, BSTR invokeId, VARIANT_BOOL* result) override {
    state_->Log(u"UnregisterActiveXControl " + BstrText(invokeId));
    const HRESULT hr = state_->Reply(u"UnregisterActiveXControl", result);
    if (hr != S_OK || result == nullptr || *result != VARIANT_TRUE) return hr;
    {
      std::lock_guard guard(controlsLock_);
      const auto found =
          std::find_if(controls_.begin(), controls_.end(), [&](const auto& held) { return held.p == control; });
      if (found == controls_.end()) {
        *result = VARIANT_FALSE;
        return S_OK;
      }
      controls_.erase(found);
    }
    if (auto events = FrameEvents()) events->OnApplicationClosed(invokeId);
    return S_OK;
  }
  STDMETHOD(IsOnline)(VARIANT_BOOL* online) override { return state_->Reply(u"IsOnline", online, 0); }
  STDMETHOD(IsConnected)(VARIANT_BOOL* connected) override { return state_->Reply(u"IsConnected", connected, 0); }

  // IPrivateDtmRefreshParameter
  STDMETHOD(SetRefreshRate)(ULONG rate) override {
    state_->Log(u"SetRefreshRate " + Number(rate));
    return state_->Status(u"SetRefreshRate");
  }
  STDMETHOD(GetRefreshRate)(ULONG*) override { return E_NOTIMPL; }
  STDMETHOD(StartRefresh)() override {
    state_->Log(u"StartRefresh");
    if (state_->Status(u"StartRefresh") != S_OK) return E_FAIL;
    refreshing_ = true;
    return S_OK;
  }
  STDMETHOD(StopRefresh)() override {
    state_->Log(u"StopRefresh");
    if (state_->Status(u"StopRefresh") != S_OK) return E_FAIL;
    refreshing_ = false;
    return S_OK;
  }
  STDMETHOD(IsStoppedRefresh)(VARIANT_BOOL* stopped) override {
    if (!stopped) return E_POINTER;
    if (state_->HasAnswer(u"IsStoppedRefresh")) return state_->Reply(u"IsStoppedRefresh", stopped);
    *stopped = refreshing_ ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
  }
  STDMETHOD(SuspendRefresh)(VARIANT_BOOL children) override {
    state_->Log(u"SuspendRefresh " + Number(children));
    return state_->Status(u"SuspendRefresh");
  }
  STDMETHOD(ResumeRefresh)(VARIANT_BOOL children) override {
    state_->Log(u"ResumeRefresh " + Number(children));
    return state_->Status(u"ResumeRefresh");
  }
  STDMETHOD(IsSuspendedRefresh)(VARIANT_BOOL* suspended) override {
    if (suspended) *suspended = VARIANT_FALSE;
    return S_OK;
  }

  // IPrivateDtmParameter
  STDMETHOD(SetPrivateParameter)(BSTR name, VARIANT value) override {
    state_->Log(u"SetPrivateParameter " + BstrText(name) + u"=" + VariantText(value));
    if (state_->Status(u"SetPrivateParameter") != S_OK) return E_FAIL;
    std::lock_guard guard(parametersLock_);
    VARIANT& stored = parameters_[BstrText(name)];
    VariantClear(&stored);
    return VariantCopy(&stored, &value);
  }
  STDMETHOD(GetPrivateParameter)(BSTR name, VARIANT* value) override {
    if (!value) return E_POINTER;
    std::lock_guard guard(parametersLock_);
    const auto found = parameters_.find(BstrText(name));
    if (found == parameters_.end()) return E_FAIL;
    VariantClear(value);
    return VariantCopy(value, &found->second);
  }

  // IPrivateAdjustmentServer
  STDMETHOD(DoAdjustment)(VARIANT_BOOL conditionally) override {
    state_->Log(u"DoAdjustment " + Number(conditionally));
    return state_->Status(u"DoAdjustment");
  }
  STDMETHOD(RegisterAdjustmentClient)(IPrivateAdjustmentClient* client) override {
    state_->Log(client ? u"RegisterAdjustmentClient" : u"RegisterAdjustmentClient null");
    return client ? state_->Status(u"RegisterAdjustmentClient") : E_FAIL;
  }
  STDMETHOD(UnregisterAdjustmentClient)(IPrivateAdjustmentClient* client) override {
    state_->Log(client ? u"UnregisterAdjustmentClient" : u"UnregisterAdjustmentClient null");
    return client ? state_->Status(u"UnregisterAdjustmentClient") : E_FAIL;
  }
  // The words are the answers "SoftwareVersion", "HardwareVersion", "ApplicationNumber", "ApplicationVersion".
  STDMETHOD(GetVersion)(WORD* a, WORD* b, WORD* c, WORD* d) override {
    if (!a || !b || !c || !d) return E_POINTER;
    state_->Log(u"GetVersion");
    if (state_->Status(u"GetVersion") != S_OK) return E_FAIL;
    *a = static_cast<WORD>(state_->Answer(u"SoftwareVersion", 0));
    *b = static_cast<WORD>(state_->Answer(u"HardwareVersion", 0));
    *c = static_cast<WORD>(state_->Answer(u"ApplicationNumber", 0));
    *d = static_cast<WORD>(state_->Answer(u"ApplicationVersion", 0));
    return S_OK;
  }
  STDMETHOD(AddVersionFile)(WORD a, WORD b, WORD c, WORD d, BSTR path) override {
    state_->Log(u"AddVersionFile " + Versions(a, b, c, d) + u" " + BstrText(path));
    return state_->Status(u"AddVersionFile");
  }
  // The texts "VersionFile" and "FirmwareName"; fails without the first.
  STDMETHOD(GetVersionFile)(WORD a, WORD b, WORD c, WORD d, BSTR* path, BSTR* name) override {
    if (!path || !name) return E_POINTER;
    state_->Log(u"GetVersionFile " + Versions(a, b, c, d));
    std::u16string file, firmware;
    if (!state_->Text(u"VersionFile", file)) return E_FAIL;
    state_->Text(u"FirmwareName", firmware);
    *path = NewBstr(file);
    *name = NewBstr(firmware);
    return S_OK;
  }
  STDMETHOD(UpdateVersionFile)(WORD a, WORD b, WORD c, WORD d, BSTR path) override {
    state_->Log(u"UpdateVersionFile " + Versions(a, b, c, d) + u" " + BstrText(path));
    return state_->Status(u"UpdateVersionFile");
  }
  STDMETHOD(DeleteVersionFile)(WORD a, WORD b, WORD c, WORD d) override {
    state_->Log(u"DeleteVersionFile " + Versions(a, b, c, d));
    return state_->Status(u"DeleteVersionFile");
  }
  STDMETHOD(DeleteAllVersionFiles)() override {
    state_->Log(u"DeleteAllVersionFiles");
    return state_->Status(u"DeleteAllVersionFiles");
  }
  STDMETHOD(CloseAllNonValidControls)() override {
    state_->Log(u"CloseAllNonValidControls");
    return state_->Status(u"CloseAllNonValidControls");
  }

  // IControllerSpecific
  STDMETHOD(UnusedControllerSpecific)(LONG, LONG) override { return E_FAIL; }
  STDMETHOD(GetModulePath)(BSTR* path) override {
    if (!path) return E_POINTER;
    std::u16string text;
    if (!state_->Text(u"ModulePath", text)) text = korvel::text::Utf8ToUtf16(korvel::system::OwnModulePath());
    *path = NewBstr(text);
    return S_OK;
  }

  // IPersistStreamInit: the state text as its length in characters and the characters.
  STDMETHOD(GetClassID)(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = ClassId();
    return S_OK;
  }
  STDMETHOD(IsDirty)() override { return S_FALSE; }
  STDMETHOD(Load)(IStream* stream) override {
    if (!stream) return E_POINTER;
    DWORD length = 0;
    ULONG got = 0;
    if (state_->Status(u"Load") != S_OK || FAILED(stream->Read(&length, 4, &got)) || got != 4 || length > (1u << 16)) {
      state_->Log(u"Load failed");
      return E_FAIL;
    }
    std::u16string text(length, u'\0');
    if (length && (FAILED(stream->Read(text.data(), length * 2, &got)) || got != length * 2)) return E_FAIL;
    state_->SetText(u"State", text);
    state_->Log(u"Load " + text);
    return S_OK;
  }
  STDMETHOD(Save)(IStream* stream, BOOL) override {
    if (!stream) return E_POINTER;
    state_->Log(u"Save");
    if (state_->Status(u"Save") != S_OK) return E_FAIL;
    std::u16string text;
    state_->Text(u"State", text);
    const DWORD length = static_cast<DWORD>(text.size());
    ULONG written = 0;
    stream->Write(&length, 4, &written);
    stream->Write(text.data(), length * 2, &written);
    return S_OK;
  }
  STDMETHOD(GetSizeMax)(ULARGE_INTEGER*) override { return E_NOTIMPL; }
  STDMETHOD(InitNew)() override {
    state_->Log(u"PersistInitNew");
    return S_OK;
  }

  // IDtmFunctionInstances
  STDMETHOD(GetMaxOpenInstances)(BSTR, LONG* maximum) override {
    if (!maximum) return E_POINTER;
    *maximum = state_->Answer(u"MaxInstances", 0);
    return S_OK;
  }

  // IDtmParameter: the text "Parameters" (unset: the call fails).
  STDMETHOD(GetParameters)(BSTR path, BSTR* parameters) override {
    if (!parameters) return E_POINTER;
    state_->Log(u"GetParameters " + BstrText(path));
    std::u16string text;
    if (!state_->Text(u"Parameters", text)) return E_FAIL;
    *parameters = NewBstr(text);
    return S_OK;
  }
  STDMETHOD(SetParameters)(BSTR path, BSTR, VARIANT_BOOL* result) override {
    state_->Log(u"SetParameters " + BstrText(path));
    return state_->Reply(u"SetParameters", result);
  }

  // IDeviceParameter
  STDMETHOD(SetDeviceParameter)(BSTR name, VARIANT value, VARIANT_BOOL backup, VARIANT_BOOL passOn) override {
    state_->Log(u"SetDeviceParameter " + BstrText(name) + u"=" + VariantText(value) + u" " + Number(backup) + u" " +
                Number(passOn));
    return state_->Status(u"SetDeviceParameter");
  }
  STDMETHOD(RestoreDeviceParameter)(BSTR name, VARIANT_BOOL passOn) override {
    state_->Log(u"RestoreDeviceParameter " + BstrText(name) + u" " + Number(passOn));
    return state_->Status(u"RestoreDeviceParameter");
  }
  // The text "DeviceParameter.<name>" (unset: the call fails).
  STDMETHOD(GetDeviceParameter)(BSTR name, VARIANT* value) override {
    if (!value) return E_POINTER;
    state_->Log(u"GetDeviceParameter " + BstrText(name));
    std::u16string text;
    if (!state_->Text(u"DeviceParameter." + BstrText(name), text)) return E_FAIL;
    VariantClear(value);
    value->vt = VT_BSTR;
    value->bstrVal = NewBstr(text);
    return S_OK;
  }
  STDMETHOD(SaveDeviceParameters)() override { return state_->Status(u"SaveDeviceParameters"); }
  STDMETHOD(ActivateDeviceParameters)() override { return state_->Status(u"ActivateDeviceParameters"); }

  // ISafetyControl
  STDMETHOD(GotoSaveState)(VARIANT_BOOL backup, VARIANT_BOOL forward) override {
    state_->Log(u"GotoSaveState " + Number(backup) + u" " + Number(forward));
    return state_->Status(u"GotoSaveState");
  }
  STDMETHOD(RestoreState)(VARIANT_BOOL forward) override {
    state_->Log(u"RestoreState " + Number(forward));
    return state_->Status(u"RestoreState");
  }

  // IPrivateCommand
  STDMETHOD(InvokePrivateCommand)(VARIANT_BOOL flag) override {
    state_->Log(u"InvokePrivateCommand " + Number(flag));
    return state_->Status(u"InvokePrivateCommand");
  }

  // IHelp: logged; the frame's answer for a request it took (S_FALSE), E_FAIL with "ShowHelp" -1.
  STDMETHOD(ShowHelp)(LONG number, BSTR text1, BSTR text2, LONG a, LONG b, LONG c, LONG d, LONG e) override {
    state_->Log(u"ShowHelp " + HelpRecord(number, text1, text2, a, b, c, d, e));
    return state_->Status(u"ShowHelp") == S_OK ? S_FALSE : E_FAIL;
  }
  STDMETHOD(ShowHelpTopic)(LONG number, BSTR text1, BSTR text2, LONG a, LONG b, LONG c, LONG d, LONG e) override {
    state_->Log(u"ShowHelpTopic " + HelpRecord(number, text1, text2, a, b, c, d, e));
    return state_->Status(u"ShowHelpTopic") == S_OK ? S_FALSE : E_FAIL;
  }

  // IInterfaceProvider: the options server of the frame's container (from Environment), handed out without
  // a reference as the device DTM hands it out; E_FAIL without one or with "NoOptions".
  STDMETHOD(GetInterface)(IOptionsServer** options) override {
    if (options == nullptr) return E_POINTER;
    *options = nullptr;
    state_->Log(u"GetInterface");
    if (!container_ || Hidden(u"NoOptions")) return E_FAIL;
    CComPtr<IOptionsServer> server;
    if (FAILED(container_->QueryInterface(IID_IOptionsServer, reinterpret_cast<void**>(&server))) || !server) {
      return E_FAIL;
    }
    *options = server;  // the container keeps it alive
    return S_OK;
  }

  // IParameterDictionary, IParameterDictionary2 (TestParameters.h)
  STDMETHOD(GetParameterDictionary)(BSTR* image) override { return Parameters().GetParameterDictionary(image); }
  STDMETHOD(GetParameter)(WORD index, BYTE subIndex, BSTR* image) override {
    return Parameters().GetParameter(index, subIndex, image);
  }
  // The filters: "FilterNames" (names separated by "|"; without it E_NOTIMPL; "NullFilterEnumerator" 1:
  // success with no enumerator), "Filter.<name>" (its XML; without it E_FAIL), "SelectedFilter" (the
  // selected name; without it E_FAIL), "DefinedFilter" (the name DefineParameterFilter answers; without it
  // E_FAIL). Log lines: "SetSelectedParameterFilter <name>", "DefineParameterFilter <name>".
  STDMETHOD(GetParameterFilterNames)(IEnumVARIANT** names) override {
    std::u16string text;
    if (names == nullptr || !state_->Text(u"FilterNames", text)) return E_NOTIMPL;
    *names = nullptr;
    if (state_->Answer(u"NullFilterEnumerator", 0) == 1) return S_OK;
    std::vector<std::u16string> items;
    for (std::size_t start = 0; !text.empty() && start <= text.size();) {
      const std::size_t end = std::min(text.find(u'|', start), text.size());
      items.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    CComObject<CNameEnumerator>* made = nullptr;
    if (FAILED(CComObject<CNameEnumerator>::CreateInstance(&made))) return E_FAIL;
    made->names_ = std::move(items);
    made->AddRef();
    *names = made;
    return S_OK;
  }
  STDMETHOD(GetParameterFilter)(BSTR name, BSTR* xml) override {
    std::u16string text;
    if (xml == nullptr || !state_->Text(u"Filter." + BstrText(name), text)) return E_FAIL;
    *xml = korvel::com::NewBstr(text);
    return S_OK;
  }
  STDMETHOD(SetSelectedParameterFilter)(BSTR name) override {
    state_->Log(u"SetSelectedParameterFilter " + BstrText(name));
    state_->SetText(u"SelectedFilter", BstrText(name));
    return S_OK;
  }
  STDMETHOD(GetSelectedParameterFilter)(BSTR* name) override {
    std::u16string text;
    if (name == nullptr || !state_->Text(u"SelectedFilter", text)) return E_FAIL;
    *name = korvel::com::NewBstr(text);
    return S_OK;
  }
  STDMETHOD(DefineParameterFilter)(BSTR* name) override {
    std::u16string text;
    if (name == nullptr) return E_FAIL;
    state_->Log(u"DefineParameterFilter " + BstrText(*name));
    if (!state_->Text(u"DefinedFilter", text)) return E_FAIL;
    korvel::com::ReplaceBstr(*name, korvel::com::NewBstr(text));
    return S_OK;
  }
  // The log says whether the caller asked for the device's values ("device") or the DTM's ("dtm").
  STDMETHOD(SaveAllParameters)(VARIANT_BOOL* result, VARIANT_BOOL fromDevice) override {
    state_->Log(std::u16string(u"SaveAllParameters ") + (fromDevice == VARIANT_TRUE ? u"device" : u"dtm"));
    return state_->Reply(u"SaveAllParameters", result);
  }
  STDMETHOD(RestoreDefaultParameters)(VARIANT_BOOL* result, VARIANT_BOOL inDevice) override {
    state_->Log(std::u16string(u"RestoreDefaultParameters ") + (inDevice == VARIANT_TRUE ? u"device" : u"dtm"));
    return state_->Reply(u"RestoreDefaultParameters", result);
  }
  STDMETHOD(IsParameterSupported)(WORD index, BYTE subIndex, VARIANT_BOOL* result) override {
    return Parameters().IsParameterSupported(index, subIndex, result);
  }
  STDMETHOD(IsParameterWritable)(WORD index, BYTE subIndex, VARIANT_BOOL* result) override {
    return Parameters().IsParameterWritable(index, subIndex, result);
  }
  STDMETHOD(IsParameterReadable)(WORD index, BYTE subIndex, VARIANT_BOOL* result) override {
    return Parameters().IsParameterReadable(index, subIndex, result);
  }
  STDMETHOD(ConnectParameter)
  (BSTR invokeId, IParameterDictionaryEvents* events, WORD index, BYTE subIndex, IParameterModel** model) override {
    return Parameters().ConnectParameter(invokeId, events, index, subIndex, model);
  }
  STDMETHOD(DisconnectParameter)(BSTR invokeId, IParameterModel* model) override {
    return Parameters().DisconnectParameter(invokeId, model);
  }
  STDMETHOD(DisconnectAllParameters)(BSTR invokeId) override { return Parameters().DisconnectAllParameters(invokeId); }
  STDMETHOD(SetParameterValue)(WORD, BYTE, ULONG, BYTE*, ULONG*) override { return E_NOTIMPL; }
  STDMETHOD(GetParameterValue)(WORD, BYTE, ULONG, BYTE*, ULONG*, ULONG*) override { return E_NOTIMPL; }
  STDMETHOD(GetErrorInfo)(ULONG errorCode, BSTR* text) override { return Parameters().GetErrorInfo(errorCode, text); }
  STDMETHOD(ParameterDictionary2Request)(VARIANT_BOOL* result, VARIANT_BOOL, VARIANT_BOOL) override {
    state_->Log(u"ParameterDictionary2Request");
    return state_->Reply(u"ParameterDictionary2", result);
  }

  // IControllerMonitor, IDataRecorder, IDataRecorderExportImport: logged and scripted.
  STDMETHOD(ShowPropertiesDialog)(BSTR url) override {
    state_->Log(u"ShowPropertiesDialog " + BstrText(url));
    return state_->Status(u"ShowPropertiesDialog");
  }
  // The byte image of the text "DataRecorder"; fails without it.
  STDMETHOD(GetDataRecorder)(BSTR* image) override {
    if (!image) return E_POINTER;
    state_->Log(u"GetDataRecorder");
    return ByteImage(u"DataRecorder", image);
  }
  // Takes over the image (freed on every path), as the device DTM does; the result is "ExportResult" (0),
  // given also when the call fails, as the device DTM reports why.
  STDMETHOD(ExportRecordedData)(BSTR path, BSTR image, VARIANT_BOOL readFromDevice, LONG* result) override {
    korvel::com::CComBSTR taken = korvel::com::CComBSTR::Adopt(image);
    state_->Log(u"ExportRecordedData " + BstrText(path) + u" " + Number(taken.ByteLength()) + u" " +
                Number(readFromDevice));
    if (result) *result = state_->Answer(u"ExportResult", 0);
    if (state_->Status(u"ExportRecordedData") != S_OK) return E_FAIL;
    // The text "ExportedData" (one byte a character) is written to the path, as the device DTM writes its file.
    std::u16string content;
    if (state_->Text(u"ExportedData", content)) {
      std::ofstream out(korvel::text::Utf16ToUtf8(BstrText(path)), std::ios::binary);
      for (const char16_t c : content) out.put(static_cast<char>(c));
      if (!out) return E_FAIL;
    }
    return S_OK;
  }
  // The byte image of the text "ImportedData"; the result is "ImportResult" (0).
  STDMETHOD(ImportRecordedData)(BSTR path, BSTR* image, LONG* result) override {
    if (!image) return E_POINTER;
    state_->Log(u"ImportRecordedData " + BstrText(path));
    if (result) *result = state_->Answer(u"ImportResult", 0);
    return ByteImage(u"ImportedData", image);
  }

  // ITestScript
  STDMETHOD(RaiseEvent)(BSTR name, BSTR key, VARIANT_BOOL success) override {
    auto events = FrameEvents();
    if (!events) return E_FAIL;
    const std::u16string event = BstrText(name);
    if (event == u"ApplicationClosed") return events->OnApplicationClosed(key);
    if (event == u"InvokeFunctionFinished") return events->OnInvokedFunctionFinished(key, success);
    if (event == u"PreparedToRelease") return events->OnPreparedToRelease(key);
    if (event == u"PreparedToReleaseCommunication") return events->OnPreparedToReleaseCommunication(key);
    if (event == u"OnlineStateChanged") return events->OnOnlineStateChanged(key, success);
    return E_INVALIDARG;
  }
  STDMETHOD(GetReferenceCount)(LONG* count) override {
    if (!count) return E_POINTER;
    *count = m_dwRef.load();
    return S_OK;
  }

 protected:
  virtual const CLSID& ClassId() const = 0;
  ScriptState& State() override { return *state_; }
  // The private parameters a device DTM answers its communication DTM: no proxy, no node id, 1 Mbit/s.
  void SetDeviceDefaults() {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = NewBstr(u"");
    parameters_[u"ProxyProgId"] = value;
    value.vt = VT_UI1;
    value.bVal = 0;
    parameters_[u"NodeId"] = value;
    value.vt = VT_UI4;
    value.ulVal = 1000000;
    parameters_[u"DefaultTransferRate"] = value;
  }

 private:
  bool Hidden(const std::u16string& word) { return state_->Answer(word, 0) != 0; }
  BSTR Tag() {
    tagArgument_.Attach(NewBstr(systemTag_));
    return tagArgument_;
  }
  CComPtr<IDtmEvents> FrameEvents() {
    CComPtr<IDtmEvents> events;
    if (container_ && state_->Answer(u"Events") != 0) {
      container_->QueryInterface(IID_IDtmEvents, reinterpret_cast<void**>(&events));
    }
    return events;
  }
  // A byte BSTR of the script text, one byte a character; fails without the text.
  HRESULT ByteImage(const std::u16string& name, BSTR* out) {
    std::u16string text;
    if (!state_->Text(name, text)) return E_FAIL;
    std::string bytes(text.begin(), text.end());
    *out = SysAllocStringByteLen(bytes.data(), static_cast<UINT>(bytes.size()));
    return *out || bytes.empty() ? S_OK : E_OUTOFMEMORY;
  }
  static std::u16string Versions(WORD a, WORD b, WORD c, WORD d) {
    return Number(a) + u"." + Number(b) + u"." + Number(c) + u"." + Number(d);
  }

  // A BSTR that lives until the next one.
  class OwnedBstr {
   public:
    ~OwnedBstr() { SysFreeString(text_); }
    void Attach(BSTR text) {
      SysFreeString(text_);
      text_ = text;
    }
    operator BSTR() const { return text_; }

   private:
    BSTR text_ = nullptr;
  };

  std::shared_ptr<ScriptState> state_;
  std::u16string systemTag_;
  OwnedBstr tagArgument_;
  CComPtr<IFdtContainer> container_;
  bool refreshing_ = false;
  std::mutex channelsLock_;
  CComPtr<IFdtChannelCollection> collection_;
  std::mutex parametersLock_;
  std::map<std::u16string, VARIANT> parameters_;
  std::mutex controlsLock_;
  std::vector<CComPtr<IPrivateDtmActiveXControl>> controls_;
  std::once_flag parametersMade_;
  std::unique_ptr<TestParameters> testParameters_;

  TestParameters& Parameters() {
    std::call_once(parametersMade_, [this] { testParameters_ = std::make_unique<TestParameters>(state_); });
    return *testParameters_;
  }
  static std::u16string HelpRecord(LONG id, BSTR text1, BSTR text2, LONG a, LONG b, LONG c, LONG d, LONG e) {
    return Number(id) + u" [" + BstrText(text1) + u"] [" + BstrText(text2) + u"] " + Number(a) + u" " + Number(b) +
           u" " + Number(c) + u" " + Number(d) + u" " + Number(e);
  }
};

// The prefix of a new DTM's entries in the default script (the controls' module makes no DTM).
[[maybe_unused]] const char16_t* ScriptPrefix(const CLSID& clsid) {
  if (IsEqualCLSID(clsid, CLSID_TestCommDtm)) return u"CommDtm.";
  if (IsEqualCLSID(clsid, CLSID_TrennickDtm)) return u"Trennick.";
  if (IsEqualCLSID(clsid, CLSID_SaldrowDtm)) return u"Saldrow.";
  if (IsEqualCLSID(clsid, CLSID_DtmVantraDtm)) return u"DtmVantra.";
  return u"DeviceDtm.";
}

template <const CLSID* Clsid>
class CTestDtm : public CTestDtmBase, public CComCoClass<CTestDtm<Clsid>, Clsid> {
 public:
  DECLARE_NOT_AGGREGATABLE(CTestDtm)
  DECLARE_CLASS_REGISTRATION({.description = u"FDT test DTM"})

  CTestDtm() {
    State().CopyFrom(Defaults(), ScriptPrefix(*Clsid));
    const bool communication = IsEqualCLSID(*Clsid, CLSID_TestCommDtm) || IsEqualCLSID(*Clsid, CLSID_TrennickDtm) ||
                               IsEqualCLSID(*Clsid, CLSID_SaldrowDtm);
    if (!communication) SetDeviceDefaults();
  }

 protected:
  const CLSID& ClassId() const override { return *Clsid; }
};

// --- controls -------------------------------------------------------------------------------------------

// The window a test control makes inside its container's window: it paints its text (the invoke id).
class CTestControlWindow : public CWnd {
 public:
  void OnPaint() {
    CPaintDC dc(this);
    CRect area;
    GetClientRect(&area);
    dc.FillSolidRect(&area, RGB(255, 255, 240));
    dc.DrawText(GetWindowText(), &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestControlWindow, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

class CTestControlBase : public korvel::com::CComObjectRootEx<korvel::com::CComMultiThreadModel>,
                         public IDispatchImpl<IDtmActiveXControl>,
                         public IPrivateDtmActiveXControlFunction,
                         public IPrivateDtmActiveXControl,
                         public IPrivateDtmActiveXControlInformation,
                         public IOleObject,
                         public IOleInPlaceObject,
                         public ScriptImpl<ITestScript> {
 public:
  // A control starts with the "Control." entries of the module's default script (it is created by the
  // container, before a test can reach it).
  explicit CTestControlBase(bool offersFunction) : offersFunction_(offersFunction) {
    state_.CopyFrom(Defaults(), u"Control.");
  }
  // The default script's log records that a control went (tests cannot reach one their container let go).
  ~CTestControlBase() {
    DestroyOwnWindow();
    Defaults().Log(u"Control released");
  }

  HRESULT _InternalQueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
      *object = static_cast<IDispatch*>(static_cast<IDtmActiveXControl*>(this));
      static_cast<IDtmActiveXControl*>(this)->AddRef();
      return S_OK;
    }
    if (Offer<IDtmActiveXControl>(iid, this, object) || Offer<ITestScript>(iid, this, object)) return S_OK;
    if (offersFunction_ && Offer<IPrivateDtmActiveXControlFunction>(iid, this, object)) return S_OK;
    if (Offer<IPrivateDtmActiveXControl>(iid, this, object)) return S_OK;
    if (state_.Answer(u"NoInformation", 0) == 0 && Offer<IPrivateDtmActiveXControlInformation>(iid, this, object)) {
      return S_OK;
    }
    if (state_.Answer(u"NoOleObject", 0) == 0 && Offer<IOleObject>(iid, this, object)) return S_OK;
    if (state_.Answer(u"NoInPlaceObject", 0) == 0) {
      if (Offer<IOleInPlaceObject>(iid, this, object)) return S_OK;
      if (Offer<IOleWindow>(iid, static_cast<IOleWindow*>(static_cast<IOleInPlaceObject*>(this)), object)) return S_OK;
    }
    return E_NOINTERFACE;
  }

  // IOleObject: the slots of in-place containment; the others answer E_NOTIMPL. Each call is logged.
  STDMETHOD(SetClientSite)(IOleClientSite* site) override {
    state_.Log(site ? u"SetClientSite" : u"SetClientSite null");
    if (site && state_.Status(u"SetClientSite") != S_OK) return E_FAIL;
    site_ = site;
    return S_OK;
  }
  STDMETHOD(GetClientSite)(IOleClientSite** site) override {
    if (!site) return E_POINTER;
    *site = site_;
    if (*site) (*site)->AddRef();
    return S_OK;
  }
  STDMETHOD(SetHostNames)(LPCOLESTR, LPCOLESTR) override { return E_NOTIMPL; }
  STDMETHOD(Close)(DWORD saveOption) override {
    state_.Log(u"Close " + Number(saveOption));
    DestroyOwnWindow();
    return S_OK;
  }
  STDMETHOD(SetMoniker)(DWORD, IMoniker*) override { return E_NOTIMPL; }
  STDMETHOD(GetMoniker)(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHOD(InitFromData)(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  STDMETHOD(GetClipboardData)(DWORD, IDataObject**) override { return E_NOTIMPL; }
  // In-place activation makes the control's window inside `parent`; the control's language is the
  // parent's text, of which it reads at most 99 characters ("NoWindow" 1: it makes no window).
  STDMETHOD(DoVerb)(LONG verb, LPMSG, IOleClientSite*, LONG, HWND parent, LPCRECT position) override {
    state_.Log(u"DoVerb " + Number(verb));
    if (verb != OLEIVERB_INPLACEACTIVATE) return E_NOTIMPL;
    if (state_.Status(u"DoVerb") != S_OK) return E_FAIL;
    CWnd* container = CWnd::FromHandle(parent);
    if (!container || !position) return E_INVALIDARG;
    WCHAR language[100] = {};
    container->GetWindowText(language, 100);
    language_ = language;
    state_.Log(u"Language " + language_);
    if (window_ || state_.Answer(u"NoWindow", 0) != 0) return S_OK;
    auto window = std::make_unique<CTestControlWindow>();
    if (!window->Create(nullptr, invokeId_.c_str(), WS_CHILD | WS_VISIBLE, *position, container, 0)) return E_FAIL;
    window_ = std::move(window);
    return S_OK;
  }
  STDMETHOD(EnumVerbs)(IEnumOLEVERB**) override { return E_NOTIMPL; }
  STDMETHOD(Update)() override {
    state_.Log(u"Update");
    return S_OK;
  }
  STDMETHOD(IsUpToDate)() override { return E_NOTIMPL; }
  STDMETHOD(GetUserClassID)(CLSID*) override { return E_NOTIMPL; }
  STDMETHOD(GetUserType)(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
  // The extent in HIMETRIC sizes the control's window (at the layer's 96 pixels per inch).
  STDMETHOD(SetExtent)(DWORD aspect, SIZEL* size) override {
    if (!size) return E_POINTER;
    state_.Log(u"SetExtent " + Number(aspect) + u" " + Number(size->cx) + u" " + Number(size->cy));
    if (aspect != DVASPECT_CONTENT) return E_NOTIMPL;
    extent_ = *size;
    if (window_ && window_->m_hWnd) {
      CRect placed;
      window_->GetWindowRect(&placed);
      window_->GetParent()->ScreenToClient(&placed);
      window_->MoveWindow(placed.left, placed.top, korvel::ui::HimetricToPixels(size->cx),
                          korvel::ui::HimetricToPixels(size->cy));
    }
    return S_OK;
  }
  STDMETHOD(GetExtent)(DWORD aspect, SIZEL* size) override {
    if (!size) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return E_NOTIMPL;
    *size = extent_;
    return S_OK;
  }
  STDMETHOD(Advise)(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  STDMETHOD(Unadvise)(DWORD) override { return E_NOTIMPL; }
  STDMETHOD(EnumAdvise)(IEnumSTATDATA**) override { return E_NOTIMPL; }
  STDMETHOD(GetMiscStatus)(DWORD, DWORD*) override { return E_NOTIMPL; }
  STDMETHOD(SetColorScheme)(LOGPALETTE*) override { return E_NOTIMPL; }

  // IOleInPlaceObject
  STDMETHOD(GetWindow)(HWND* window) override {
    if (!window) return E_POINTER;
    *window = window_ ? window_->m_hWnd : nullptr;
    return *window ? S_OK : E_FAIL;
  }
  STDMETHOD(ContextSensitiveHelp)(BOOL) override { return E_NOTIMPL; }
  STDMETHOD(InPlaceDeactivate)() override {
    state_.Log(u"InPlaceDeactivate");
    DestroyOwnWindow();
    return S_OK;
  }
  STDMETHOD(UIDeactivate)() override { return E_NOTIMPL; }
  STDMETHOD(SetObjectRects)(LPCRECT, LPCRECT) override { return E_NOTIMPL; }
  STDMETHOD(ReactivateAndUndo)() override { return E_NOTIMPL; }

  // IPrivateDtmActiveXControl: each call is logged and fails when its answer is -1; the queries answer the
  // control's state unless scripted.
  STDMETHOD(Connect)() override { return Change(u"Connect", connected_, true); }
  STDMETHOD(Disconnect)() override { return Change(u"Disconnect", connected_, false); }
  STDMETHOD(IsConnected)(VARIANT_BOOL* connected) override { return StateOf(u"IsConnected", connected_, connected); }
  STDMETHOD(StartRefresh)() override { return Change(u"StartRefresh", refreshing_, true); }
  STDMETHOD(SetRefreshRate)(ULONG rate) override {
    state_.Log(u"SetRefreshRate " + Number(rate));
    return state_.Status(u"SetRefreshRate");
  }
  STDMETHOD(GetRefreshRate)(ULONG* rate) override {
    if (!rate) return E_POINTER;
    *rate = 0;
    return S_OK;
  }
  STDMETHOD(IsRefreshing)(VARIANT_BOOL* refreshing) override {
    return StateOf(u"IsRefreshing", refreshing_, refreshing);
  }
  STDMETHOD(StopRefresh)() override { return Change(u"StopRefresh", refreshing_, false); }
  STDMETHOD(SetOnline)() override { return Change(u"SetOnline", online_, true); }
  STDMETHOD(SetOffline)() override { return Change(u"SetOffline", online_, false); }
  STDMETHOD(IsOnline)(VARIANT_BOOL* online) override { return StateOf(u"IsOnline", online_, online); }

  // IPrivateDtmActiveXControlInformation: the function id "FunctionId" (unset: 0), the invoke id of Init or
  // the text "InvokeId".
  STDMETHOD(GetFunctionId)(LONG* functionId) override {
    if (!functionId) return E_POINTER;
    if (state_.Answer(u"GetFunctionId") == -1) return E_FAIL;
    *functionId = state_.Answer(u"FunctionId", 0);
    return S_OK;
  }
  STDMETHOD(GetClassId)(BSTR* classId) override {
    if (!classId) return E_POINTER;
    *classId = NewBstr(u"");
    return S_OK;
  }
  STDMETHOD(GetCoClassId)(BSTR* classId) override { return GetClassId(classId); }
  STDMETHOD(GetInvokeId)(BSTR* invokeId) override {
    if (!invokeId) return E_POINTER;
    if (state_.Answer(u"GetInvokeId") == -1) return E_FAIL;
    std::u16string text = invokeId_;
    state_.Text(u"InvokeId", text);
    *invokeId = NewBstr(text);
    return S_OK;
  }

  // IDtmActiveXControl
  STDMETHOD(Init)(BSTR invokeId, BSTR call, IDtm* dtm, VARIANT_BOOL* result) override {
    state_.Log(u"Init " + FunctionIdOf(call) + u" " + BstrText(invokeId));
    invokeId_ = BstrText(invokeId);
    dtm_ = dtm;
    if (window_) window_->SetWindowText(invokeId_);
    const HRESULT hr = state_.Reply(u"Init", result);
    // As the suite's controls do: registered with the DTM that hosts the function.
    if (hr == S_OK && state_.Answer(u"DtmControl", 0) != 0 && PrivateDtm()) {
      registeredWithDtm_ = SUCCEEDED(PrivateDtm()->RegisterActiveXControl(this));
      state_.Log(registeredWithDtm_ ? u"RegisterActiveXControl" : u"RegisterActiveXControl refused");
    }
    return hr;
  }
  STDMETHOD(PrepareToRelease)(VARIANT_BOOL* result) override {
    state_.Log(u"PrepareToRelease");
    if (registeredWithDtm_) {
      // The DTM tells the frame that the control's application closed.
      VARIANT_BOOL unregistered = VARIANT_FALSE;
      BSTR key = NewBstr(invokeId_);
      PrivateDtm()->UnregisterActiveXControl(this, key, &unregistered);
      SysFreeString(key);
      registeredWithDtm_ = false;
    }
    const HRESULT hr = state_.Reply(u"PrepareToRelease", result);
    if (hr == S_OK && *result == VARIANT_TRUE && dtm_ && state_.Answer(u"Silent", 0) == 0) {
      CComPtr<ITestScript> dtm;
      if (SUCCEEDED(dtm_->QueryInterface(IID_ITestScript, reinterpret_cast<void**>(&dtm)))) {
        BSTR name = NewBstr(u"ApplicationClosed"), key = NewBstr(invokeId_);
        dtm->RaiseEvent(name, key, state_.Answer(u"Closed") ? VARIANT_TRUE : VARIANT_FALSE);
        SysFreeString(name);
        SysFreeString(key);
      }
    }
    return hr;
  }

  // IPrivateDtmActiveXControlFunction
  STDMETHOD(RegisterEventsSource)(IPrivateDtmActiveXControlFunctionEvents* source) override {
    state_.Log(u"RegisterEventsSource");
    if (state_.Status(u"Register") != S_OK) return E_FAIL;
    source_ = source;
    return S_OK;
  }
  STDMETHOD(UnregisterEventsSource)(IPrivateDtmActiveXControlFunctionEvents* source) override {
    state_.Log(u"UnregisterEventsSource");
    if (source_ != source) return E_FAIL;
    source_.Release();
    return S_OK;
  }
  STDMETHOD(GetName)(BSTR* name) override {
    if (!name) return E_POINTER;
    std::u16string text;
    state_.Text(u"Title", text);
    *name = NewBstr(text);
    return S_OK;
  }
  STDMETHOD(Query)(LONG* value) override {
    if (!value) return E_POINTER;
    *value = state_.Answer(u"Query", 0);
    return S_OK;
  }
  STDMETHOD(SetValue)(LONG value) override {
    state_.Log(u"SetValue " + Number(value));
    return S_OK;
  }
  STDMETHOD(SetSetting)(LONG value) override {
    state_.Log(u"SetSetting " + Number(value));
    return S_OK;
  }

  // ITestScript
  STDMETHOD(RaiseEvent)(BSTR name, BSTR key, VARIANT_BOOL) override {
    if (!source_) return E_FAIL;
    const std::u16string event = BstrText(name);
    if (event == u"Text") return source_->OnText(key);
    if (event == u"Values") return source_->OnValues(1, 2);
    return E_INVALIDARG;
  }
  STDMETHOD(GetReferenceCount)(LONG* count) override {
    if (!count) return E_POINTER;
    *count = m_dwRef.load();
    return S_OK;
  }

 protected:
  ScriptState& State() override { return state_; }

 private:
  HRESULT Change(const std::u16string& call, bool& flag, bool value) {
    state_.Log(call);
    if (state_.Status(call) != S_OK) return E_FAIL;
    flag = value;
    return S_OK;
  }
  HRESULT StateOf(const std::u16string& query, bool flag, VARIANT_BOOL* answer) {
    if (!answer) return E_POINTER;
    if (state_.HasAnswer(query)) return state_.Reply(query, answer);
    *answer = flag ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

  void DestroyOwnWindow() {
    if (!window_) return;
    window_->DestroyWindow();
    window_.reset();
  }

  bool offersFunction_;
  std::unique_ptr<CTestControlWindow> window_;
  CComPtr<IOleClientSite> site_;
  SIZEL extent_{0, 0};
  std::u16string language_;
  bool connected_ = false;
  bool refreshing_ = false;
  bool online_ = false;
  ScriptState state_;
  // The private interface of the DTM of Init; null without one.
  CComPtr<IPrivateDtm> PrivateDtm() {
    CComPtr<IPrivateDtm> privateDtm;
    if (dtm_) dtm_->QueryInterface(IID_IPrivateDtm, reinterpret_cast<void**>(&privateDtm));
    return privateDtm;
  }

  std::u16string invokeId_;
  CComPtr<IDtm> dtm_;
  bool registeredWithDtm_ = false;
  CComPtr<IPrivateDtmActiveXControlFunctionEvents> source_;
};

template <const CLSID* Clsid>
class CTestControlOf : public CTestControlBase, public CComCoClass<CTestControlOf<Clsid>, Clsid> {
 public:
  CTestControlOf() : CTestControlBase(true) {}
  DECLARE_NOT_AGGREGATABLE(CTestControlOf)
  DECLARE_CLASS_REGISTRATION({.description = u"FDT test control"})
};
using CTestControl = CTestControlOf<&CLSID_TestControl>;

class CTestPlainControl : public CTestControlBase, public CComCoClass<CTestPlainControl, &CLSID_TestPlainControl> {
 public:
  CTestPlainControl() : CTestControlBase(false) {}
  DECLARE_NOT_AGGREGATABLE(CTestPlainControl)
  DECLARE_CLASS_REGISTRATION({.description = u"FDT test control without function interface"})
};

#ifdef FDT_TEST_CATALOG_DTMS
inline constexpr const CLSID* kDefaultsClass = &CLSID_TestCatalogDefaults;
#else
inline constexpr const CLSID* kDefaultsClass = &CLSID_TestNoDtm;
#endif

// A registered class that is no DTM; its script is the one new test DTMs start with.
class CTestNoDtm : public korvel::com::CComObjectRootEx<korvel::com::CComMultiThreadModel>,
                   public CComCoClass<CTestNoDtm, kDefaultsClass>,
                   public ScriptImpl<ITestScript> {
 public:
  DECLARE_NOT_AGGREGATABLE(CTestNoDtm)
  DECLARE_CLASS_REGISTRATION({.description = u"FDT test object without IDtm"})
  BEGIN_COM_MAP(CTestNoDtm)
  COM_INTERFACE_ENTRY(ITestScript)
  END_COM_MAP()
  // "Reset" forgets the whole script.
  STDMETHOD(RaiseEvent)(BSTR name, BSTR, VARIANT_BOOL) override {
    if (BstrText(name) != u"Reset") return E_NOTIMPL;
    Defaults().Reset();
    return S_OK;
  }
  STDMETHOD(GetReferenceCount)(LONG* count) override {
    if (!count) return E_POINTER;
    *count = m_dwRef.load();
    return S_OK;
  }

 protected:
  ScriptState& State() override { return Defaults(); }
};

#ifdef FDT_TEST_CATALOG_DTMS
// The catalog's module: test DTMs under the classes of the suite's three DTMs, for a test's own registry.
using CTestTrennickDtm = CTestDtm<&CLSID_TrennickDtm>;
using CTestSaldrowDtm = CTestDtm<&CLSID_SaldrowDtm>;
using CTestDtmVantraDtm = CTestDtm<&CLSID_DtmVantraDtm>;

BEGIN_OBJECT_MAP(g_objects)
OBJECT_ENTRY(CLSID_TrennickDtm, CTestTrennickDtm)
OBJECT_ENTRY(CLSID_SaldrowDtm, CTestSaldrowDtm)
OBJECT_ENTRY(CLSID_DtmVantraDtm, CTestDtmVantraDtm)
OBJECT_ENTRY(CLSID_TestCatalogDefaults, CTestNoDtm)
END_OBJECT_MAP()
#elif defined(FDT_TEST_SUITE_CONTROLS)
// The module of the suite's controls: the test control under the classes of the controls the device DTM
// names for its functions, so that the DTM's own functions open it; for a test's own registry.
BEGIN_OBJECT_MAP(g_objects)
OBJECT_ENTRY(CLSID_ParameterDictionaryCtrl, CTestControlOf<&CLSID_ParameterDictionaryCtrl>)
OBJECT_ENTRY(CLSID_ControllerMonitorCtrl, CTestControlOf<&CLSID_ControllerMonitorCtrl>)
OBJECT_ENTRY(CLSID_DataRecorderCtrl, CTestControlOf<&CLSID_DataRecorderCtrl>)
OBJECT_ENTRY(CLSID_TestNoDtm, CTestNoDtm)
END_OBJECT_MAP()
#else
using CTestCommDtm = CTestDtm<&CLSID_TestCommDtm>;
using CTestDeviceDtm = CTestDtm<&CLSID_TestDeviceDtm>;

BEGIN_OBJECT_MAP(g_objects)
OBJECT_ENTRY(CLSID_TestCommDtm, CTestCommDtm)
OBJECT_ENTRY(CLSID_TestDeviceDtm, CTestDeviceDtm)
OBJECT_ENTRY(CLSID_TestControl, CTestControl)
OBJECT_ENTRY(CLSID_TestPlainControl, CTestPlainControl)
OBJECT_ENTRY(CLSID_TestNoDtm, CTestNoDtm)
END_OBJECT_MAP()
#endif

class CTestDtmModule : public CAtlDllModuleT<CTestDtmModule> {
 public:
  CTestDtmModule() : CAtlDllModuleT(g_objects, kRegistration) {}
  static inline const korvel::com::ModuleRegistration kRegistration{};
};
CTestDtmModule g_module;

}  // namespace

KORVEL_COM_SERVER_EXPORTS(g_module)
