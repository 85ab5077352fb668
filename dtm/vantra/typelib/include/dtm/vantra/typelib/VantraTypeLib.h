#pragma once
// The private interfaces of the device DTM that its controls implement or call, and those the frame calls on
// the device DTM (its device status, its user levels and the remote control of its startup wizard). The slot order of
// each interface is its vtable order and must not change: the controls are built separately. The interface identifiers
// are fixed here once; the DTM and the controls include this header and so agree on them.
#include "fdt/typelib/PrivateInterfaces.h"
#include "platform/com/interfaces.h"
#include "platform/com/oleauto.h"

// A control's receiver of live values. Called on the DTM's refresh thread: an implementation stores the
// value and posts to its window; it never waits for the user-interface thread.
struct IParameterView : IUnknown {
  STDMETHOD(UpdateValue)(ULONG cSize, BYTE* pValue, double fMultiplier, double fOffset, BSTR unit) = 0;
};

// One connected parameter as the controls see it. Every method answers S_OK or E_FAIL.
struct IParameterModel : IUnknown {
  STDMETHOD(AddView)(BSTR invokeId, ULONG ulPriority, IParameterView* pIParameterView) = 0;
  STDMETHOD(RemoveView)(BSTR invokeId, IParameterView* pIParameterView) = 0;
  STDMETHOD(ReadValue)
  (ULONG ulSize, BYTE* pValue, ULONG* pdSizeRead, double* pfMultiplier, double* pfOffset, BSTR* pUnit,
   ULONG* pulErrorCode) = 0;
  STDMETHOD(WriteValue)(ULONG ulSize, BYTE* pValue, ULONG* pulErrorCode) = 0;
  STDMETHOD(ReadUnit)(double* pfMultiplier, double* pfOffset, BSTR* pUnit, ULONG* pulErrorCode) = 0;
  STDMETHOD(GetRange)
  (BSTR variableUniqueId, VARTYPE vt, VARIANT* pMinValue, VARIANT* pMaxValue, ULONG* pulErrorCode) = 0;
  STDMETHOD(GetEnumRangeString)
  (BSTR variableUniqueId, LONG eStringFormat, VARIANT* pEnumRange, ULONG* pulErrorCode) = 0;
  STDMETHOD(GetEnumRangeValue)(BSTR variableUniqueId, VARTYPE vt, VARIANT* pEnumRange, ULONG* pulErrorCode) = 0;
  STDMETHOD(GetErrorInfo)(ULONG ulErrorCode, BSTR* pStrErrorInfo) = 0;
};

// The controls' form of the model: the same slots; read, write and unit take the update mode last
// (0 or 1: read from the controller first, 2: answer from the parameter cache; only 0 writes).
struct IParameterModel2 : IUnknown {
  STDMETHOD(AddView)(BSTR invokeId, ULONG ulPriority, IParameterView* pIParameterView) = 0;
  STDMETHOD(RemoveView)(BSTR invokeId, IParameterView* pIParameterView) = 0;
  STDMETHOD(ReadValue)
  (ULONG ulSize, BYTE* pValue, ULONG* pdSizeRead, double* pfMultiplier, double* pfOffset, BSTR* pUnit,
   ULONG* pulErrorCode, ULONG ulMode) = 0;
  STDMETHOD(WriteValue)(ULONG ulSize, BYTE* pValue, ULONG* pulErrorCode, ULONG ulMode) = 0;
  STDMETHOD(ReadUnit)(double* pfMultiplier, double* pfOffset, BSTR* pUnit, ULONG* pulErrorCode, ULONG ulMode) = 0;
  STDMETHOD(GetRange)
  (BSTR variableUniqueId, VARTYPE vt, VARIANT* pMinValue, VARIANT* pMaxValue, ULONG* pulErrorCode) = 0;
  STDMETHOD(GetEnumRangeString)
  (BSTR variableUniqueId, LONG eStringFormat, VARIANT* pEnumRange, ULONG* pulErrorCode) = 0;
  STDMETHOD(GetEnumRangeValue)(BSTR variableUniqueId, VARTYPE vt, VARIANT* pEnumRange, ULONG* pulErrorCode) = 0;
  STDMETHOD(GetErrorInfo)(ULONG ulErrorCode, BSTR* pStrErrorInfo) = 0;
};

// The sink a control hands to ConnectParameter; the DTM asks it to let go of a model it withdraws.
struct IParameterDictionaryEvents : IUnknown {
  STDMETHOD(UpdateParameterDictionary)() = 0;
  STDMETHOD(UpdateParameterFilters)() = 0;
  STDMETHOD(ReleaseParameterModel)(IParameterModel* pIParameterModel) = 0;
};

// Asks a DTM to adjust itself to the firmware with these version words, found in the given package.
struct IPrivateAdjustmentClient : IUnknown {
  STDMETHOD(DoAdjustment)
  (WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion, BSTR filePath,
   BSTR firmwareName) = 0;
};

// The device status of the connected controller: a byte BSTR holding its archive image (language code,
// two status words, the errors and the warnings with their labels and solution kinds). E_FAIL for a null
// pointer.
struct IPrivateDtmVantraOnlineDiagnosis : IUnknown {
  STDMETHOD(GetOnlineDiagnosis)(BSTR* status) = 0;
};

// The user levels of the device description: a byte BSTR holding their archive image (a count, then per level
// its unique id, labels, role and password digest).
struct IDeviceDescription : IUnknown {
  STDMETHOD(GetUserLevels)(BSTR* userLevels) = 0;
};

// The frame's first-start wizard continues in the DTM's startup wizard: the run identifier, the function call
// document, the title, a further text, the 1-based numbers of the next and of the current page, the result
// (preset by the caller, the DTM writes it), the wizard window's left, top, right and bottom, the place the
// DTM may write the window's new rectangle to (four values) and the window to hide meanwhile. Returns when
// the DTM's wizard ends.
struct IWizardRemoteControl : IUnknown {
  STDMETHOD(RemoteControlWizard)
  (BSTR runId, BSTR functionCall, BSTR title, BSTR text, LONG nextPage, LONG currentPage, LONG* result, LONG left,
   LONG top, LONG right, LONG bottom, LONG* rectangle, ULONG_PTR hideWindow) = 0;
};

inline constexpr IID IID_IParameterView = {
    0x6B0E2A51, 0x3C7D, 0x4F2E, {0x9A, 0x41, 0x5D, 0x2C, 0x8E, 0x17, 0xB3, 0x01}};
inline constexpr IID IID_IParameterModel = {
    0x6B0E2A52, 0x3C7D, 0x4F2E, {0x9A, 0x41, 0x5D, 0x2C, 0x8E, 0x17, 0xB3, 0x01}};
inline constexpr IID IID_IParameterModel2 = {
    0x6B0E2A53, 0x3C7D, 0x4F2E, {0x9A, 0x41, 0x5D, 0x2C, 0x8E, 0x17, 0xB3, 0x01}};
inline constexpr IID IID_IParameterDictionaryEvents = {
    0x6B0E2A54, 0x3C7D, 0x4F2E, {0x9A, 0x41, 0x5D, 0x2C, 0x8E, 0x17, 0xB3, 0x01}};
inline constexpr IID IID_IPrivateAdjustmentClient = {
    0x6B0E2A55, 0x3C7D, 0x4F2E, {0x9A, 0x41, 0x5D, 0x2C, 0x8E, 0x17, 0xB3, 0x01}};
inline constexpr IID IID_IPrivateDtmVantraOnlineDiagnosis = {
    0x6B0E2A56, 0x3C7D, 0x4F2E, {0x9A, 0x41, 0x5D, 0x2C, 0x8E, 0x17, 0xB3, 0x01}};
inline constexpr IID IID_IDeviceDescription = {
    0x6B0E2A57, 0x3C7D, 0x4F2E, {0x9A, 0x41, 0x5D, 0x2C, 0x8E, 0x17, 0xB3, 0x01}};
inline constexpr IID IID_IWizardRemoteControl = {
    0x6B0E2A58, 0x3C7D, 0x4F2E, {0x9A, 0x41, 0x5D, 0x2C, 0x8E, 0x17, 0xB3, 0x01}};
// The class id the parameter model carries; it is never created by class id.
inline constexpr CLSID CLSID_ParameterModel = {
    0x6B0E2A60, 0x3C7D, 0x4F2E, {0x9A, 0x41, 0x5D, 0x2C, 0x8E, 0x17, 0xB3, 0x01}};

KORVEL_DEFINE_IID(IParameterView, IID_IParameterView);
KORVEL_DEFINE_IID(IParameterModel, IID_IParameterModel);
KORVEL_DEFINE_IID(IParameterModel2, IID_IParameterModel2);
KORVEL_DEFINE_IID(IParameterDictionaryEvents, IID_IParameterDictionaryEvents);
KORVEL_DEFINE_IID(IPrivateAdjustmentClient, IID_IPrivateAdjustmentClient);
KORVEL_DEFINE_IID(IPrivateDtmVantraOnlineDiagnosis, IID_IPrivateDtmVantraOnlineDiagnosis);
KORVEL_DEFINE_IID(IDeviceDescription, IID_IDeviceDescription);
KORVEL_DEFINE_IID(IWizardRemoteControl, IID_IWizardRemoteControl);

// --- served by the device DTM's "Dtm" object ---------------------------------------------------------------

// A flag passed to every channel of the DTM (the device DTM has none: the call does nothing).
struct IPrivateCommand : IUnknown {
  STDMETHOD(InvokePrivateCommand)(VARIANT_BOOL flag) = 0;
};

// The parameter dictionary of the controller for the controls. Images are byte BSTRs holding archive
// images. Object values cross as bytes: GetParameterValue reports the count the device returned and fills
// at most cSize bytes; device errors are 32-bit codes in pulErrorCode (0x51000001: fewer bytes written
// than given). E_FAIL without a device type or for a null result pointer.
struct IParameterDictionary : IUnknown {
  STDMETHOD(GetParameterDictionary)(BSTR* pXmlParameterDictionary) = 0;
  STDMETHOD(GetParameter)(WORD index, BYTE subIndex, BSTR* pXmlParameterDictionary) = 0;
  STDMETHOD(GetParameterFilterNames)(IEnumVARIANT** ppIEnumNames) = 0;
  STDMETHOD(GetParameterFilter)(BSTR filterName, BSTR* pXmlParameterFilter) = 0;
  STDMETHOD(SetSelectedParameterFilter)(BSTR filterName) = 0;
  STDMETHOD(GetSelectedParameterFilter)(BSTR* pFilterName) = 0;
  STDMETHOD(DefineParameterFilter)(BSTR* pSelectedParameterFilter) = 0;
  STDMETHOD(SaveAllParameters)(VARIANT_BOOL* pResult, VARIANT_BOOL showMessages) = 0;
  STDMETHOD(RestoreDefaultParameters)(VARIANT_BOOL* pResult, VARIANT_BOOL showMessages) = 0;
  STDMETHOD(IsParameterSupported)(WORD index, BYTE subIndex, VARIANT_BOOL* pResult) = 0;
  STDMETHOD(IsParameterWritable)(WORD index, BYTE subIndex, VARIANT_BOOL* pResult) = 0;
  STDMETHOD(IsParameterReadable)(WORD index, BYTE subIndex, VARIANT_BOOL* pResult) = 0;
  STDMETHOD(ConnectParameter)
  (BSTR invokeId, IParameterDictionaryEvents* pIParameterDictionaryEvents, WORD index, BYTE subIndex,
   IParameterModel** ppIParameterModel) = 0;
  STDMETHOD(DisconnectParameter)(BSTR invokeId, IParameterModel* pIParameterModel) = 0;
  STDMETHOD(DisconnectAllParameters)(BSTR invokeId) = 0;
  STDMETHOD(SetParameterValue)(WORD index, BYTE subIndex, ULONG cSize, BYTE* pValue, ULONG* pulErrorCode) = 0;
  STDMETHOD(GetParameterValue)
  (WORD index, BYTE subIndex, ULONG cSize, BYTE* pValue, ULONG* pcSizeRead, ULONG* pulErrorCode) = 0;
  STDMETHOD(GetErrorInfo)(ULONG ulErrorCode, BSTR* pStrErrorInfo) = 0;
};

// Saving all parameters with the user's confirmations.
struct IParameterDictionary2 : IUnknown {
  STDMETHOD(ParameterDictionary2Request)
  (VARIANT_BOOL* pResult, VARIANT_BOOL showMessages, VARIANT_BOOL disableStateMessage) = 0;
};

// The command catalog of a layer, and one command executed on the controller: the command archive goes in
// as a byte BSTR and the executed command comes back in its place (also when it failed). A damaged, short
// or null image gives E_FAIL.
struct ICommands : IUnknown {
  STDMETHOD(GetCommands)(LONG lLayer, BSTR* pbstrCommandInfo) = 0;
  STDMETHOD(InvokeCommand)(BSTR* pbstrCommandData, LONG lJournalHandle) = 0;
};

// The frame's options server for the controls' options clients. It is handed out WITHOUT an added
// reference: the caller must not release it. A null out-pointer gives E_POINTER.
struct IInterfaceProvider : IUnknown {
  STDMETHOD(GetInterface)(IOptionsServer** ppIOptionsServer) = 0;
};

// The controller monitor opens the properties dialog at the page a url names; S_OK when closed with OK.
struct IControllerMonitor : IUnknown {
  STDMETHOD(ShowPropertiesDialog)(BSTR url) = 0;
};

// Recorded data to and from a file. ExportRecordedData TAKES OVER the dictionary image: the DTM frees it on
// every path once the method is entered (E_FAIL paths included); the caller must not use or free it
// afterwards.
struct IDataRecorderExportImport : IUnknown {
  STDMETHOD(ExportRecordedData)
  (BSTR filePath, BSTR parameterDictionaryImage, VARIANT_BOOL readFromDevice, LONG* result) = 0;
  STDMETHOD(ImportRecordedData)(BSTR filePath, BSTR* parameterDictionaryImage, LONG* result) = 0;
};

// The data recorder description as a byte BSTR (archive image).
struct IDataRecorder : IUnknown {
  STDMETHOD(GetDataRecorder)(BSTR* pXmlDataRecorder) = 0;
};

// --- declared for the deliverables, implemented by no object of the device DTM ---------------------------
struct INetworkManagement : IUnknown {};
// The boot checks of a configuration device.
enum EBootCheck : LONG { k_eDeviceTypeCheck = 0, k_eConfigurationTimeCheck = 1 };
// The controller monitor control's events from its DTM: the configuration summary (XML text) after the
// controller's configuration may have changed.
struct IControllerMonitorEvents : IUnknown {
  STDMETHOD(OnConfigurationSummary)(BSTR summary) = 0;
};
struct IPrivateConfigurationDevice : IUnknown {};
struct IInterpolatedPositionMode : IUnknown {};
struct ICurrentMode : IUnknown {};
struct IPositionMode : IUnknown {};
struct IVelocityMode : IUnknown {};
struct IDataRecordingView : IUnknown {};
// The firmware download as an interface: the download host carries the same operations and events in
// process (dtm/vantra/firmware). The slot order is fixed; the events come in this order on the interface,
// while the host's callback reports the process text before the progress.
enum EIFirmwareDownloadState : LONG { IFDS_IDLE = 0, IFDS_RUNNING = 1, IFDS_ERROR = 2, IFDS_SUCCEEDED = 3 };
struct IFirmwareDownloadEvents : IUnknown {
  STDMETHOD(DownloadStart)() = 0;
  STDMETHOD(DownloadEnd)(VARIANT_BOOL result) = 0;
  STDMETHOD(CriticalDownloadSequenceStart)() = 0;
  STDMETHOD(CriticalDownloadSequenceStop)() = 0;
  STDMETHOD(UpdateDownloadProgress)(ULONG perMille) = 0;
  STDMETHOD(UpdateDownloadProcessText)(ULONG processId) = 0;
  STDMETHOD(UpdateDownloadHistoryText)(ULONG historyId) = 0;
};
struct IFirmwareDownload : IUnknown {
  STDMETHOD(StartDownload)(BSTR firmwareFile, IFirmwareDownloadEvents* events, VARIANT_BOOL showMessages) = 0;
  STDMETHOD(StopDownload)() = 0;
  STDMETHOD(GetDownloadState)(EIFirmwareDownloadState* state) = 0;
  STDMETHOD(GetDownloadResult)(VARIANT_BOOL* result, ULONG* errorCode) = 0;
  STDMETHOD(GetDownloadHistory)(ULONG* count, ULONG* historyIds) = 0;
  STDMETHOD(GetProcessText)(ULONG processId, BSTR* text) = 0;
  STDMETHOD(GetHistoryText)(ULONG historyId, BSTR* text, VARIANT_BOOL* success) = 0;
  STDMETHOD(GetActiveMethod)(LONG* methodId) = 0;
  STDMETHOD(GetMethodName)(LONG methodId, BSTR* name) = 0;
  STDMETHOD(SelectMethodByName)(BSTR name) = 0;
  STDMETHOD(DetectMethod)(LONG* methodId) = 0;
  STDMETHOD(ResetMethodDetection)() = 0;
  STDMETHOD(EnableAutoMethodDetection)(VARIANT_BOOL enable) = 0;
  STDMETHOD(CheckFirmwareFile)(BSTR firmwareFile, VARIANT_BOOL showMessages) = 0;
  STDMETHOD(CheckHardwareVersion)(BSTR firmwareFile, VARIANT_BOOL showMessages) = 0;
  STDMETHOD(CheckSoftwareVersion)(BSTR firmwareFile, VARIANT_BOOL showMessages) = 0;
  STDMETHOD(EnableAutoHardwareVersionCheck)(VARIANT_BOOL enable) = 0;
  STDMETHOD(EnableAutoSoftwareVersionCheck)(VARIANT_BOOL enable) = 0;
  STDMETHOD(SetSerialNumber)(ULONG low, ULONG high) = 0;
  STDMETHOD(GetSerialNumber)(ULONG* low, ULONG* high) = 0;
};
struct IParameterExportImport : IUnknown {};
struct IParameterExportImportEvents : IUnknown {};

namespace korvel::dtm_vantra {
constexpr IID TypeLibIid(DWORD last) {
  return {0x6B0E2A00 + last, 0x3C7D, 0x4F2E, {0x9A, 0x41, 0x5D, 0x2C, 0x8E, 0x17, 0xB3, 0x01}};
}
}  // namespace korvel::dtm_vantra
inline constexpr IID IID_IPrivateCommand = korvel::dtm_vantra::TypeLibIid(0x70);
inline constexpr IID IID_IParameterDictionary = korvel::dtm_vantra::TypeLibIid(0x71);
inline constexpr IID IID_IParameterDictionary2 = korvel::dtm_vantra::TypeLibIid(0x72);
inline constexpr IID IID_ICommands = korvel::dtm_vantra::TypeLibIid(0x73);
inline constexpr IID IID_IInterfaceProvider = korvel::dtm_vantra::TypeLibIid(0x74);
inline constexpr IID IID_IControllerMonitor = korvel::dtm_vantra::TypeLibIid(0x75);
inline constexpr IID IID_IDataRecorderExportImport = korvel::dtm_vantra::TypeLibIid(0x76);
inline constexpr IID IID_IDataRecorder = korvel::dtm_vantra::TypeLibIid(0x77);
inline constexpr IID IID_IControllerMonitorEvents = korvel::dtm_vantra::TypeLibIid(0x78);
inline constexpr IID IID_INetworkManagement = korvel::dtm_vantra::TypeLibIid(0x80);
inline constexpr IID IID_IPrivateConfigurationDevice = korvel::dtm_vantra::TypeLibIid(0x81);
inline constexpr IID IID_IInterpolatedPositionMode = korvel::dtm_vantra::TypeLibIid(0x82);
inline constexpr IID IID_ICurrentMode = korvel::dtm_vantra::TypeLibIid(0x83);
inline constexpr IID IID_IPositionMode = korvel::dtm_vantra::TypeLibIid(0x84);
inline constexpr IID IID_IVelocityMode = korvel::dtm_vantra::TypeLibIid(0x85);
inline constexpr IID IID_IDataRecordingView = korvel::dtm_vantra::TypeLibIid(0x86);
inline constexpr IID IID_IFirmwareDownload = korvel::dtm_vantra::TypeLibIid(0x87);
inline constexpr IID IID_IFirmwareDownloadEvents = korvel::dtm_vantra::TypeLibIid(0x88);
inline constexpr IID IID_IParameterExportImport = korvel::dtm_vantra::TypeLibIid(0x89);
inline constexpr IID IID_IParameterExportImportEvents = korvel::dtm_vantra::TypeLibIid(0x8A);

// The device DTM's channel classes ("Dtm" is CLSID_DtmVantraDtm, beside the other DTMs' classes;
// "AdjustmentClient" is CLSID_AdjustmentClient of the online parameters), its type library and its
// application.
inline constexpr CLSID CLSID_DtmVantraFdtChannel = {
    0x5A3E1C21, 0x7B41, 0x4F0D, {0x9C, 0x62, 0x1E, 0x8A, 0x4D, 0x7B, 0x2F, 0x03}};
inline constexpr CLSID CLSID_DtmVantraFdtChannelCollection = {
    0x5A3E1C22, 0x7B41, 0x4F0D, {0x9C, 0x62, 0x1E, 0x8A, 0x4D, 0x7B, 0x2F, 0x03}};
inline constexpr GUID LIBID_DtmVantra = {0x5A3E1C2F, 0x7B41, 0x4F0D, {0x9C, 0x62, 0x1E, 0x8A, 0x4D, 0x7B, 0x2F, 0x03}};
inline constexpr GUID APPID_DtmVantra = {0x5A3E1C31, 0x7B41, 0x4F0D, {0x9C, 0x62, 0x1E, 0x8A, 0x4D, 0x7B, 0x2F, 0x03}};

// The three controls of VantraControls that the frame hosts for the device DTM's control functions, with
// the ProgIDs under which they register.
inline constexpr CLSID CLSID_ControllerMonitorCtrl = {
    0x5A3E1C41, 0x7B41, 0x4F0D, {0x9C, 0x62, 0x1E, 0x8A, 0x4D, 0x7B, 0x2F, 0x03}};
inline constexpr CLSID CLSID_ParameterDictionaryCtrl = {
    0x5A3E1C42, 0x7B41, 0x4F0D, {0x9C, 0x62, 0x1E, 0x8A, 0x4D, 0x7B, 0x2F, 0x03}};
inline constexpr CLSID CLSID_DataRecorderCtrl = {
    0x5A3E1C43, 0x7B41, 0x4F0D, {0x9C, 0x62, 0x1E, 0x8A, 0x4D, 0x7B, 0x2F, 0x03}};
inline constexpr const char16_t* kProgIdControllerMonitorCtrl = u"korvel.VantraControls.ControllerMonitorCtrl.1";
inline constexpr const char16_t* kProgIdParameterDictionaryCtrl = u"korvel.VantraControls.ParameterDictionaryCtrl.1";
inline constexpr const char16_t* kProgIdDataRecorderCtrl = u"korvel.VantraControls.DataRecorderCtrl.1";

KORVEL_DEFINE_IID(IPrivateCommand, IID_IPrivateCommand);
KORVEL_DEFINE_IID(IParameterDictionary, IID_IParameterDictionary);
KORVEL_DEFINE_IID(IParameterDictionary2, IID_IParameterDictionary2);
KORVEL_DEFINE_IID(ICommands, IID_ICommands);
KORVEL_DEFINE_IID(IInterfaceProvider, IID_IInterfaceProvider);
KORVEL_DEFINE_IID(IControllerMonitor, IID_IControllerMonitor);
KORVEL_DEFINE_IID(IDataRecorderExportImport, IID_IDataRecorderExportImport);
KORVEL_DEFINE_IID(IDataRecorder, IID_IDataRecorder);
KORVEL_DEFINE_IID(IControllerMonitorEvents, IID_IControllerMonitorEvents);
KORVEL_DEFINE_IID(INetworkManagement, IID_INetworkManagement);
KORVEL_DEFINE_IID(IPrivateConfigurationDevice, IID_IPrivateConfigurationDevice);
KORVEL_DEFINE_IID(IInterpolatedPositionMode, IID_IInterpolatedPositionMode);
KORVEL_DEFINE_IID(ICurrentMode, IID_ICurrentMode);
KORVEL_DEFINE_IID(IPositionMode, IID_IPositionMode);
KORVEL_DEFINE_IID(IVelocityMode, IID_IVelocityMode);
KORVEL_DEFINE_IID(IDataRecordingView, IID_IDataRecordingView);
KORVEL_DEFINE_IID(IFirmwareDownload, IID_IFirmwareDownload);
KORVEL_DEFINE_IID(IFirmwareDownloadEvents, IID_IFirmwareDownloadEvents);
KORVEL_DEFINE_IID(IParameterExportImport, IID_IParameterExportImport);
KORVEL_DEFINE_IID(IParameterExportImportEvents, IID_IParameterExportImportEvents);
