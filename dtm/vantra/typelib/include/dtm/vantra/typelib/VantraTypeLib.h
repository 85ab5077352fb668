#pragma once
// The private interfaces of the device DTM that its controls implement or call, and those the frame calls on
// the device DTM (its device status, its user levels and the remote control of its startup wizard). The slot order of
// each interface is its vtable order and must not change: the controls are built separately. The interface identifiers
// are fixed here once; the DTM and the controls include this header and so agree on them.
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
