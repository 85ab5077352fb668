#pragma once
// The FDT interfaces of the frame and the DTMs ("Fdt100"). Every interface is dual: its methods follow the
// IDispatch part in the slot order below, and callers go through the table (the IDispatch part answers no
// names and carries no type information, IDispatchImpl of the COM layer). IDtm, IDtmActiveXInformation,
// IDtmApplication and IFdtChannel carry the FDT identifiers; the other identifiers, and the order of
// methods wherever no other module fixes it, are the suite's own, since only the suite's modules load each
// other. Methods whose arguments the suite never reads keep the arity the callers use; their names say so.
//
// Conventions of every method: texts are BSTRs (a null BSTR is the empty text, a returned BSTR belongs to
// the caller); a VARIANT_BOOL result is VARIANT_TRUE or VARIANT_FALSE; an out pointer that a method needs
// and does not get makes it answer E_POINTER or E_FAIL, as the implementing object documents.
#include "platform/com/interfaces.h"
#include "platform/com/oleauto.h"

struct IDtm;
struct IFdtChannel;
struct IFdtChannelCollection;
struct IFdtCommunication;
struct IFdtContainer;

// --- the DTM --------------------------------------------------------------------------------------------

// The life cycle of a DTM instance, driven by the frame.
struct IDtm : IDispatch {
  // 1: the frame's container and the instance's system tag.
  STDMETHOD(Environment)(BSTR systemTag, IFdtContainer* container, VARIANT_BOOL* result) = 0;
  // 2: a new instance for the device type of the DTM init document.
  STDMETHOD(InitNew)(BSTR deviceType, VARIANT_BOOL* result) = 0;
  // 3: the user information document.
  STDMETHOD(Config)(BSTR userInformation, VARIANT_BOOL* result) = 0;
  // 4: the parent channel's communication.
  STDMETHOD(SetCommunication)(IFdtCommunication* communication, VARIANT_BOOL* result) = 0;
  // 5
  STDMETHOD(PrepareToRelease)(VARIANT_BOOL* result) = 0;
  // 6: the text is not read by the suite's DTMs.
  STDMETHOD(PrepareToReleaseCommunication)(BSTR communication, VARIANT_BOOL* result) = 0;
  // 7
  STDMETHOD(ReleaseCommunication)(VARIANT_BOOL* result) = 0;
  // 8
  STDMETHOD(PrepareToDelete)(VARIANT_BOOL* result) = 0;
  // 9: a Windows language identifier.
  STDMETHOD(SetLanguage)(LONG languageId, VARIANT_BOOL* result) = 0;
  // 10: the functions document for the operation phase document.
  STDMETHOD(GetFunctions)(BSTR operationPhase, BSTR* functions) = 0;
  // 11
  STDMETHOD(InvokeFunctionRequest)(BSTR invokeId, BSTR functionCall, VARIANT_BOOL* result) = 0;
  // 12
  STDMETHOD(PrivateDialogEnabled)(VARIANT_BOOL enabled, VARIANT_BOOL* result) = 0;
};

// The DTM information document.
struct IDtmInformation : IDispatch {
  STDMETHOD(GetInformation)(BSTR* information) = 0;
};

// The device identifications of one protocol for the device type of a type request document.
struct IDtmInformation2 : IDispatch {
  STDMETHOD(GetDeviceIdentificationInformation)(BSTR typeRequest, BSTR protocolId, BSTR* identifications) = 0;
};

struct IDtmChannel : IDispatch {
  STDMETHOD(GetChannels)(IFdtChannelCollection** channels) = 0;
};

// Notifications a DTM receives; the suite's DTMs answer each with S_OK and do nothing.
struct IFdtEvents : IDispatch {
  STDMETHOD(UnusedEvent1)(BSTR first, BSTR second) = 0;
  STDMETHOD(UnusedEvent2)(BSTR first, BSTR second) = 0;
  STDMETHOD(UnusedEvent3)(BSTR first, BSTR second) = 0;
  STDMETHOD(UnusedEvent4)(BSTR first, BSTR second) = 0;
};

// The DTM parameter document.
struct IDtmParameter : IDispatch {
  STDMETHOD(GetParameters)(BSTR parameterPath, BSTR* parameters) = 0;
  STDMETHOD(SetParameters)(BSTR parameterPath, BSTR parameters, VARIANT_BOOL* result) = 0;
};

// The control that serves a user-interface function call.
struct IDtmActiveXInformation : IDispatch {
  STDMETHOD(GetActiveXGuid)(BSTR functionCall, BSTR* classId) = 0;
  STDMETHOD(GetActiveXProgId)(BSTR functionCall, BSTR* progId) = 0;
};

struct IDtmApplication : IDispatch {
  STDMETHOD(StartApplication)(BSTR invokeId, BSTR functionCall, BSTR windowTitle, VARIANT_BOOL* result) = 0;
  STDMETHOD(ExitApplication)(BSTR invokeId, VARIANT_BOOL* result) = 0;
};

// The suite's DTMs serve no online-diagnosis document (their status goes through a private interface).
struct IDtmOnlineDiagnosis : IDispatch {
  STDMETHOD(UnusedDiagnosisQuery)(BSTR* result) = 0;
  STDMETHOD(GetDiagnosisDocument)(BSTR* document) = 0;
};

// A DTM's user-interface control, as the frame hosts it.
struct IDtmActiveXControl : IDispatch {
  STDMETHOD(Init)(BSTR invokeId, BSTR functionCall, IDtm* dtm, VARIANT_BOOL* result) = 0;
  STDMETHOD(PrepareToRelease)(VARIANT_BOOL* result) = 0;
};

// --- channels -------------------------------------------------------------------------------------------

struct IFdtChannel : IDispatch {
  // "<system tag>/<channel id>"
  STDMETHOD(GetChannelPath)(BSTR* path) = 0;
  STDMETHOD(GetChannelParameters)(BSTR parameterPath, BSTR protocolId, BSTR* parameters) = 0;
  STDMETHOD(SetChannelParameters)(BSTR parameterPath, BSTR protocolId, BSTR parameters, VARIANT_BOOL* result) = 0;
};

// The 1-based collection of a DTM's visible channels.
struct IFdtChannelCollection : IDispatch {
  STDMETHOD(Item)(VARIANT* index, IFdtChannel** channel) = 0;
  STDMETHOD(Count)(LONG* count) = 0;
  STDMETHOD(_NewEnum)(IUnknown** enumerator) = 0;
};

// Only the supported protocols are served; every other method answers E_NOTIMPL in the suite.
struct IFdtCommunication : IDispatch {
  STDMETHOD(UnusedCommunication1)(BSTR first) = 0;
  STDMETHOD(UnusedCommunication2)(BSTR first, BSTR second, BSTR third, BSTR fourth, VARIANT_BOOL* result) = 0;
  STDMETHOD(UnusedCommunication3)(BSTR first, BSTR second, VARIANT_BOOL* result) = 0;
  STDMETHOD(UnusedCommunication4)(BSTR first, BSTR second, VARIANT_BOOL* result) = 0;
  // 5: the supported protocols document.
  STDMETHOD(GetSupportedProtocols)(BSTR* protocols) = 0;
  STDMETHOD(UnusedCommunication6)(BSTR first, BSTR* second) = 0;
  STDMETHOD(UnusedCommunication7)(BSTR first, BSTR* second) = 0;
  STDMETHOD(UnusedCommunication8)(BSTR first, BSTR* second) = 0;
};

struct IFdtChannelSubTopology : IDispatch {
  STDMETHOD(UnusedSubTopology1)(BSTR first, BSTR* second) = 0;
  STDMETHOD(ValidateAddChild)(BSTR childSystemTag, VARIANT_BOOL* result) = 0;
  STDMETHOD(ValidateRemoveChild)(BSTR childSystemTag, VARIANT_BOOL* result) = 0;
  STDMETHOD(OnAddChild)(BSTR childSystemTag) = 0;
  STDMETHOD(OnRemoveChild)(BSTR childSystemTag) = 0;
};

struct IFdtChannelScan : IDispatch {
  STDMETHOD(ScanRequest)(BSTR invokeId, BSTR request, VARIANT_BOOL* result) = 0;
  STDMETHOD(UnusedScan2)(BSTR first, BSTR* second) = 0;
};

struct IFdtChannelSubTopology2 : IDispatch {
  // The device list document; `result` (may be null) receives a copy of it.
  STDMETHOD(SetChildrenAddresses)(BSTR deviceList, BSTR* result) = 0;
};

// --- the frame ------------------------------------------------------------------------------------------

struct IFdtContainer : IDispatch {
  // 1-3: a DTM's requests for its data set; the frame grants each.
  STDMETHOD(DataSetRequest1)(BSTR systemTag, VARIANT_BOOL* result) = 0;
  STDMETHOD(DataSetRequest2)(BSTR systemTag, VARIANT_BOOL* result) = 0;
  STDMETHOD(DataSetRequest3)(BSTR systemTag, VARIANT_BOOL* result) = 0;
  // 4: the folder of the FDT schemas.
  STDMETHOD(GetSchemaFolder)(BSTR* folder) = 0;
};

// Notifications of a DTM to the frame.
struct IDtmEvents : IDispatch {
  STDMETHOD(UnusedEvent1)(BSTR first, BSTR second) = 0;
  STDMETHOD(OnErrorMessage)(BSTR systemTag, BSTR message) = 0;
  STDMETHOD(UnusedEvent3)(BSTR first, BSTR second, BSTR third, BSTR fourth) = 0;
  STDMETHOD(UnusedEvent4)(BSTR first, BSTR second) = 0;
  STDMETHOD(UnusedEvent5)(BSTR first, BSTR second) = 0;
  STDMETHOD(OnApplicationClosed)(BSTR invokeId) = 0;
  STDMETHOD(OnFunctionsChanged)(BSTR systemTag) = 0;
  STDMETHOD(OnChannelFunctionsChanged)(BSTR systemTag, BSTR channelId) = 0;
  STDMETHOD(UnusedEvent9)(BSTR first, BSTR second) = 0;
  STDMETHOD(UnusedEvent10)(BSTR first) = 0;
  STDMETHOD(OnOnlineStateChanged)(BSTR systemTag, VARIANT_BOOL online) = 0;
  STDMETHOD(OnPreparedToRelease)(BSTR systemTag) = 0;
  STDMETHOD(OnPreparedToReleaseCommunication)(BSTR systemTag) = 0;
  STDMETHOD(OnInvokedFunctionFinished)(BSTR invokeId, VARIANT_BOOL success) = 0;
  STDMETHOD(OnScanResponse)(BSTR response, LONG value) = 0;
};

struct IDtmAuditTrailEvents : IDispatch {
  STDMETHOD(UnusedAuditTrail1)(BSTR first, BSTR second) = 0;
  STDMETHOD(UnusedAuditTrail2)(BSTR first, BSTR second) = 0;
  STDMETHOD(UnusedAuditTrail3)(BSTR first, BSTR second) = 0;
};

struct IFdtActiveX : IDispatch {
  STDMETHOD(OpenUserInterface)(BSTR systemTag, BSTR functionCall, VARIANT_BOOL* result) = 0;
  STDMETHOD(CloseUserInterface)(BSTR invokeId, VARIANT_BOOL* result) = 0;
};

struct IFdtBulkData : IDispatch {
  STDMETHOD(UnusedBulkData1)(BSTR first, BSTR second) = 0;
  STDMETHOD(GetBulkDataFolder)(BSTR systemTag, BSTR* folder) = 0;
};

struct IFdtDialog : IDispatch {
  STDMETHOD(UnusedDialog)(BSTR first, BSTR second, VARIANT_BOOL* result) = 0;
};

// The network as the frame keeps it.
struct IFdtTopology : IDispatch {
  // 1: the parent list document of a DTM.
  STDMETHOD(GetParentNodes)(BSTR systemTag, BSTR* parents) = 0;
  // 2: the child list document of a channel (an empty system tag: the top-level items).
  STDMETHOD(GetChildNodes)(BSTR systemTag, BSTR channelId, BSTR* children) = 0;
  // 3: a new item for a device type document under a channel; its system tag, empty on failure.
  STDMETHOD(CreateChild)(BSTR deviceType, BSTR channelId, BSTR* systemTag) = 0;
  STDMETHOD(DeleteChild)(BSTR systemTag, BSTR unused, VARIANT_BOOL* result) = 0;
  // 5: the running DTM of a system tag, with a reference for the caller.
  STDMETHOD(GetDtmForSystemTag)(BSTR systemTag, IDtm** dtm) = 0;
  STDMETHOD(GetDtmList)(BSTR* list) = 0;
  STDMETHOD(MoveChild)(BSTR systemTag, BSTR channelId, VARIANT_BOOL* result) = 0;
  STDMETHOD(ReleaseDtmForSystemTag)(BSTR systemTag, VARIANT_BOOL* result) = 0;
};

struct IDtmScanEvents : IDispatch {
  // The scan identification document of a channel's scan, with the name of the scan.
  STDMETHOD(OnScanResponse)(BSTR name, BSTR response) = 0;
  STDMETHOD(UnusedScanEvent2)(BSTR first, BSTR second) = 0;
};

// --- identifiers ----------------------------------------------------------------------------------------

inline constexpr IID IID_IDtm = {0x036D1481, 0x387B, 0x11D4, {0x86, 0xE1, 0x00, 0xE0, 0x98, 0x72, 0x70, 0xB9}};
inline constexpr IID IID_IDtmActiveXInformation = {
    0x036D1480, 0x387B, 0x11D4, {0x86, 0xE1, 0x00, 0xE0, 0x98, 0x72, 0x70, 0xB9}};
inline constexpr IID IID_IDtmApplication = {
    0x036D147E, 0x387B, 0x11D4, {0x86, 0xE1, 0x00, 0xE0, 0x98, 0x72, 0x70, 0xB9}};
inline constexpr IID IID_IFdtChannel = {0x036D1488, 0x387B, 0x11D4, {0x86, 0xE1, 0x00, 0xE0, 0x98, 0x72, 0x70, 0xB9}};

// The suite's own identifiers of the other interfaces.
namespace korvel::fdt {
constexpr IID SuiteFdtIid(DWORD last) {
  return {0x5A3C0D00 + last, 0x7E21, 0x4B6F, {0x8C, 0x4D, 0x2E, 0x9F, 0x1A, 0x6B, 0x3C, 0x01}};
}
}  // namespace korvel::fdt
inline constexpr IID IID_IDtmInformation = korvel::fdt::SuiteFdtIid(0x01);
inline constexpr IID IID_IDtmInformation2 = korvel::fdt::SuiteFdtIid(0x02);
inline constexpr IID IID_IDtmChannel = korvel::fdt::SuiteFdtIid(0x03);
inline constexpr IID IID_IFdtEvents = korvel::fdt::SuiteFdtIid(0x04);
inline constexpr IID IID_IDtmParameter = korvel::fdt::SuiteFdtIid(0x05);
inline constexpr IID IID_IDtmOnlineDiagnosis = korvel::fdt::SuiteFdtIid(0x06);
inline constexpr IID IID_IDtmActiveXControl = korvel::fdt::SuiteFdtIid(0x07);
inline constexpr IID IID_IFdtChannelCollection = korvel::fdt::SuiteFdtIid(0x10);
inline constexpr IID IID_IFdtCommunication = korvel::fdt::SuiteFdtIid(0x11);
inline constexpr IID IID_IFdtChannelSubTopology = korvel::fdt::SuiteFdtIid(0x12);
inline constexpr IID IID_IFdtChannelScan = korvel::fdt::SuiteFdtIid(0x13);
inline constexpr IID IID_IFdtChannelSubTopology2 = korvel::fdt::SuiteFdtIid(0x14);
inline constexpr IID IID_IFdtContainer = korvel::fdt::SuiteFdtIid(0x20);
inline constexpr IID IID_IDtmEvents = korvel::fdt::SuiteFdtIid(0x21);
inline constexpr IID IID_IDtmAuditTrailEvents = korvel::fdt::SuiteFdtIid(0x22);
inline constexpr IID IID_IFdtActiveX = korvel::fdt::SuiteFdtIid(0x23);
inline constexpr IID IID_IFdtBulkData = korvel::fdt::SuiteFdtIid(0x24);
inline constexpr IID IID_IFdtDialog = korvel::fdt::SuiteFdtIid(0x25);
inline constexpr IID IID_IFdtTopology = korvel::fdt::SuiteFdtIid(0x26);
inline constexpr IID IID_IDtmScanEvents = korvel::fdt::SuiteFdtIid(0x27);

KORVEL_DEFINE_IID(IDtm, IID_IDtm);
KORVEL_DEFINE_IID(IDtmInformation, IID_IDtmInformation);
KORVEL_DEFINE_IID(IDtmInformation2, IID_IDtmInformation2);
KORVEL_DEFINE_IID(IDtmChannel, IID_IDtmChannel);
KORVEL_DEFINE_IID(IFdtEvents, IID_IFdtEvents);
KORVEL_DEFINE_IID(IDtmParameter, IID_IDtmParameter);
KORVEL_DEFINE_IID(IDtmActiveXInformation, IID_IDtmActiveXInformation);
KORVEL_DEFINE_IID(IDtmApplication, IID_IDtmApplication);
KORVEL_DEFINE_IID(IDtmOnlineDiagnosis, IID_IDtmOnlineDiagnosis);
KORVEL_DEFINE_IID(IDtmActiveXControl, IID_IDtmActiveXControl);
KORVEL_DEFINE_IID(IFdtChannel, IID_IFdtChannel);
KORVEL_DEFINE_IID(IFdtChannelCollection, IID_IFdtChannelCollection);
KORVEL_DEFINE_IID(IFdtCommunication, IID_IFdtCommunication);
KORVEL_DEFINE_IID(IFdtChannelSubTopology, IID_IFdtChannelSubTopology);
KORVEL_DEFINE_IID(IFdtChannelScan, IID_IFdtChannelScan);
KORVEL_DEFINE_IID(IFdtChannelSubTopology2, IID_IFdtChannelSubTopology2);
KORVEL_DEFINE_IID(IFdtContainer, IID_IFdtContainer);
KORVEL_DEFINE_IID(IDtmEvents, IID_IDtmEvents);
KORVEL_DEFINE_IID(IDtmAuditTrailEvents, IID_IDtmAuditTrailEvents);
KORVEL_DEFINE_IID(IFdtActiveX, IID_IFdtActiveX);
KORVEL_DEFINE_IID(IFdtBulkData, IID_IFdtBulkData);
KORVEL_DEFINE_IID(IFdtDialog, IID_IFdtDialog);
KORVEL_DEFINE_IID(IFdtTopology, IID_IFdtTopology);
KORVEL_DEFINE_IID(IDtmScanEvents, IID_IDtmScanEvents);
