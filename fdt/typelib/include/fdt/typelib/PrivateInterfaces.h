#pragma once
// The private interfaces that the frame, the communication DTMs and the device DTM share: those a DTM
// serves to the frame and to its controls, the protocol-stack interface of a communication channel, and the
// frame's container interfaces that the DTMs call back. All derive from IUnknown; their slot order is their
// vtable order and must not change, since the deliverables are built apart. The identifiers are fixed here
// once. The journal interfaces of a channel have their own header, included here.
#include "comm/framework/core/JournalInterfaces.h"
#include "platform/com/interfaces.h"
#include "platform/com/oleauto.h"

// --- served by the DTMs ---------------------------------------------------------------------------------

// A control's connection to the DTM that hosts its function.
struct IPrivateDtmActiveXControl : IUnknown {
  STDMETHOD(Connect)() = 0;
  STDMETHOD(Disconnect)() = 0;
  STDMETHOD(IsConnected)(VARIANT_BOOL* poConnected) = 0;
  STDMETHOD(StartRefresh)() = 0;
  STDMETHOD(SetRefreshRate)(ULONG dRefreshRate) = 0;
  STDMETHOD(GetRefreshRate)(ULONG* pdRefreshRate) = 0;
  STDMETHOD(IsRefreshing)(VARIANT_BOOL* poRefreshing) = 0;
  STDMETHOD(StopRefresh)() = 0;
  STDMETHOD(SetOnline)() = 0;
  STDMETHOD(SetOffline)() = 0;
  STDMETHOD(IsOnline)(VARIANT_BOOL* poOnline) = 0;
};

// What a registered control tells its DTM about itself: the function id of the DTM function it serves, the
// class identifiers of the control (registry text form) and its invoke id.
struct IPrivateDtmActiveXControlInformation : IUnknown {
  STDMETHOD(GetFunctionId)(LONG* functionId) = 0;
  STDMETHOD(GetClassId)(BSTR* classId) = 0;
  STDMETHOD(GetCoClassId)(BSTR* classId) = 0;
  STDMETHOD(GetInvokeId)(BSTR* invokeId) = 0;
};

struct IPrivateDtm : IUnknown {
  STDMETHOD(RegisterActiveXControl)(IPrivateDtmActiveXControl* pActiveXControl) = 0;
  STDMETHOD(UnregisterActiveXControl)
  (IPrivateDtmActiveXControl* pActiveXControl, BSTR invokeId, VARIANT_BOOL* result) = 0;
  STDMETHOD(IsOnline)(VARIANT_BOOL* pIsOnline) = 0;
  STDMETHOD(IsConnected)(VARIANT_BOOL* pIsConnected) = 0;
};

struct IPrivateDtmRefreshParameter : IUnknown {
  STDMETHOD(SetRefreshRate)(ULONG dRefreshRate) = 0;
  STDMETHOD(GetRefreshRate)(ULONG* pdRefreshRate) = 0;
  STDMETHOD(StartRefresh)() = 0;
  STDMETHOD(StopRefresh)() = 0;
  STDMETHOD(IsStoppedRefresh)(VARIANT_BOOL* poStopped) = 0;
  STDMETHOD(SuspendRefresh)(VARIANT_BOOL oSuspendChildDtms) = 0;
  STDMETHOD(ResumeRefresh)(VARIANT_BOOL oResumeChildDtms) = 0;
  STDMETHOD(IsSuspendedRefresh)(VARIANT_BOOL* poSuspended) = 0;
};

// Named values of a DTM or a channel ("Name", "Identifier", "Interface", "Port", "ActiveLanguage", ...).
struct IPrivateDtmParameter : IUnknown {
  STDMETHOD(SetPrivateParameter)(BSTR strParameterName, VARIANT vParameterData) = 0;
  STDMETHOD(GetPrivateParameter)(BSTR strParameterName, VARIANT* pParameterData) = 0;
};

struct IDeviceParameter : IUnknown {
  STDMETHOD(SetDeviceParameter)
  (BSTR bstrParameterName, VARIANT vParameterData, VARIANT_BOOL oBackupData,
   VARIANT_BOOL oSetChildDtmDeviceParameter) = 0;
  STDMETHOD(RestoreDeviceParameter)(BSTR bstrParameterName, VARIANT_BOOL oRestoreChildDtmDeviceParameter) = 0;
  STDMETHOD(GetDeviceParameter)(BSTR bstrParameterName, VARIANT* pParameterData) = 0;
  STDMETHOD(SaveDeviceParameters)() = 0;
  STDMETHOD(ActivateDeviceParameters)() = 0;
};

struct ISafetyControl : IUnknown {
  STDMETHOD(GotoSaveState)(VARIANT_BOOL oBackupState, VARIANT_BOOL oForwardToChilds) = 0;
  STDMETHOD(RestoreState)(VARIANT_BOOL oForwardToChilds) = 0;
};

// The protocol stacks of a communication channel, for the DTMs below it. Handles are 32-bit values of the
// channel's protocol stack manager (0: none); error codes are the communication library's (0: no error).
// PS_ExecuteCommand carries one command as its archive image in a byte BSTR, which the server replaces.
struct IPrivateCommunication : IUnknown {
  STDMETHOD(PS_GetProtocolStack)(BSTR bstrProtocolStackName, ULONG* pdErrorCode, LONG* phPSHandle) = 0;
  STDMETHOD(PS_OpenProtocolStack)
  (BSTR bstrProtocolStackName, BSTR bstrInterfaceName, BSTR bstrPortName, ULONG* pdErrorCode, LONG* phPSHandle) = 0;
  STDMETHOD(PS_CloseProtocolStack)(LONG hPSHandle, ULONG* pdErrorCode) = 0;
  STDMETHOD(PS_CloseAllProtocolStacks)(ULONG* pdErrorCode) = 0;
  STDMETHOD(PS_GetKeyHandle)
  (BSTR bstrProtocolStackName, BSTR bstrInterfaceName, BSTR bstrPortName, ULONG* pdErrorCode, LONG* phPSHandle) = 0;
  STDMETHOD(PS_GetDefaultProtocolStackSettings)
  (BSTR bstrProtocolStackName, BSTR bstrInterfaceName, BSTR bstrPortName, ULONG* pdBaudrate, ULONG* pdTimeout,
   ULONG* pdErrorCode) = 0;
  STDMETHOD(PS_IsProtocolStackNameSupported)(BSTR bstrProtocolStackName, ULONG* pdErrorCode) = 0;
  STDMETHOD(PS_GetErrorInfo)(ULONG dErrorCode, BSTR* pbstrErrorInfo) = 0;
  STDMETHOD(PS_GetDriverInfo)(BSTR* pbstrDriverName, BSTR* pbstrDriverVersion) = 0;
  STDMETHOD(PS_GetProtocolStackNameSelection)
  (LONG oStartOfSelection, BSTR* pbstrProtocolStackNameSel, LONG* poEndOfSelection, ULONG* pdErrorCode) = 0;
  STDMETHOD(PS_GetInterfaceNameSelection)
  (BSTR bstrProtocolStackName, LONG oStartOfSelection, BSTR* pbstrInterfaceNameSel, LONG* poEndOfSelection,
   ULONG* pdErrorCode) = 0;
  STDMETHOD(PS_GetPortNameSelection)
  (BSTR bstrProtocolStackName, BSTR bstrInterfaceName, LONG oStartOfSelection, BSTR* pbstrPortSel,
   LONG* poEndOfSelection, ULONG* pdErrorCode) = 0;
  STDMETHOD(PS_GetBaudrateSelection)
  (BSTR bstrProtocolStackName, BSTR bstrInterfaceName, BSTR bstrPortName, LONG oStartOfSelection, ULONG* pdBaudrateSel,
   LONG* poEndOfSelection, ULONG* pdErrorCode) = 0;
  STDMETHOD(PS_GetProtocolStackModeSelection)
  (BSTR bstrProtocolStackName, LONG oStartOfSelection, BSTR* pbstrProtocolStackModeSel, LONG* poEndOfSelection,
   ULONG* pdErrorCode) = 0;
  STDMETHOD(PS_GetProtocolStackSettings)(LONG hPSHandle, ULONG* pdBaudrate, ULONG* pdTimeout, ULONG* pdErrorCode) = 0;
  STDMETHOD(PS_SetProtocolStackSettings)
  (LONG hPSHandle, ULONG dBaudrate, ULONG dTimeout, LONG oChangeOnly, ULONG* pdErrorCode) = 0;
  STDMETHOD(PS_GetProtocolStackMode)(LONG hPSHandle, USHORT* pwModeIndex, ULONG* pdErrorCode) = 0;
  STDMETHOD(PS_SetProtocolStackMode)(LONG hPSHandle, USHORT wModeIndex, ULONG* pdErrorCode) = 0;
  STDMETHOD(PS_GetProtocolStackName)(LONG hPSHandle, BSTR* pbstrProtocolStackName, ULONG* pdErrorCode) = 0;
  STDMETHOD(PS_GetInterfaceName)(LONG hPSHandle, BSTR* pbstrInterfaceName, ULONG* pdErrorCode) = 0;
  STDMETHOD(PS_GetPortName)(LONG hPSHandle, BSTR* pbstrPortName, ULONG* pdErrorCode) = 0;
  STDMETHOD(PS_ExecuteCommand)(BSTR* pCommandData, LONG hPSHandle, LONG hTransactionHandle) = 0;
  STDMETHOD(PS_GetCommands)(LONG hPSHandle, LONG lLayer, BSTR* pbstrCommandInfo) = 0;
  STDMETHOD(PS_AbortCommands)(LONG hPSHandle, VARIANT_BOOL oActive) = 0;
};

// Three yes/no questions about a DTM's channel, asked through its communication interface: whether an object
// is attached to it, the channel's flag, and whether it is a communication channel.
struct IPrivateFdtChannel : IUnknown {
  STDMETHOD(IsAttached)(VARIANT_BOOL* attached) = 0;
  STDMETHOD(QueryChannelFlag)(VARIANT_BOOL* flag) = 0;
  STDMETHOD(IsCommunicationChannel)(VARIANT_BOOL* communication) = 0;
};

// A DTM told that a private parameter of one of its children changed. No DTM of the suite offers it: a DTM
// asks its parent for it and passes nothing on when the parent answers no.
struct IPrivateDtmChildEvents : IUnknown {
  STDMETHOD(OnChildPrivateParameterChanged)(BSTR systemTag, BSTR parameterName, VARIANT value) = 0;
};

struct IPrivateAdjustmentClient;

// The application adjustment of a device DTM: its firmware version and the firmware packages it knows for
// version words. Version words in the order of a firmware version: software version, hardware version,
// application number, application version.
struct IPrivateAdjustmentServer : IUnknown {
  STDMETHOD(DoAdjustment)(VARIANT_BOOL adjustConditionally) = 0;
  STDMETHOD(RegisterAdjustmentClient)(IPrivateAdjustmentClient* client) = 0;
  STDMETHOD(UnregisterAdjustmentClient)(IPrivateAdjustmentClient* client) = 0;
  STDMETHOD(GetVersion)
  (WORD* softwareVersion, WORD* hardwareVersion, WORD* applicationNumber, WORD* applicationVersion) = 0;
  STDMETHOD(AddVersionFile)
  (WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion, BSTR path) = 0;
  STDMETHOD(GetVersionFile)
  (WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion, BSTR* path,
   BSTR* firmwareName) = 0;
  STDMETHOD(UpdateVersionFile)
  (WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion, BSTR path) = 0;
  STDMETHOD(DeleteVersionFile)
  (WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion) = 0;
  STDMETHOD(DeleteAllVersionFiles)() = 0;
  STDMETHOD(CloseAllNonValidControls)() = 0;
};

// What is particular to one controller's DTM; the frame asks it for the DTM module's file.
struct IControllerSpecific : IUnknown {
  // Not served (E_FAIL).
  STDMETHOD(UnusedControllerSpecific)(LONG first, LONG second) = 0;
  // The full path of the DTM's module file.
  STDMETHOD(GetModulePath)(BSTR* path) = 0;
};

// A DTM that lets some functions have more than one open user interface: the largest number of open
// instances of the function of a function-call document (the frame passes its value in and keeps what comes
// back). No DTM of the suite serves it; the frame asks for it.
struct IDtmFunctionInstances : IUnknown {
  STDMETHOD(GetMaxOpenInstances)(BSTR functionCall, LONG* maximum) = 0;
};

// The functions of an object that is no DTM of its own (a communication channel): the functions document for
// an operation phase document, and the three ways of opening a function. The last three answer through
// `result`.
struct IFdtFunctionAccess : IUnknown {
  STDMETHOD(GetFunctions)(BSTR operationPhase, BSTR* functions) = 0;
  STDMETHOD(InvokeFunction)(BSTR invokeId, BSTR functionCall, VARIANT_BOOL* result) = 0;
  STDMETHOD(StartApplication)(BSTR invokeId, BSTR functionCall, BSTR windowTitle, VARIANT_BOOL* result) = 0;
  STDMETHOD(ExitApplication)(BSTR invokeId, VARIANT_BOOL* result) = 0;
};

struct IPrivateDtmActiveXControlFunctionEvents;

// The function side of a DTM's user-interface control, for the frame: an events source registers with it,
// and the frame reads its title and state and hands it values. No control of the suite serves it.
struct IPrivateDtmActiveXControlFunction : IUnknown {
  STDMETHOD(RegisterEventsSource)(IPrivateDtmActiveXControlFunctionEvents* source) = 0;
  STDMETHOD(UnregisterEventsSource)(IPrivateDtmActiveXControlFunctionEvents* source) = 0;
  STDMETHOD(GetName)(BSTR* name) = 0;
  STDMETHOD(Query)(LONG* value) = 0;
  STDMETHOD(SetValue)(LONG value) = 0;
  STDMETHOD(SetSetting)(LONG value) = 0;
};

// The events a control sends to the frame through the source registered with it.
struct IPrivateDtmActiveXControlFunctionEvents : IUnknown {
  // Unregisters the source from its control; VARIANT_TRUE when that succeeded.
  STDMETHOD(Detach)(VARIANT_BOOL* result) = 0;
  // A new title text.
  STDMETHOD(OnText)(BSTR text) = 0;
  STDMETHOD(OnValues)(LONG first, LONG second) = 0;
  STDMETHOD(OnNotification3)() = 0;
  STDMETHOD(OnNotification4)() = 0;
};

// --- served by the frame's container --------------------------------------------------------------------

struct IPrivateFdtContainer : IUnknown {
  // The DTM init document of the catalog device type that serves a scanned device.
  STDMETHOD(FindDtmForDevice)(BSTR deviceType, BSTR scanIdentification, BSTR* initDocument) = 0;
  // The DTM init document of the catalog device type equal to a device type document.
  STDMETHOD(GetCatalogDtmInfo)(BSTR deviceType, BSTR* initDocument) = 0;
};

// Notifications of a DTM about its own item in the frame's network.
struct IPrivateDtmEvents2 : IUnknown {
  STDMETHOD(OnPrivateParameterChanged)(BSTR systemTag, BSTR parameterName, VARIANT value) = 0;
  STDMETHOD(SetItemIdentification)
  (BSTR systemTag, WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion) = 0;
  STDMETHOD(SetItemIdentification2)
  (BSTR systemTag, WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion) = 0;
  STDMETHOD(SetItemCatalogDtm)(BSTR systemTag, BSTR deviceType) = 0;
  STDMETHOD(RequestStartRefresh)(BSTR systemTag) = 0;
  STDMETHOD(RequestStopRefresh)(BSTR systemTag) = 0;
  STDMETHOD(RequestItemAction)(BSTR systemTag) = 0;
};

// A frame told about the private parameters of a DTM's channels, and the events of its containers. The
// suite's frame offers neither: the DTMs ask for them and do without.
// The notifications of a channel's bus scan to the client that started it through the channel's scanning
// interface, called from the scanner thread (the client accepts calls from that thread).
struct INetworkScanningCallback : IUnknown {
  STDMETHOD(OnScanningStarted)() = 0;
  STDMETHOD(OnScanningFinished)() = 0;
  STDMETHOD(OnShowRunning)() = 0;
  STDMETHOD(OnHideRunning)() = 0;
  STDMETHOD(OnDeviceAdded)(LONG deviceNumber) = 0;
  STDMETHOD(OnDeviceChanged)(LONG deviceNumber) = 0;
  STDMETHOD(OnSettingChanged)() = 0;
  STDMETHOD(OnStatusText)(LONG textKey) = 0;
  STDMETHOD(OnProgress)(LONG permille) = 0;
};

// A communication channel's bus scan without the scanning dialog: start and stop, progress and texts, the
// devices found, the setting tree's choices. Lists are VARIANTs of a one-dimensional SAFEARRAY (lower
// bound 0) of BSTR or VT_UI4.
struct INetworkScanning2 : IUnknown {
  STDMETHOD(StartScanning)(BSTR scanName, INetworkScanningCallback* callback, VARIANT_BOOL flag) = 0;
  STDMETHOD(StopScanning)() = 0;
  STDMETHOD(GetScannerValue)(LONG* state) = 0;
  STDMETHOD(GetProgress)(LONG* permille) = 0;
  STDMETHOD(GetStatusText)(LONG key, BSTR* text) = 0;
  STDMETHOD(GetScanningText)(BSTR* title, BSTR* detail) = 0;
  STDMETHOD(GetDeviceNumbers)(VARIANT* numbers) = 0;
  STDMETHOD(GetDevice)
  (LONG number, BSTR* protocolStack, BSTR* address, LONG* vendorId, LONG* deviceType, BSTR* deviceName,
   LONG* productCode, LONG* revisionNumber, LONG* serialNumber) = 0;
  STDMETHOD(SendScanResult)() = 0;
  STDMETHOD(GetInterfaceNames)(VARIANT* names) = 0;
  STDMETHOD(GetPortNames)(VARIANT* names) = 0;
  STDMETHOD(SelectInterface)(BSTR name) = 0;
  STDMETHOD(SelectPort)(BSTR name) = 0;
  STDMETHOD(SelectAllInterfaces)() = 0;
  STDMETHOD(SelectAllPorts)() = 0;
  STDMETHOD(GetTransferRates)(VARIANT* rates) = 0;
  STDMETHOD(SetAutoTransferRate)(ULONG rate) = 0;
  STDMETHOD(ClearAutoTransferRate)() = 0;
  STDMETHOD(SelectTransferRate)(ULONG rate) = 0;
  STDMETHOD(DeselectTransferRate)(ULONG rate) = 0;
  STDMETHOD(SetNumberOfDevices)(LONG number) = 0;
};

// The same scan in an order of its own, with a refresh, an availability question, a wider GetDevice and
// one device's scan identification document.
struct INetworkScanning3 : IUnknown {
  STDMETHOD(RefreshDevicesAndSetting)() = 0;
  STDMETHOD(StartScanning)(BSTR scanName, INetworkScanningCallback* callback, VARIANT_BOOL flag) = 0;
  STDMETHOD(StopScanning)() = 0;
  STDMETHOD(GetScannerValue)(LONG* state) = 0;
  STDMETHOD(GetProgress)(LONG* permille) = 0;
  STDMETHOD(GetStatusText)(LONG key, BSTR* text) = 0;
  STDMETHOD(GetScanningText)(BSTR* title, BSTR* detail) = 0;
  STDMETHOD(IsScanningAvailable)() = 0;
  STDMETHOD(GetDeviceNumbers)(VARIANT* numbers) = 0;
  STDMETHOD(GetDevice)
  (LONG number, BSTR* protocolStack, BSTR* address, LONG* vendorId, LONG* deviceType, BSTR* deviceName, BSTR* sixthText,
   LONG* productCode, LONG* revisionNumber, LONG* serialNumber) = 0;
  STDMETHOD(GetDeviceIdentification)(LONG number, BSTR* document) = 0;
  STDMETHOD(SendScanResult)() = 0;
  STDMETHOD(GetInterfaceNames)(VARIANT* names) = 0;
  STDMETHOD(GetPortNames)(VARIANT* names) = 0;
  STDMETHOD(SelectInterface)(BSTR name) = 0;
  STDMETHOD(SelectPort)(BSTR name) = 0;
  STDMETHOD(SelectAllInterfaces)() = 0;
  STDMETHOD(SelectAllPorts)() = 0;
  STDMETHOD(GetTransferRates)(VARIANT* rates) = 0;
  STDMETHOD(SetAutoTransferRate)(ULONG rate) = 0;
  STDMETHOD(ClearAutoTransferRate)() = 0;
  STDMETHOD(SelectTransferRate)(ULONG rate) = 0;
  STDMETHOD(DeselectTransferRate)(ULONG rate) = 0;
  STDMETHOD(SetNumberOfDevices)(LONG number) = 0;
};

struct IPrivateFdtChannelEvents : IUnknown {
  STDMETHOD(UnusedChannelEvent)(BSTR first, BSTR second) = 0;
  STDMETHOD(OnChannelPrivateParameterChanged)(BSTR systemTag, BSTR channelPath, BSTR parameterName, VARIANT value) = 0;
};
struct IPrivateFdtContainerEvents : IUnknown {
  STDMETHOD(OnContainerEvent)(BSTR channelPath, BSTR document) = 0;
};

// Version words in the order of a firmware version: software version, hardware version, application number,
// application version.
struct IPrivateVersionFilePool : IUnknown {
  STDMETHOD(AddVersionFile)
  (WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion, BSTR path) = 0;
  STDMETHOD(GetVersionFile)
  (WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion, BSTR* path) = 0;
  STDMETHOD(UpdateVersionFile)
  (WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion, BSTR path) = 0;
  STDMETHOD(DeleteVersionFile)
  (WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion) = 0;
  STDMETHOD(DeleteAllVersionFiles)() = 0;
};

struct IPrivateFirmwareFilePool : IUnknown {
  STDMETHOD(GetFirmwareFileCount)(WORD hardwareVersion, LONG* count) = 0;
  STDMETHOD(GetFirmwareFile)(WORD hardwareVersion, LONG index, BSTR* path) = 0;
};

// Help requests of the DTMs and of their controls; the DTMs pass the device's four version words as the
// first four values. A method answers 1 when the help request was carried out and 0 when it was not
// (a failure code when no help could be asked at all).
inline constexpr HRESULT kHelpCarriedOut = 1;
inline constexpr HRESULT kHelpNotCarriedOut = 0;
struct IHelp : IUnknown {
  STDMETHOD(ShowHelp)
  (LONG helpNumber, BSTR text1, BSTR text2, LONG value1, LONG value2, LONG value3, LONG value4, LONG value5) = 0;
  STDMETHOD(ShowHelpTopic)
  (LONG helpNumber, BSTR text1, BSTR text2, LONG value1, LONG value2, LONG value3, LONG value4, LONG value5) = 0;
};

struct IProject : IUnknown {
  STDMETHOD(GetProjectPath)(BSTR* path) = 0;
  // Marks the open project as modified.
  STDMETHOD(ProjectRequest)() = 0;
};

// The frame's options, each addressed by its group and name. Range options cross as 64-bit integers.
// The listener of options that the DTMs and the controls register through the container's options server:
// one notification without arguments, whose result the frame ignores. The frame calls it on the
// user-interface thread and holds no reference on it.
struct IOptionsClient : IUnknown {
  STDMETHOD(OnOptionChanged)() = 0;
};

struct IOptionsServer : IUnknown {
  STDMETHOD(RegisterOptionsClient)(BSTR group, BSTR name, IUnknown* client) = 0;
  STDMETHOD(UnregisterOptionsClient)(BSTR group, BSTR name, IUnknown* client) = 0;
  STDMETHOD(GetBooleanOption)(BSTR group, BSTR name, VARIANT_BOOL* value) = 0;
  STDMETHOD(GetDoubleOption)(BSTR group, BSTR name, LONGLONG* value) = 0;
  STDMETHOD(GetStringOption)(BSTR group, BSTR name, BSTR* value) = 0;
  STDMETHOD(GetOptionMinimum)(BSTR group, BSTR name, LONGLONG* value) = 0;
  STDMETHOD(GetOptionMaximum)(BSTR group, BSTR name, LONGLONG* value) = 0;
  // A one-dimensional array of VT_BSTR VARIANTs (VT_ARRAY | VT_VARIANT), lower bound 0.
  STDMETHOD(GetOptionEntries)(BSTR group, BSTR name, VARIANT* entries) = 0;
  STDMETHOD(GetOptionTexts)(BSTR group, BSTR name, BSTR* text1, BSTR* text2, BSTR* text3) = 0;
  STDMETHOD(SetBooleanOption)(BSTR group, BSTR name, VARIANT_BOOL value) = 0;
  STDMETHOD(SetDoubleOption)(BSTR group, BSTR name, LONGLONG value) = 0;
  STDMETHOD(SetStringOption)(BSTR group, BSTR name, BSTR value) = 0;
  STDMETHOD(SetOptionMinimum)(BSTR group, BSTR name, LONGLONG value) = 0;
  STDMETHOD(SetOptionMaximum)(BSTR group, BSTR name, LONGLONG value) = 0;
  STDMETHOD(SetEnumEntries)(BSTR group, BSTR name, VARIANT entries) = 0;
  STDMETHOD(ImportDtmUserLevels)(BSTR group, BSTR name, BSTR systemTag) = 0;
};

// The out-of-process protocol stack server a communication DTM forwards its protocol layer to when a child
// names one by ProgID. Dual; its methods follow IPrivateCommunication's order, except that the seventh
// reads a port's settings pair and the ninth and tenth are never called. Strings are BSTRs the caller
// allocates and frees; returned BSTRs belong to the caller. Commands travel as their archive image in a byte
// BSTR in both directions.
struct IProtocolStackProxyServer : IDispatch {
  STDMETHOD(PS_GetProtocolStack)(BSTR stack, LONG* error, LONG* handle) = 0;
  STDMETHOD(PS_OpenProtocolStack)(BSTR stack, BSTR interfaceName, BSTR port, LONG* error, LONG* handle) = 0;
  STDMETHOD(PS_CloseProtocolStack)(LONG handle, LONG* error) = 0;
  STDMETHOD(PS_CloseAllProtocolStacks)(LONG* error) = 0;
  STDMETHOD(PS_GetKeyHandle)(BSTR stack, BSTR interfaceName, BSTR port, LONG* error, LONG* handle) = 0;
  STDMETHOD(PS_GetDefaultProtocolStackSettings)
  (BSTR stack, BSTR interfaceName, BSTR port, LONG* baudrate, LONG* timeout, LONG* error) = 0;
  STDMETHOD(GetPortSettingsVariant)
  (BSTR stack, BSTR interfaceName, BSTR port, LONG* first, LONG* second, LONG* error) = 0;
  STDMETHOD(PS_IsProtocolStackNameSupported)(BSTR stack, LONG* error) = 0;
  STDMETHOD(Unused1)() = 0;
  STDMETHOD(Unused2)() = 0;
  STDMETHOD(PS_GetProtocolStackNameSelection)(LONG start, BSTR* name, LONG* end, LONG* error) = 0;
  STDMETHOD(PS_GetInterfaceNameSelection)(BSTR stack, LONG start, BSTR* name, LONG* end, LONG* error) = 0;
  STDMETHOD(PS_GetPortNameSelection)
  (BSTR stack, BSTR interfaceName, LONG start, BSTR* name, LONG* end, LONG* error) = 0;
  STDMETHOD(PS_GetBaudrateSelection)
  (BSTR stack, BSTR interfaceName, BSTR port, LONG start, LONG* baudrate, LONG* end, LONG* error) = 0;
  STDMETHOD(PS_GetProtocolStackModeSelection)(BSTR stack, LONG start, BSTR* name, LONG* end, LONG* error) = 0;
  STDMETHOD(PS_GetProtocolStackSettings)(LONG handle, LONG* baudrate, LONG* timeout, LONG* error) = 0;
  STDMETHOD(PS_SetProtocolStackSettings)(LONG handle, LONG baudrate, LONG timeout, LONG changeOnly, LONG* error) = 0;
  STDMETHOD(PS_GetProtocolStackMode)(LONG handle, USHORT* mode, LONG* error) = 0;
  STDMETHOD(PS_SetProtocolStackMode)(LONG handle, USHORT mode, LONG* error) = 0;
  STDMETHOD(PS_GetProtocolStackName)(LONG handle, BSTR* name, LONG* error) = 0;
  STDMETHOD(PS_GetInterfaceName)(LONG handle, BSTR* name, LONG* error) = 0;
  STDMETHOD(PS_GetPortName)(LONG handle, BSTR* name, LONG* error) = 0;
  STDMETHOD(PS_ExecuteCommand)(BSTR* command, LONG handle, LONG transaction) = 0;
  STDMETHOD(PS_GetCommands)(LONG handle, LONG layer, BSTR* text) = 0;
  STDMETHOD(PS_AbortCommands)(LONG handle, VARIANT_BOOL active) = 0;
  STDMETHOD(StartJournal)(LONG handle, IUnknown* events, LONG* journal) = 0;
  STDMETHOD(StopJournal)(LONG handle, LONG journal) = 0;
  STDMETHOD(StartTransaction)(LONG handle, LONG value, LONG* transaction) = 0;
  STDMETHOD(StopTransaction)(LONG transaction) = 0;
  STDMETHOD(StartJournalTime)(LONG* start, LONG* journalTime) = 0;
  STDMETHOD(StopJournalTime)(LONG start, LONG journalTime, LONG* duration) = 0;
  STDMETHOD(RecordCommand_VCS)(LONG transaction, BSTR command) = 0;
  STDMETHOD(RecordCommand_DCS)(LONG transaction, BSTR command) = 0;
  STDMETHOD(RecordCommand_ProtocolStack)(LONG transaction, BSTR command) = 0;
  STDMETHOD(RecordCommand_Interface)(LONG transaction, BSTR command) = 0;
};

// The same server's tracing, suspension and control, each asked for by QueryInterface per call.
struct IProtocolStackProxyTracing : IDispatch {
  STDMETHOD(StartTracing)(LONG handle, BSTR fileName, LONG* error) = 0;
  STDMETHOD(StopTracing)(LONG handle, LONG* error) = 0;
};
struct IProtocolStackProxySuspension : IDispatch {
  STDMETHOD(ResumeCommunication)() = 0;
  STDMETHOD(SuspendCommunication)() = 0;
  STDMETHOD(IsCommunicationSuspended)(VARIANT_BOOL* suspended) = 0;
};
struct IProtocolStackProxyControl : IDispatch {
  STDMETHOD(ControlOperation1)() = 0;
  STDMETHOD(ControlOperation2)() = 0;
  STDMETHOD(ControlOperation3)() = 0;
};

// --- identifiers ----------------------------------------------------------------------------------------

namespace korvel::fdt {
constexpr IID PrivateIid(DWORD last) {
  return {0x7C2E4A00 + last, 0x51D3, 0x4A8B, {0x93, 0x6E, 0x0B, 0x4F, 0xC2, 0x85, 0x1D, 0x27}};
}
}  // namespace korvel::fdt
inline constexpr IID IID_IPrivateDtm = korvel::fdt::PrivateIid(0x01);
inline constexpr IID IID_IPrivateDtmActiveXControl = korvel::fdt::PrivateIid(0x02);
inline constexpr IID IID_IPrivateDtmRefreshParameter = korvel::fdt::PrivateIid(0x03);
inline constexpr IID IID_IPrivateDtmParameter = korvel::fdt::PrivateIid(0x04);
inline constexpr IID IID_IDeviceParameter = korvel::fdt::PrivateIid(0x05);
inline constexpr IID IID_ISafetyControl = korvel::fdt::PrivateIid(0x06);
inline constexpr IID IID_IPrivateCommunication = korvel::fdt::PrivateIid(0x07);
inline constexpr IID IID_IPrivateFdtContainer = korvel::fdt::PrivateIid(0x20);
inline constexpr IID IID_IPrivateDtmEvents2 = korvel::fdt::PrivateIid(0x21);
inline constexpr IID IID_IPrivateVersionFilePool = korvel::fdt::PrivateIid(0x22);
inline constexpr IID IID_IPrivateFirmwareFilePool = korvel::fdt::PrivateIid(0x23);
inline constexpr IID IID_IHelp = korvel::fdt::PrivateIid(0x24);
inline constexpr IID IID_IProject = korvel::fdt::PrivateIid(0x25);
inline constexpr IID IID_IOptionsServer = korvel::fdt::PrivateIid(0x26);
inline constexpr IID IID_IOptionsClient = korvel::fdt::PrivateIid(0x27);
inline constexpr IID IID_IPrivateAdjustmentServer = korvel::fdt::PrivateIid(0x08);
inline constexpr IID IID_IControllerSpecific = korvel::fdt::PrivateIid(0x09);
inline constexpr IID IID_IFdtFunctionAccess = korvel::fdt::PrivateIid(0x0A);
inline constexpr IID IID_IPrivateDtmActiveXControlFunction = korvel::fdt::PrivateIid(0x0B);
inline constexpr IID IID_IPrivateDtmActiveXControlFunctionEvents = korvel::fdt::PrivateIid(0x0C);
inline constexpr IID IID_IPrivateDtmActiveXControlInformation = korvel::fdt::PrivateIid(0x0D);
inline constexpr IID IID_IPrivateFdtChannel = korvel::fdt::PrivateIid(0x0E);
inline constexpr IID IID_IProtocolStackProxyServer = korvel::fdt::PrivateIid(0x50);
inline constexpr IID IID_IProtocolStackProxyTracing = korvel::fdt::PrivateIid(0x51);
inline constexpr IID IID_IProtocolStackProxySuspension = korvel::fdt::PrivateIid(0x52);
inline constexpr IID IID_IProtocolStackProxyControl = korvel::fdt::PrivateIid(0x53);
inline constexpr IID IID_IPrivateDtmChildEvents = korvel::fdt::PrivateIid(0x0F);
inline constexpr IID IID_IPrivateFdtChannelEvents = korvel::fdt::PrivateIid(0x28);
inline constexpr IID IID_IPrivateFdtContainerEvents = korvel::fdt::PrivateIid(0x29);
inline constexpr IID IID_INetworkScanningCallback = korvel::fdt::PrivateIid(0x2A);
inline constexpr IID IID_INetworkScanning2 = korvel::fdt::PrivateIid(0x10);
inline constexpr IID IID_INetworkScanning3 = korvel::fdt::PrivateIid(0x11);
// The DTM interface of open-instance limits carries its fixed identifier.
inline constexpr IID IID_IDtmFunctionInstances = {
    0x24168325, 0xB3A3, 0x4765, {0x82, 0xE7, 0x6A, 0x19, 0x6C, 0x59, 0x57, 0x9F}};
// The class of the frame's events source of a control (created only inside the frame).
inline constexpr CLSID CLSID_DtmActiveXControlEventsSource = korvel::fdt::PrivateIid(0x41);
// The class of the frame's container object.
inline constexpr CLSID CLSID_FDTContainer = korvel::fdt::PrivateIid(0x40);
// The "Dtm" classes of the suite's three DTMs: the frame's DTM catalog, the project file's default network
// and the DTM modules' registration all use these.
inline constexpr CLSID CLSID_TrennickDtm = {
    0x5A3E1C20, 0x7B41, 0x4F0D, {0x9C, 0x62, 0x1E, 0x8A, 0x4D, 0x7B, 0x2F, 0x01}};
inline constexpr CLSID CLSID_SaldrowDtm = {
    0x5A3E1C20, 0x7B41, 0x4F0D, {0x9C, 0x62, 0x1E, 0x8A, 0x4D, 0x7B, 0x2F, 0x02}};
inline constexpr CLSID CLSID_DtmVantraDtm = {
    0x5A3E1C20, 0x7B41, 0x4F0D, {0x9C, 0x62, 0x1E, 0x8A, 0x4D, 0x7B, 0x2F, 0x03}};

// The communication DTM Trennick's other classes, its type library, and what both communication DTMs
// register: their application (one AppID for both) and the component categories of the suite's DTMs and
// channels.
inline constexpr CLSID CLSID_TrennickFdtChannel = {
    0x5A3E1C21, 0x7B41, 0x4F0D, {0x9C, 0x62, 0x1E, 0x8A, 0x4D, 0x7B, 0x2F, 0x01}};
inline constexpr CLSID CLSID_TrennickFdtChannelCollection = {
    0x5A3E1C22, 0x7B41, 0x4F0D, {0x9C, 0x62, 0x1E, 0x8A, 0x4D, 0x7B, 0x2F, 0x01}};
inline constexpr GUID LIBID_Trennick = {0x5A3E1C2F, 0x7B41, 0x4F0D, {0x9C, 0x62, 0x1E, 0x8A, 0x4D, 0x7B, 0x2F, 0x01}};
// The communication DTM Saldrow's other classes and its type library.
inline constexpr CLSID CLSID_SaldrowFdtChannel = {
    0x5A3E1C21, 0x7B41, 0x4F0D, {0x9C, 0x62, 0x1E, 0x8A, 0x4D, 0x7B, 0x2F, 0x02}};
inline constexpr CLSID CLSID_SaldrowFdtChannelCollection = {
    0x5A3E1C22, 0x7B41, 0x4F0D, {0x9C, 0x62, 0x1E, 0x8A, 0x4D, 0x7B, 0x2F, 0x02}};
inline constexpr GUID LIBID_Saldrow = {0x5A3E1C2F, 0x7B41, 0x4F0D, {0x9C, 0x62, 0x1E, 0x8A, 0x4D, 0x7B, 0x2F, 0x02}};
inline constexpr GUID APPID_CommunicationDtm = {
    0x5A3E1C30, 0x7B41, 0x4F0D, {0x9C, 0x62, 0x1E, 0x8A, 0x4D, 0x7B, 0x2F, 0x00}};
// "KORVEL DTM COMMUNICATION" and "KORVEL FIELDBUS USB".
inline constexpr CATID CATID_KorvelDtmCommunication = {
    0x5A3E1C40, 0x7B41, 0x4F0D, {0x9C, 0x62, 0x1E, 0x8A, 0x4D, 0x7B, 0x2F, 0x00}};
inline constexpr CATID CATID_KorvelFieldbusUsb = {
    0x5A3E1C41, 0x7B41, 0x4F0D, {0x9C, 0x62, 0x1E, 0x8A, 0x4D, 0x7B, 0x2F, 0x00}};
// What a DTM class and a channel class implement.
inline constexpr CATID CATID_FdtDtm = {0x5A3E1C42, 0x7B41, 0x4F0D, {0x9C, 0x62, 0x1E, 0x8A, 0x4D, 0x7B, 0x2F, 0x00}};
inline constexpr CATID CATID_FdtChannel = {
    0x5A3E1C43, 0x7B41, 0x4F0D, {0x9C, 0x62, 0x1E, 0x8A, 0x4D, 0x7B, 0x2F, 0x00}};

// The protocol identifier ("busCategory") of the serial protocol V2 that the communication channels offer
// and the device DTM's device type asks for; the same GUID in both texts.
inline constexpr GUID GUID_BusCategorySerialV2 = {
    0x3F6D2B18, 0x9C4E, 0x4E07, {0xA5, 0x1B, 0x62, 0xD8, 0x0E, 0x93, 0x47, 0xC6}};
inline constexpr WCHAR kBusCategorySerialV2[] = u"3f6d2b18-9c4e-4e07-a51b-62d80e9347c6";
inline constexpr WCHAR kBusCategoryNameSerialV2[] = u"KORVEL SERIAL V2";

KORVEL_DEFINE_IID(IPrivateDtm, IID_IPrivateDtm);
KORVEL_DEFINE_IID(IPrivateDtmActiveXControl, IID_IPrivateDtmActiveXControl);
KORVEL_DEFINE_IID(IPrivateDtmRefreshParameter, IID_IPrivateDtmRefreshParameter);
KORVEL_DEFINE_IID(IPrivateDtmParameter, IID_IPrivateDtmParameter);
KORVEL_DEFINE_IID(IDeviceParameter, IID_IDeviceParameter);
KORVEL_DEFINE_IID(ISafetyControl, IID_ISafetyControl);
KORVEL_DEFINE_IID(IPrivateCommunication, IID_IPrivateCommunication);
KORVEL_DEFINE_IID(IPrivateAdjustmentServer, IID_IPrivateAdjustmentServer);
KORVEL_DEFINE_IID(IControllerSpecific, IID_IControllerSpecific);
KORVEL_DEFINE_IID(IDtmFunctionInstances, IID_IDtmFunctionInstances);
KORVEL_DEFINE_IID(IFdtFunctionAccess, IID_IFdtFunctionAccess);
KORVEL_DEFINE_IID(IPrivateDtmActiveXControlFunction, IID_IPrivateDtmActiveXControlFunction);
KORVEL_DEFINE_IID(IPrivateDtmActiveXControlFunctionEvents, IID_IPrivateDtmActiveXControlFunctionEvents);
KORVEL_DEFINE_IID(IPrivateFdtContainer, IID_IPrivateFdtContainer);
KORVEL_DEFINE_IID(IPrivateDtmEvents2, IID_IPrivateDtmEvents2);
KORVEL_DEFINE_IID(IPrivateVersionFilePool, IID_IPrivateVersionFilePool);
KORVEL_DEFINE_IID(IPrivateFirmwareFilePool, IID_IPrivateFirmwareFilePool);
KORVEL_DEFINE_IID(IHelp, IID_IHelp);
KORVEL_DEFINE_IID(IProject, IID_IProject);
KORVEL_DEFINE_IID(IOptionsServer, IID_IOptionsServer);
KORVEL_DEFINE_IID(IOptionsClient, IID_IOptionsClient);
KORVEL_DEFINE_IID(IPrivateDtmActiveXControlInformation, IID_IPrivateDtmActiveXControlInformation);
KORVEL_DEFINE_IID(IPrivateFdtChannel, IID_IPrivateFdtChannel);
KORVEL_DEFINE_IID(IPrivateDtmChildEvents, IID_IPrivateDtmChildEvents);
KORVEL_DEFINE_IID(IPrivateFdtChannelEvents, IID_IPrivateFdtChannelEvents);
KORVEL_DEFINE_IID(IPrivateFdtContainerEvents, IID_IPrivateFdtContainerEvents);
KORVEL_DEFINE_IID(IProtocolStackProxyServer, IID_IProtocolStackProxyServer);
KORVEL_DEFINE_IID(IProtocolStackProxyTracing, IID_IProtocolStackProxyTracing);
KORVEL_DEFINE_IID(IProtocolStackProxySuspension, IID_IProtocolStackProxySuspension);
KORVEL_DEFINE_IID(IProtocolStackProxyControl, IID_IProtocolStackProxyControl);
KORVEL_DEFINE_IID(INetworkScanningCallback, IID_INetworkScanningCallback);
KORVEL_DEFINE_IID(INetworkScanning2, IID_INetworkScanning2);
KORVEL_DEFINE_IID(INetworkScanning3, IID_INetworkScanning3);
