#pragma once
// The test in-process server of the FDT tests (fdt_test_dtm): a communication DTM with channels, a device
// DTM, and two user-interface controls (one with the control's private function interface, one without),
// each scripted by the test through ITestScript and recording every call it receives.
//
// Script words. Answers (SetAnswer, LONG): 1 answers VARIANT_TRUE, 0 VARIANT_FALSE, -1 makes the call fail
// (E_FAIL); other values are numbers. Unset answers are 1 unless said otherwise below.
//   DTM: "Environment", "InitNew", "Config", "SetCommunication", "PrepareToRelease",
//        "PrepareToReleaseCommunication", "ReleaseCommunication", "PrepareToDelete", "InvokeFunctionRequest",
//        "FunctionSucceeds" (the result it reports for an invoked function), "StartApplication",
//        "ExitApplication", "IsOnline" (0), "IsConnected" (0), "IsStoppedRefresh" (unset: whether the
//        refresh is stopped), "SetRefreshRate", "StartRefresh", "StopRefresh", "SetPrivateParameter",
//        "UpdateVersionFile", "DeleteVersionFile", "DeleteAllVersionFiles", "Load", "Save",
//        "MaxInstances" (0: the interface of instance limits is not offered), "Channels" (0: the number of
//        channels), "Events" (1: report the release and function events to the frame's container),
//        "DoAdjustment", "GetVersion" with the words "SoftwareVersion", "HardwareVersion",
//        "ApplicationNumber", "ApplicationVersion" (0 each), "AddVersionFile", "CloseAllNonValidControls",
//        "RemoteControlWizard" with its result "WizardResult" (0; the DTM also widens the rectangle by 10).
//        Interfaces are withheld with "No" + name: "NoPrivateDtm", "NoRefresh", "NoParameters",
//        "NoActiveXInformation", "NoApplication", "NoChannels", "NoAdjustment", "NoControllerSpecific",
//        "NoPersist", "NoInformation", "NoDtmParameter", "NoDeviceParameter", "NoSafetyControl", "NoDiagnosis",
//        "NoDeviceDescription", "NoWizard" (each 0). IDtmInformation2 is offered only with "Information2" (0).
//        "SuspendRefresh", "ResumeRefresh", "SetDeviceParameter", "RestoreDeviceParameter", "GotoSaveState",
//        "RestoreState" (each logged with its flags). A device DTM starts with the private parameters
//        "ProxyProgId" (empty text), "NodeId" (VT_UI1 0) and "DefaultTransferRate" (VT_UI4 1000000).
//   Channel n (prefix "Channel<n>."): "ValidateAddChild", "ValidateRemoveChild", "OnAddChild",
//        "OnRemoveChild", "ScanRequest", "InvokeFunction" (reported to the frame as the DTM reports its
//        own), "StartApplication", "ExitApplication", "SetChildrenAddresses", "NoScan" (0), "NoSubTopology"
//        (0), "NoSubTopology2" (0), "NoFunctions" (0), "NoParameters" (0).
//   Control: "Init", "PrepareToRelease", "Closed" (1: the result of the "ApplicationClosed" it reports),
//        "Silent" (0; 1: it reports no "ApplicationClosed"), "DtmControl" (0; 1: as the suite's controls, it
//        registers with its DTM's IPrivateDtm at Init, logged "RegisterActiveXControl" or "... refused", and
//        unregisters at PrepareToRelease, which has the DTM report its application closed),
//        "Query" (the value it answers), "Register"; the calls of IPrivateDtmActiveXControl by their names
//        (logged; "IsConnected", "IsRefreshing", "IsOnline" answer the control's state unless set),
//        "FunctionId" (0), "GetFunctionId", "GetInvokeId", "NoInformation" (0: it offers
//        IPrivateDtmActiveXControlInformation); containment: "SetClientSite", "DoVerb", "NoWindow" (0: in-place
//        activation makes the control's window, whose text is the invoke id once Init came), "NoOleObject"
//        (0), "NoInPlaceObject" (0). A control is created by its container, so it starts with the module's
//        default script entries named "Control.<word>". It logs "SetClientSite" ("SetClientSite null"),
//        "DoVerb <verb>", "Language <its parent window's text>", "SetExtent <aspect> <cx> <cy>" (HIMETRIC; the
//        window takes that size), "Update", "InPlaceDeactivate" and "Close <option>"; the default script's log
//        gets "Control released" when a control is destroyed.
// Texts (SetText): DTM: "Information", "Functions", "Parameters" (the DTM parameters document), "ActiveXGuid"
//        (or "ActiveXGuid.<function id>"; empty: no control), "ModulePath" (unset: the server's own file),
//        "State" (saved with IPersistStreamInit), "Identifications.<protocol id>" (the device identifications;
//        unset: the call fails; the DTM keeps the type request it was given as "TypeRequestText"),
//        "DeviceParameter.<name>", "VersionFile" and "FirmwareName", and the byte images "StatusImage" (the
//        online diagnosis) and "UserLevels" (the device description's user levels), one byte a character
//        (SetBytes); unset, their calls fail.
//        Channel n: "Channel<n>.ScanResponse" (a scan identification document the channel sends to the
//        frame's scan events as soon as it is asked to scan, logged "Channel<n>.ScanResponse accepted" or
//        "refused"), "Channel<n>.ScanInvokeId" (the invoke id it answers with; unset: the request's),
//        "Channel<n>.Path" (unset: "<system tag>/<n>"), "Channel<n>.Protocols",
//        "Channel<n>.Parameters.<protocol id>" (unset: GetChannelParameters fails), "Channel<n>.Functions".
//        With "Channel<n>.Scan.Interfaces" ("|" between names) the channel offers the network scanning and
//        private communication interfaces: "Channel<n>.Scan.Ports" (its port names, "|" between them),
//        "Channel<n>.Scan.Devices.<port>" (the devices a scan of the port finds, "|" between devices, each
//        "stack,address,vendor id,device type,name,product code,revision number,serial number"; their ids
//        are 100, 101, ...), answers "Channel<n>.Scan.EndState" (4: the state after two looks at 2),
//        "Channel<n>.Scan.Baudrate" (1000000), "Channel<n>.Scan.Timeout" (500), "Channel<n>.Scan.Malformed"
//        (0; 1: names and ids come as a number) and "Channel<n>.Scan.NoCommunication" (0; 1: no private
//        communication interface). A scan starts only on a selected interface and port while
//        the DTM is connected; the protocol stacks are those of the devices found. The scanning calls go to
//        the default script's log ("Channel<n>.SelectPort <name>", "Channel<n>.SelectAllPorts connected" or
//        "disconnected", ...), which outlives the DTM.
//        Control: "Title", "InvokeId" (the invoke id it tells; unset: the one of Init).
// A new DTM starts with the script of the object of CLSID_TestNoDtm: its entries named "CommDtm.<word>" or
// "DeviceDtm.<word>" become the new communication or device DTM's "<word>" (RaiseEvent "Reset" forgets them).
// The catalog's module (fdt_catalog_test_dtm, registered only into a test's own registry) serves test DTMs
// under the classes of the suite's three DTMs instead; their defaults are the object of
// CLSID_TestCatalogDefaults, prefixed "Trennick.", "Saldrow." and "DtmVantra.".
// The module of the suite's controls (fdt_suite_test_controls, likewise) serves the test control under the
// classes of the controls DtmVantra names for its functions 101, 102 and 104, with the default script of
// CLSID_TestNoDtm: a real DtmVantra's functions then open it.
// Events (RaiseEvent): on a DTM, "ApplicationClosed" (key: invoke id), "InvokeFunctionFinished",
//        "PreparedToRelease", "PreparedToReleaseCommunication" (key: system tag) and "OnlineStateChanged"
//        (key: system tag, the flag the state) go to the frame's container;
//        on a control, "Text" (key: the text) and "Values" go to the registered events source.
#include "fdt/typelib/PrivateInterfaces.h"
#include "platform/com/interfaces.h"
#include "platform/com/oleauto.h"

namespace fdt_test {
constexpr GUID TestGuid(DWORD last) {
  return {0x3C7A9E00 + last, 0x2B41, 0x4D8E, {0x91, 0x5F, 0x60, 0x2A, 0x7C, 0x13, 0xE4, 0x58}};
}
}  // namespace fdt_test

inline constexpr CLSID CLSID_TestCommDtm = fdt_test::TestGuid(0x01);
inline constexpr CLSID CLSID_TestDeviceDtm = fdt_test::TestGuid(0x02);
inline constexpr CLSID CLSID_TestControl = fdt_test::TestGuid(0x03);
inline constexpr CLSID CLSID_TestPlainControl = fdt_test::TestGuid(0x04);
// Registered, but offers no IDtm.
inline constexpr CLSID CLSID_TestNoDtm = fdt_test::TestGuid(0x05);
// The default script of the catalog's module.
inline constexpr CLSID CLSID_TestCatalogDefaults = fdt_test::TestGuid(0x06);
inline constexpr IID IID_ITestScript = fdt_test::TestGuid(0x10);
// The icon of the server's own resources that the tests name as a toolbox entry.
inline constexpr WORD kTestToolboxIcon = 300;

struct ITestScript : IUnknown {
  STDMETHOD(SetAnswer)(BSTR name, LONG value) = 0;
  STDMETHOD(SetText)(BSTR name, BSTR text) = 0;
  // The calls received so far, one a line ("\n" after each).
  STDMETHOD(GetLog)(BSTR* log) = 0;
  STDMETHOD(ClearLog)() = 0;
  STDMETHOD(RaiseEvent)(BSTR name, BSTR key, VARIANT_BOOL success) = 0;
  // The object's reference count at the time of the call (the caller's own references included).
  STDMETHOD(GetReferenceCount)(LONG* count) = 0;
};

KORVEL_DEFINE_IID(ITestScript, IID_ITestScript);
