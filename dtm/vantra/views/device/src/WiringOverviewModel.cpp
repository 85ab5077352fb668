/*
 * Describes a device's connectors, pins and motor as XML and shows them in a viewer together with
 * a matching HTML template. The model either borrows the caller's dictionary and inputs/outputs or
 * copies both from the configuration and refreshes the copy from the device. Show builds the
 * description, searches the product folders for a template by language and firmware version, and
 * opens the viewer only if it has both. SetBrowserEmulation stands apart and writes a per-program
 * registry value.
 */
#include "dtm/vantra/views/device/WiringOverviewModel.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <pugixml.hpp>
#include <sstream>

#include "common/MessageDialog.h"
#include "dtm/core/ContainerWrapper.h"
#include "dtm/vantra/core/DtmVantraDeviceTypeImpl.h"
#include "dtm/vantra/description/InputsOutputs.h"
#include "dtm/vantra/online/ParameterConnectionManager.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "dtm/vantra/parameters/ParameterValue.h"
#include "dtm/vantra/support/FirmwareInfo.h"
#include "dtm/vantra/views/device/ViewsResources.h"
#include "dtm/vantra/views/device/WiringOverviewViewer.h"
#include "platform/registry/registry.h"
#include "platform/resources/resources.h"
#include "platform/system/folders.h"
#include "platform/text/codec.h"
#include "platform/text/format.h"

namespace {

using korvel::parameters::kFormatNamed;
using korvel::text::Utf16ToUtf8;
using korvel::text::Utf8ToUtf16;

// The WORD constants are dictionary indexes. The two BYTE constants are sub-indexes used with
// kSensorIndex, and the last two are values compared with what an entry returns.
constexpr WORD kDetailIndex = 0x4130;
constexpr WORD kMotorTypeIndex = 0x4000;
constexpr WORD kSensorIndex = 0x4010;
constexpr BYTE kRotorDetection = 0x01;
constexpr BYTE kSpeedSensor = 0x02;
constexpr std::int64_t kPwmInput = 7;
constexpr std::int64_t kEncoder = 1;

std::string Utf8(const std::u16string& text) { return Utf16ToUtf8(text); }

// The function text of a pin: empty for function 0 (or a reference that cannot be read).
std::u16string FunctionText(CParameterReference& reference) {
  std::int64_t value = 0;
  if (!reference.GetValue(value) || value == 0) return {};
  std::u16string text;
  reference.GetValueText(text, kFormatNamed);
  return text;
}

void AppendPin(pugi::xml_node socket, const std::u16string& signal, const std::u16string& purpose) {
  pugi::xml_node pin = socket.append_child("pin");
  pin.append_child("signal").text().set(Utf8(signal).c_str());
  // An empty function prints as an empty element, not a missing one.
  pin.append_child("configuredPurpose").text().set(Utf8(purpose).c_str());
}

pugi::xml_node AppendSocket(pugi::xml_node sockets, const char* id, const std::u16string& description) {
  pugi::xml_node socket = sockets.append_child("socket");
  socket.append_attribute("id").set_value(id);
  socket.append_attribute("description").set_value(Utf8(description).c_str());
  return socket;
}

std::u16string LowerCase(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  }
  return text;
}

// Works on UTF-8 as well, since bytes of multi-byte characters lie outside A to Z and are left
// alone.
std::string LowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

bool LessIgnoringCase(const std::string& a, const std::string& b) { return LowerCase(a) < LowerCase(b); }

// The entries of a folder that are folders (without following links: a link to a folder is no product
// folder) or regular files, sorted by name ignoring case.
std::vector<std::string> Entries(const std::string& folder, bool folders) {
  std::vector<std::string> names;
  std::error_code error;
  // A folder that is missing or cannot be read gives an empty list, and an error on the way ends
  // it with the names found so far.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::filesystem::file_status status = it->symlink_status(error);
    if (error) break;
    if (folders ? std::filesystem::is_directory(status) : std::filesystem::is_regular_file(status)) {
      names.push_back(it->path().filename().string());
    }
  }
  // The directory gives its entries in no fixed order. Sorting makes the result repeatable, which
  // matters because Choose takes the first match.
  std::sort(names.begin(), names.end(), LessIgnoringCase);
  return names;
}

void ShowText(UINT id) {
  std::u16string text;
  korvel::resources::LoadString(id, text);
  ShowMessageDialog(0, CStdStr<WCHAR>(text.c_str()));
}

}  // namespace

// --- the template search ------------------------------------------------------------------------------------

namespace wiring_templates {

// Looks for product folders beside the one the program is in. For "/opt/VANTRA A/dtm" the root is
// "/opt/" and the pattern "/opt/VANTRA*". A path with fewer than two slashes gives no folders and
// leaves the pattern untouched. The prefix is compared with its case.
std::vector<std::string> ListProductFolders(const std::string& programPath, std::string& pattern) {
  std::vector<std::string> folders;
  const std::size_t program = programPath.find_last_of('/');
  if (program == std::string::npos) return folders;
  const std::string programFolder = programPath.substr(0, program);
  const std::size_t parent = programFolder.find_last_of('/');
  if (parent == std::string::npos) return folders;
  const std::string root = programFolder.substr(0, parent + 1);
  pattern = root + "VANTRA*";
  for (const std::string& name : Entries(root.empty() ? "/" : root, true)) {
    if (name.rfind("VANTRA", 0) == 0) folders.push_back(root + name);
  }
  return folders;
}

std::vector<std::string> ListTemplates(const std::string& programPath, const std::u16string& language,
                                       std::string& pattern) {
  std::vector<std::string> templates;
  // The pattern first holds the product search and is then overwritten for each folder, so the
  // caller ends up with the last place searched.
  for (const std::string& folder : ListProductFolders(programPath, pattern)) {
    const std::string templateFolder = folder + "/_" + Utf8(language) + "/Templates/Wiring Overview";
    pattern = templateFolder + "/*.htm";
    for (const std::string& name : Entries(templateFolder, false)) {
      // "*.htm" as the search pattern matches it: the extension in any case.
      if (name.size() > 4 && LowerCase(name.substr(name.size() - 4)) == ".htm") {
        templates.push_back(templateFolder + "/" + name);
      }
    }
  }
  return templates;
}

// Tries the exact software and hardware version in all candidates before falling back to the
// hardware version alone. The name may occur anywhere in the path, in any case. Among several
// matches the first in the list wins, so the folder order decides.
std::string Choose(const std::vector<std::string>& candidates, const std::u16string& combinedName,
                   const std::u16string& hardwareName) {
  // An empty name would be held by every path: without a version there is no template.
  for (const std::u16string& name : {combinedName, hardwareName}) {
    if (name.empty()) continue;
    const std::string wanted = LowerCase(Utf8(name));
    for (const std::string& candidate : candidates) {
      if (LowerCase(candidate).find(wanted) != std::string::npos) return candidate;
    }
  }
  return {};
}

// Software 0x0126 and hardware 0x0301 give "vantra_0126h_0301h.htm", or "vantra_0301h.htm" without
// the software version. The second is not contained in the first, so the fallback in Choose does
// not pick a template made for another software version.
std::u16string FileName(bool withSoftwareVersion, WORD softwareVersion, WORD hardwareVersion) {
  return LowerCase(withSoftwareVersion
                       ? korvel::text::Format(u"Vantra_%04xh_%04xh.htm", softwareVersion, hardwareVersion)
                       : korvel::text::Format(u"Vantra_%04xh.htm", hardwareVersion));
}

}  // namespace wiring_templates

// --- the model ----------------------------------------------------------------------------------------------

CWiringOverviewModel::CWiringOverviewModel(CDtmVantraDeviceTypeImpl* deviceType, CParameterDictionary* dictionary,
                                           CInputsOutputs* inputsOutputs) {
  // Without inputs/outputs from the caller the model makes its own copies. Otherwise it borrows
  // both objects, and they have to outlive it.
  if (inputsOutputs == nullptr) {
    InitFromDevice(deviceType);
    return;
  }
  if (deviceType == nullptr) return;
  m_pDeviceType = deviceType;
  m_pDictionary = dictionary;
  m_pInputsOutputs = inputsOutputs;
  // The dictionary is optional; without it the description has the pins but no motor or sensor
  // parts.
  if (dictionary != nullptr) m_pDetailEntry = dictionary->FindEntry(kDetailIndex, 0);
  m_bValid = true;
}

CWiringOverviewModel::~CWiringOverviewModel() {
  // Only the copy made by InitFromDevice is deleted; borrowed inputs/outputs stay with the caller.
  if (m_bOwnsInputsOutputs) delete m_pInputsOutputs;
}

bool CWiringOverviewModel::InitFromDevice(CDtmVantraDeviceTypeImpl* deviceType) {
  m_pDeviceType = deviceType;
  if (deviceType == nullptr || deviceType->GetConfigurationManager() == nullptr) return false;
  bool copied = false;
  auto inputsOutputs = std::make_unique<CInputsOutputs>();
  // Both objects are copied within the callback, so the model does not depend on the configuration
  // afterwards and reading from the device does not alter it. If one of the three parts is missing
  // nothing is copied, and the model stays invalid.
  deviceType->GetConfigurationManager()->WithModel([&](const CConfigurationModel& model) {
    if (model.dictionary == nullptr || model.identity == nullptr || model.inputsOutputs == nullptr) return;
    m_OwnDictionary = *model.dictionary;
    *inputsOutputs = *model.inputsOutputs;
    copied = true;
  });
  if (!copied) return false;
  m_pDictionary = &m_OwnDictionary;
  m_pInputsOutputs = inputsOutputs.release();
  m_bOwnsInputsOutputs = true;
  // The copied pins are resolved against the copied dictionary, the same one that is refreshed
  // next, so pins and motor data come from one set of values.
  m_pInputsOutputs->Resolve(&m_OwnDictionary);
  // The result is not needed: without a connection the overview is built from the configured
  // values.
  ReadFromDevice();
  m_pDetailEntry = m_OwnDictionary.FindEntry(kDetailIndex, 0);
  m_bValid = true;
  return m_bValid;
}

int CWiringOverviewModel::ReadFromDevice() {
  if (m_pDeviceType == nullptr) return 0;
  CParameterConnectionManager* connections = m_pDeviceType->GetParameterConnections();
  if (connections == nullptr) return 0;
  // Entries the controller does not answer keep the configuration's values.
  connections->ReadAllEntries(&m_OwnDictionary, nullptr, nullptr, 0);
  connections->RefreshUnits(&m_OwnDictionary);
  return 1;
}

std::u16string CWiringOverviewModel::GetDetailMemberName(const std::u16string& id) const {
  if (m_pDetailEntry == nullptr || id != u"DI1") return {};
  // Member 2 is the one wanted, so the structure must have at least three.
  if (m_pDetailEntry->GetStructMemberCount() <= 2) return {};
  return m_pDetailEntry->GetStructMemberName(2);
}

std::u16string CWiringOverviewModel::BuildDescription() {
  if (m_pInputsOutputs == nullptr) return {};
  try {
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
    declaration.append_attribute("encoding").set_value("utf-8");
    pugi::xml_node sockets = document.append_child("sockets");

    auto& analogInputs = m_pInputsOutputs->GetAnalogInputs();
    pugi::xml_node analog = AppendSocket(sockets, "j6", u"Analog I/Os Socket");
    // Analog inputs with potentiometers are left out here and listed under their own socket
    // further down.
    for (const auto& input : analogInputs) {
      if (!input->HasPotentiometers()) {
        AppendPin(analog, input->GetLabelText(), FunctionText(input->GetFunctionalitySelection()));
      }
    }
    for (const auto& output : m_pInputsOutputs->GetAnalogOutputs()) {
      AppendPin(analog, output->GetLabelText(), FunctionText(output->GetFunctionalitySelection()));
    }

    pugi::xml_node digital = AppendSocket(sockets, "j5", u"Digital I/Os Socket");
    for (const auto& pin : m_pInputsOutputs->GetDigitalInputOutputs()) {
      std::int64_t direction = 0;
      // A direction that cannot be read counts as 0, so the pin is described by its input
      // function.
      if (!pin->GetDirection().GetValue(direction)) direction = 0;
      CParameterReference& function =
          (direction != 0 ? pin->GetOutputDirection() : pin->GetInputDirection()).GetParameter();
      std::int64_t value = 0;
      if (!function.GetValue(value)) value = 0;
      std::u16string purpose;
      // For this function the text is extended by a value from the detail entry, joined with " -
      // ". Any other non-zero function shows its own text, and 0 leaves the purpose empty.
      if (value == kPwmInput && m_pDetailEntry != nullptr) {
        function.GetValueText(purpose, kFormatNamed);
        std::u16string member;
        m_pDetailEntry->GetStructMemberValueText(GetDetailMemberName(pin->GetId()), member, kFormatNamed);
        purpose += u" - " + member;
      } else if (value != 0) {
        function.GetValueText(purpose, kFormatNamed);
      }
      AppendPin(digital, pin->GetLabelText(), purpose);
    }

    pugi::xml_node potentiometers = AppendSocket(sockets, "j7", u"Potentiometer Socket");
    for (const auto& input : analogInputs) {
      if (input->HasPotentiometers()) {
        AppendPin(potentiometers, input->GetLabelText(), FunctionText(input->GetFunctionalitySelection()));
      }
    }

    if (m_pDictionary != nullptr) {
      // Stays 0 when the motor entry is missing or unreadable, and the rotor check below then
      // treats it like a motor type that reads 0.
      std::int64_t motorType = 0;
      std::u16string motorText;
      if (CParameterEntry* motor = m_pDictionary->FindEntry(kMotorTypeIndex, 0)) {
        if (!motor->GetValue(motorType)) motorType = 0;
        std::u16string unit;
        motor->GetValueText(motorText, unit, kFormatNamed);
        pugi::xml_node element = sockets.append_child("motor");
        // The type is written as a signed 32-bit number, so a raw value of 4294967295 appears as
        // -1.
        element.append_attribute("type").set_value(
            Utf8(korvel::text::Format(u"%ld", static_cast<long>(static_cast<std::int32_t>(motorType)))).c_str());
        element.append_attribute("description").set_value(Utf8(motorText).c_str());
      }
      if (CParameterEntry* rotor = m_pDictionary->FindEntry(kSensorIndex, kRotorDetection); rotor && motorType == 0) {
        std::int64_t detection = 0;
        // The Hall sensor socket appears only if the detection value was really read as 0; a
        // failed read leaves it out. The encoder socket below follows the same rule with kEncoder.
        if (rotor->GetValue(detection) && detection == 0) {
          AppendSocket(sockets, "j3", korvel::text::Format(u"Hall-Sensor %s configuration", motorText.c_str()));
        }
      }
      if (CParameterEntry* sensor = m_pDictionary->FindEntry(kSensorIndex, kSpeedSensor)) {
        std::u16string label;
        sensor->GetLabel(label);
        std::int64_t kind = 0;
        if (sensor->GetValue(kind) && kind == kEncoder) {
          AppendSocket(sockets, "j4", korvel::text::Format(u"Encoder %s configuration", label.c_str()));
        }
      }
    }

    std::ostringstream printed;
    document.save(printed, "  ", pugi::format_default, pugi::encoding_utf8);
    return Utf8ToUtf16(printed.str());
  } catch (const std::exception&) {
    // An empty text stands for failure, which Show reports as missing data.
    return {};
  }
}

std::u16string CWiringOverviewModel::GetTemplateFileName(bool withSoftwareVersion) const {
  CFirmwareInfo firmware;
  // Without firmware information the name is empty, and Choose skips empty names.
  if (m_pDeviceType == nullptr || !m_pDeviceType->GetFirmwareInfo(&firmware)) return {};
  return wiring_templates::FileName(withSoftwareVersion, firmware.GetSoftwareVersion(), firmware.GetHardwareVersion());
}

std::u16string CWiringOverviewModel::FindTemplate(std::u16string& pattern) const {
  CStdStr<WCHAR> language;
  if (m_pDeviceType == nullptr || !m_pDeviceType->GetPrivateParameterText(&language)) return {};
  // A frame that never set the DTM's language leaves the text empty: the frame's own active language
  // counts then.
  if (language.empty() && m_pDeviceType->GetContainer() != nullptr) {
    m_pDeviceType->GetContainer()->GetStringOption(u"Language", u"ActiveLanguage", language);
  }
  std::string searched;
  const std::vector<std::string> candidates =
      wiring_templates::ListTemplates(korvel::system::ProgramPath(), std::u16string(language), searched);
  // Set before the candidates are tested, so the caller learns where the search went even when it
  // found nothing.
  pattern = Utf8ToUtf16(searched);
  if (candidates.empty()) return {};
  return Utf8ToUtf16(wiring_templates::Choose(candidates, GetTemplateFileName(true), GetTemplateFileName(false)));
}

// Returns 1 after the viewer was shown and closed, otherwise 0. An invalid model ends silently,
// while a missing template or an empty description brings up a message; if both apply, the
// template message is the one shown.
int CWiringOverviewModel::Show() {
  if (!m_bValid) return 0;
  const std::u16string description = BuildDescription();
  std::u16string pattern;
  const std::u16string path = FindTemplate(pattern);
  struct stat info {};
  // The path is checked again because the file may have gone since the folder was listed, and it
  // must be a regular file.
  if (path.empty() || ::stat(Utf16ToUtf8(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    ShowText(IDS_WIRING_OVERVIEW_NOT_AVAILABLE);
    return 0;
  }
  if (description.empty()) {
    ShowText(IDS_WIRING_OVERVIEW_NO_DATA);
    return 0;
  }
  CWiringOverviewViewer viewer;
  viewer.SetTemplate(path);
  viewer.SetDescription(description);
  viewer.DoModal();
  return 1;
}

// --- the browser emulation ------------------------------------------------------------------------------------

bool SetBrowserEmulation() {
  std::string program = korvel::system::ProgramPath();
  const std::size_t slash = program.find_last_of('/');
  // The setting is kept per program under its bare file name, so "/opt/x/dtm" becomes "dtm".
  if (slash != std::string::npos) program.erase(0, slash + 1);
  if (program.empty()) return false;
  // The value lasts for the session (a volatile key), but its parents are ordinary keys: made volatile on a
  // user registry that has none of them yet, "Software" itself would turn volatile and every later setting
  // below it would fail until the process ends.
  HKEY parent = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl", 0, nullptr, 0,
                      KEY_CREATE_SUB_KEY, nullptr, &parent, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  HKEY key = nullptr;
  const LONG created = RegCreateKeyExW(parent, u"FEATURE_BROWSER_EMULATION", 0, nullptr, REG_OPTION_VOLATILE, KEY_WRITE,
                                       nullptr, &key, nullptr);
  // The subkey's handle stays valid without its parent, so the parent is closed here before the
  // result is tested and no path leaves it open.
  RegCloseKey(parent);
  if (created != ERROR_SUCCESS) return false;
  const std::u16string name = Utf8ToUtf16(program);
  const DWORD value = 8888;
  // The result is held back until the key is closed, so a failed write releases the handle too.
  const LONG written =
      RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
  return written == ERROR_SUCCESS;
}
