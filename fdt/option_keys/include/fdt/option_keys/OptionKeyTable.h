#pragma once
// The option keys of the suite. An option is addressed by its group and its name, compared exactly
// (case-sensitive). The frame serves the values; the device DTM and the controls compile the same texts
// and ask the frame's options server for them.
namespace OptionKeyTable {

// Kind codes of the options.
inline constexpr char16_t kKindString[] = u"so";
inline constexpr char16_t kKindBoolean[] = u"bo";
inline constexpr char16_t kKindRange[] = u"ro";
inline constexpr char16_t kKindEnum[] = u"eo";

// Roles of the user levels.
inline constexpr char16_t kRoleOperator[] = u"operator";
inline constexpr char16_t kRoleDeveloper[] = u"developer";
inline constexpr char16_t kRoleEngineer[] = u"engineer";

// Placeholders in option values: the language code, the program folder and the user's personal folder.
inline constexpr char16_t kLangCode[] = u"<langCode>";
inline constexpr char16_t kAppPath[] = u"<app_path>";
inline constexpr char16_t kPersonalPath[] = u"<personal_path>";

// The user levels an option is meant for, as the default settings document writes them.
inline constexpr char16_t kAllUserLevels[] = u"USR_Internal USR_Expert USR_Standard";

namespace Paths {
inline constexpr char16_t kGroup[] = u"Paths";
inline constexpr char16_t kProject[] = u"Project";
inline constexpr char16_t kProjectAbsolute[] = u"ProjectAbsolute";
inline constexpr char16_t kProjectTemp[] = u"ProjectTemp";
inline constexpr char16_t kParameter[] = u"Parameter";
inline constexpr char16_t kParameterAbsolute[] = u"ParameterAbsolute";
inline constexpr char16_t kFirmware[] = u"Firmware";
inline constexpr char16_t kFirmwareAbsolute[] = u"FirmwareAbsolute";
inline constexpr char16_t kDataRecorder[] = u"DataRecorder";
inline constexpr char16_t kDataRecorderAbsolute[] = u"DataRecorderAbsolute";
}  // namespace Paths

namespace ProgramStart {
inline constexpr char16_t kGroup[] = u"ProgramStart";
inline constexpr char16_t kShowStartupWizard[] = u"ShowStartupWizard";
inline constexpr char16_t kShowRegulationTuning[] = u"ShowRegulationTuning";
inline constexpr char16_t kScanControllersAtStart[] = u"ScanControllersAtStart";
inline constexpr char16_t kShowStartPage[] = u"ShowStartPage";
inline constexpr char16_t kCheckNews[] = u"CheckNews";
inline constexpr char16_t kShowSafetyInstructions[] = u"ShowSafetyInstructions";
}  // namespace ProgramStart

namespace Language {
inline constexpr char16_t kGroup[] = u"Language";
inline constexpr char16_t kActiveLanguage[] = u"ActiveLanguage";
inline constexpr char16_t kLanguageFolderFormat[] = u"LanguageFolderFormat";
inline constexpr char16_t kLanguageResourceExtension[] = u"LanguageResourceExtension";
}  // namespace Language

namespace Online {
inline constexpr char16_t kGroup[] = u"Online";
inline constexpr char16_t kRefreshRate[] = u"RefreshRate";
inline constexpr char16_t kStartRefreshOnConnect[] = u"StartRefreshOnConnect";
inline constexpr char16_t kConnectControllerAtStart[] = u"ConnectControllerAtStart";
inline constexpr char16_t kConnectControllerOnSelect[] = u"ConnectControllerOnSelect";
inline constexpr char16_t kConnectControllerWhenCreated[] = u"ConnectControllerWhenCreated";
inline constexpr char16_t kConnectControllerWhenLoaded[] = u"ConnectControllerWhenLoaded";
}  // namespace Online

namespace Advanced {
inline constexpr char16_t kGroup[] = u"Advanced";
inline constexpr char16_t kSetUserLevel[] = u"SetUserLevel";
inline constexpr char16_t kSetUserLevelLabel[] = u"SetUserLevelLabel";
inline constexpr char16_t kSetUserRole[] = u"SetUserRole";
inline constexpr char16_t kSetUserLevelDescription[] = u"SetUserLevelDescription";
inline constexpr char16_t kSetUserLevelValid[] = u"SetUserLevelValid";
inline constexpr char16_t kApplyToExistingControllers[] = u"ApplyToExistingControllers";
// A key without an option: nothing remembers passwords.
inline constexpr char16_t kRememberPasswords[] = u"RememberPasswords";
}  // namespace Advanced

namespace DataRecorder {
inline constexpr char16_t kGroup[] = u"DataRecorder";
inline constexpr char16_t kBlackBackground[] = u"BlackBackground";
}  // namespace DataRecorder

namespace FirmwareRegistration {
inline constexpr char16_t kGroup[] = u"FirmwareRegistration";
inline constexpr char16_t kAutoScanPath[] = u"AutoScanPath";
inline constexpr char16_t kAutoScanPathAbsolute[] = u"AutoScanPathAbsolute";
}  // namespace FirmwareRegistration

namespace Controller {
inline constexpr char16_t kGroup[] = u"Controller";
inline constexpr char16_t kScanControllers[] = u"ScanControllers";
}  // namespace Controller

namespace VirtualController {
inline constexpr char16_t kGroup[] = u"VirtualController";
inline constexpr char16_t kScanVirtualControllers[] = u"ScanVirtualControllers";
}  // namespace VirtualController

}  // namespace OptionKeyTable
