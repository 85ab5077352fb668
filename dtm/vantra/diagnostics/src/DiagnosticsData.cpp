#include "common/MessageDialog.h"
#include "dtm/vantra/diagnostics/Diagnostics.h"
#include "dtm/vantra/diagnostics/DiagnosticsResources.h"
#include "dtm/vantra/online/ParameterConnectionManager.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "platform/resources/resources.h"

using korvel::dtm_vantra::diagnostics::Text;

namespace {

constexpr std::uint16_t kStatuswordIndex = 0x2001;
constexpr std::int64_t kDisabledBit = 0x0200;
constexpr std::uint16_t kSoftwareVersionIndex = 0x5002;
constexpr std::int64_t kLowestFirmware = 0x0120;
constexpr std::uint16_t kMotorTypeIndex = 0x4000;
constexpr std::uint16_t kSensorIndex = 0x4010;
constexpr std::uint16_t kDiagnosticSetValueIndex = 0x4141;
constexpr std::uint16_t kOperatingModeIndex = 0x4020;
constexpr std::int64_t kModeNormal = 0, kModeEcDiagnostics = 2, kModeDcDiagnostics = 3;

void ShowError(unsigned text, unsigned hint) { ShowMessageDialog(0, Text(text), CStdStr<WCHAR>(), Text(hint)); }

}  // namespace

namespace korvel::dtm_vantra::diagnostics {

std::u16string Text(unsigned id, std::initializer_list<int> numbers) {
  std::u16string text;
  korvel::resources::LoadString(id, text);
  auto number = numbers.begin();
  for (std::size_t at = text.find(u"%i"); at != std::u16string::npos && number != numbers.end();
       at = text.find(u"%i", at)) {
    const std::string digits = std::to_string(*number++);
    const std::u16string wide(digits.begin(), digits.end());
    text.replace(at, 2, wide);
    at += wide.size();
  }
  return text;
}

}  // namespace korvel::dtm_vantra::diagnostics

bool CDiagnosticsData::Initialize(CParameterConnectionManagerBase* connections, const CParameterDictionary* dictionary,
                                  IDiagnosticsWindow* window) {
  if (connections == nullptr || dictionary == nullptr || window == nullptr) return false;
  m_Dictionary = *dictionary;
  m_pConnections = connections;
  m_pWindow = window;
  // A failing check has shown its message and changed nothing on the controller.
  if (!CheckCommunication(false) || !CheckDisableState(true) || !CheckFirmwareVersion()) return false;
  const bool read = m_pConnections->ReadAllEntries(&m_Dictionary, nullptr, nullptr, 0);
  if (read) m_Dictionary.SetCheckWritesToAll(1);
  HoldObjects(false);
  PrepareController(true);
  return read;
}

CParameterEntry* CDiagnosticsData::FindEntry(std::uint16_t index, std::uint16_t subIndex) {
  return m_Dictionary.FindEntry(index, subIndex % 256);
}

bool CDiagnosticsData::ReadEntry(CParameterEntry* entry) {
  if (m_bCommunicationLost.load() || m_pConnections == nullptr || entry == nullptr || !CheckCommunication(true)) {
    return false;
  }
  return m_pConnections->ReadEntry(entry, nullptr, 0);
}

bool CDiagnosticsData::WriteEntry(CParameterEntry* entry) {
  if (m_bCommunicationLost.load() || m_pConnections == nullptr || entry == nullptr || !CheckCommunication(true)) {
    return false;
  }
  return m_pConnections->WriteEntry(entry, nullptr, 0);
}

bool CDiagnosticsData::ModifyEntry(CParameterEntry* entry, int kind) {
  if (m_pConnections == nullptr || entry == nullptr || kind < 0) return false;
  std::int64_t value = 0;
  entry->GetValue(value);
  if (kind == 0) {
    value = value == 0 ? 1 : 0;
  } else if (kind != 3) {
    value ^= kind;
  }
  entry->SetValue(value);
  return m_pConnections->WriteEntry(entry, nullptr, 0);
}

void CDiagnosticsData::Notify(int code) {
  if (m_pWindow != nullptr) m_pWindow->PostDiagnosticsNotify(code);
}

bool CDiagnosticsData::CheckCommunication(bool markLoss) {
  if (m_bCommunicationLost.load() || m_pConnections == nullptr) return false;
  CParameterConnectionCommunicationWrapperBase* communication = m_pConnections->GetCommunication();
  if (communication == nullptr || !communication->IsOnline()) {
    ShowError(IDS_DIAGNOSTICS_NOT_CONNECTED, IDS_DIAGNOSTICS_CONNECT_FIRST);
    return false;
  }
  if (m_pConnections->ReadFirstEntry()) return true;
  if (markLoss) {
    ShowError(IDS_DIAGNOSTICS_NO_COMMUNICATION, IDS_DIAGNOSTICS_COMMUNICATION_STEPS);
    m_bCommunicationLost.store(true);
    Notify(kNotifyAbortTests);
  } else {
    ShowError(IDS_DIAGNOSTICS_NO_COMMUNICATION, IDS_DIAGNOSTICS_CONNECT_FIRST);
  }
  return false;
}

bool CDiagnosticsData::CheckDisableState(bool showMessage) {
  CParameterEntry* entry = FindEntry(kStatuswordIndex, 0);
  if (m_pConnections == nullptr || entry == nullptr || !m_pConnections->ReadEntry(entry, nullptr, 0)) return false;
  std::int64_t value = 0;
  entry->GetValue(value);
  if ((value & kDisabledBit) != 0) {
    if (showMessage) ShowMessageDialog(0, Text(IDS_DIAGNOSTICS_NOT_DISABLED));
    return false;
  }
  return true;
}

bool CDiagnosticsData::CheckFirmwareVersion() {
  CParameterEntry* entry = FindEntry(kSoftwareVersionIndex, 1);
  if (m_pConnections == nullptr || entry == nullptr) return false;
  ReadEntry(entry);
  std::int64_t version = 0;
  entry->GetValue(version);
  if (version < kLowestFirmware) {
    const std::u16string text = Text(IDS_DIAGNOSTICS_FIRMWARE_INCOMPATIBLE) + u" " +
                                FormatVersionRequirement(Text(IDS_DIAGNOSTICS_NAME), kLowestFirmware);
    ShowMessageDialog(0, text, CStdStr<WCHAR>(), Text(IDS_DIAGNOSTICS_UPDATE_FIRMWARE));
    return false;
  }
  return true;
}

std::u16string CDiagnosticsData::FormatVersionRequirement(const std::u16string& name, std::uint16_t version) {
  if (name.empty()) return {};
  CStdStr<WCHAR> number;
  number.Format(u"0x%.4X", static_cast<unsigned>(version));
  return name + u" (" + Text(IDS_DIAGNOSTICS_REQUIRED_VERSION) + u" >= " + std::u16string(number.c_str()) + u")";
}

bool CDiagnosticsData::HoldOne(std::uint16_t index, std::uint8_t subIndex, std::int64_t& saved, bool restore) {
  CParameterEntry* entry = FindEntry(index, subIndex);
  if (entry == nullptr) return false;
  if (restore) {
    entry->SetValue(saved);
  } else {
    entry->GetValue(saved);
    entry->SetValue(0);
  }
  WriteEntry(entry);  // a refused write is not reported
  return true;
}

bool CDiagnosticsData::HoldObjects(bool restore) {
  if (m_pConnections == nullptr) return false;
  if (!HoldOne(0x4122, 2, m_nSaved4122, restore)) return false;
  return HoldOne(0x4131, 0, m_nSaved4131, restore);
}

bool CDiagnosticsData::PrepareController(bool on) {
  CParameterEntry* motorType = FindEntry(kMotorTypeIndex, 0);
  if (m_pConnections == nullptr || motorType == nullptr) return false;
  std::int64_t type = 0;
  motorType->GetValue(type);
  std::int64_t mode = kModeNormal;
  if (type != 0) {
    if (CParameterEntry* setValue = FindEntry(kDiagnosticSetValueIndex, 3); setValue != nullptr) {
      if (on) {
        setValue->GetValueAsDouble(m_dSaved4141);
        setValue->SetValueDouble(0.0);
        mode = kModeDcDiagnostics;
      } else {
        setValue->SetValueDouble(m_dSaved4141);
      }
      WriteEntry(setValue);
    }
  } else if (on) {
    mode = kModeEcDiagnostics;
  }
  CParameterEntry* operatingMode = FindEntry(kOperatingModeIndex, 1);
  if (operatingMode == nullptr) return false;
  operatingMode->SetValue(mode);
  return WriteEntry(operatingMode);
}

bool CDiagnosticsData::Finish() {
  if (!PrepareController(false) || !HoldObjects(true)) return false;
  if (m_bCommunicationLost.load() || m_pConnections == nullptr || !CheckCommunication(true)) return false;
  return m_pConnections->WritePersistentEntries(&m_Dictionary, nullptr, nullptr, 0);
}

std::u16string CDiagnosticsData::GetValueText(std::uint16_t index, std::uint8_t subIndex) {
  CParameterEntry* entry = FindEntry(index, subIndex);
  std::u16string text, unit;
  if (entry == nullptr || !entry->GetValueText(text, unit, 0)) return {};
  return text;
}

bool CDiagnosticsData::GetSpeedSensorSetting(std::int64_t& value) {
  CParameterEntry* entry = FindEntry(kSensorIndex, 2);
  return entry != nullptr && entry->GetValue(value);
}
