#pragma once
// The identifiers of the controls' type library "VantraControlsLib" beside those the device DTM shares with
// the controls (VantraTypeLib.h: the three control classes with their ProgIDs, the adjustment client and the
// controller monitor's events): the library itself, the three property pages, the controls' dispatch and
// event interfaces with their one member, and the module's application. Fixed once; the controls module, its
// registration and its tests use these.
#include "dtm/vantra/typelib/VantraTypeLib.h"

namespace korvel::vantra_controls {
constexpr GUID ControlsGuid(DWORD first) {
  return {first, 0x7B41, 0x4F0D, {0x9C, 0x62, 0x1E, 0x8A, 0x4D, 0x7B, 0x2F, 0x04}};
}
}  // namespace korvel::vantra_controls

// The type library VantraControlsLib, version 1.0, and the module's application (AppID "VantraControls").
inline constexpr GUID LIBID_VantraControlsLib = korvel::vantra_controls::ControlsGuid(0x5A3E1C2F);
inline constexpr WORD kVantraControlsLibMajor = 1;
inline constexpr WORD kVantraControlsLibMinor = 0;
inline constexpr GUID APPID_VantraControls = korvel::vantra_controls::ControlsGuid(0x5A3E1C31);

// The property pages of the three controls, with the ProgIDs under which they register.
inline constexpr CLSID CLSID_ControllerMonitorPropPage = korvel::vantra_controls::ControlsGuid(0x5A3E1C51);
inline constexpr CLSID CLSID_DataRecorderPropPage = korvel::vantra_controls::ControlsGuid(0x5A3E1C52);
inline constexpr CLSID CLSID_ParameterDictionaryPropPage = korvel::vantra_controls::ControlsGuid(0x5A3E1C53);
inline constexpr const char16_t* kProgIdControllerMonitorPropPage =
    u"korvel.VantraControls.ControllerMonitorPropPage.1";
inline constexpr const char16_t* kProgIdDataRecorderPropPage = u"korvel.VantraControls.DataRecorderPropPage.1";
inline constexpr const char16_t* kProgIdParameterDictionaryPropPage =
    u"korvel.VantraControls.ParameterDictionaryPropPage.1";

// The dispatch interfaces of the controls (each with the member AboutBox) and their event interfaces (no
// members; nothing fires them).
inline constexpr IID DIID__DControllerMonitor = korvel::vantra_controls::ControlsGuid(0x5A3E1C61);
inline constexpr IID DIID__DControllerMonitorEvents = korvel::vantra_controls::ControlsGuid(0x5A3E1C62);
inline constexpr IID DIID__DDataRecorder = korvel::vantra_controls::ControlsGuid(0x5A3E1C63);
inline constexpr IID DIID__DDataRecorderEvents = korvel::vantra_controls::ControlsGuid(0x5A3E1C64);
inline constexpr IID DIID__DParameterDictionary = korvel::vantra_controls::ControlsGuid(0x5A3E1C65);
inline constexpr IID DIID__DParameterDictionaryEvents = korvel::vantra_controls::ControlsGuid(0x5A3E1C66);

// The members of the dispatch interfaces: the standard about box.
inline constexpr DISPID DISPID_ABOUTBOX = -552;
