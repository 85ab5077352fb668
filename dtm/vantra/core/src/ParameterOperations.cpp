// The device type's parameter operations with the user: store, restore defaults and factory defaults,
// download and upload, each after the checks that the controller is connected and not enabled, and the
// digital-inputs check that keeps restored defaults from enabling the controller.
#include <cstring>

#include "comm/virtual/ServoCatalog.h"
#include "common/MessageDialog.h"
#include "dtm/vantra/core/ControlWalks.h"
#include "dtm/vantra/core/DtmVantraDeviceTypeImpl.h"
#include "dtm/vantra/core/FunctionResources.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "dtm/vantra/typelib/VantraTypeLib.h"
#include "platform/com/atl.h"
#include "platform/com/bstr.h"
#include "platform/resources/resources.h"

namespace {

constexpr int kError = 0;
constexpr int kWarning = 1;
constexpr int kInformation = 3;
// The caption of the operations' dialogs: the device's name.
constexpr const char16_t* kCaption = u"VANTRA";

constexpr WORD kDigitalInputsIndex = 0x3012;
constexpr WORD kErrorWordIndex = 0x2003;
constexpr WORD kDisableInputIndex = 0x4122;
constexpr BYTE kDisableInputSubIndex = 2;
// The bit of the error word with which the inputs cannot enable the controller.
constexpr std::uint32_t kInputsHarmlessBit = 0x2;

CStdStr<WCHAR> Text(UINT id) {
  std::u16string text;
  if (id != 0) korvel::resources::LoadString(id, text);
  return CStdStr<WCHAR>(text.c_str());
}

// The message dialog: a first text, a detail joined with a line break, a hint and a question each after an
// empty line, and a caption (empty: the kind's).
int Show(int kind, const CStdStr<WCHAR>& text, const CStdStr<WCHAR>& detail = CStdStr<WCHAR>(), UINT hint = 0,
         UINT question = 0, const CStdStr<WCHAR>& caption = CStdStr<WCHAR>()) {
  return ShowMessageDialog(kind, text, detail, Text(hint), Text(question), caption);
}

// The value of a reference as a 64-bit number: its default or its actual value.
bool ReferencedValue(const CParameterReference& reference, bool useDefaults, std::int64_t& value) {
  return useDefaults ? reference.GetDefaultValue(value) : reference.GetValue(value);
}

}  // namespace

bool CDtmVantraDeviceTypeImpl::CheckNotEnabled() {
  DWORD errorCode = 0;
  if (!IsNotDisabled(&errorCode)) return true;
  Show(kError, Text(IDS_PARAMETERS_NOT_DISABLED));
  return false;
}

bool CDtmVantraDeviceTypeImpl::CheckConnected() {
  if (m_pConnections && m_pConnections->ReadFirstEntry()) return true;
  Show(kError, Text(IDS_PARAMETERS_NOT_CONNECTED), CStdStr<WCHAR>(), IDS_PARAMETERS_CONNECT_FIRST);
  return false;
}

void CDtmVantraDeviceTypeImpl::ShowFailure(UINT message, DWORD* errorCode, bool showMessages) {
  CStdStr<WCHAR> text = Text(message);
  CStdStr<WCHAR> errorText;
  if (errorCode != nullptr && m_pModel) {
    m_pModel->GetErrorText(*errorCode, &errorText);
    if (!errorText.empty()) text += u"\n";
  }
  if (showMessages) Show(kError, text, errorText, 0, 0, kCaption);
}

bool CDtmVantraDeviceTypeImpl::SaveAllParameters(bool showMessages, DWORD* errorCode) {
  return SaveAllParametersChecked(showMessages, true, errorCode);
}

bool CDtmVantraDeviceTypeImpl::SaveAllParametersChecked(bool showMessages, bool showDisableState, DWORD* errorCode) {
  DWORD enabledError = 0;
  if (IsNotDisabled(&enabledError)) {
    if (!showDisableState) return true;
    Show(kError, Text(IDS_PARAMETERS_NOT_DISABLED));
    return false;
  }
  if (!CheckConnected()) return false;
  if (SaveParameters(errorCode)) {
    if (showMessages) Show(kInformation, Text(IDS_PARAMETERS_SAVED), CStdStr<WCHAR>(), 0, 0, kCaption);
    return true;
  }
  ShowFailure(IDS_PARAMETERS_SAVE_FAILED, errorCode, showMessages);
  return false;
}

bool CDtmVantraDeviceTypeImpl::RestoreDefaultParameters(bool showMessages, DWORD* errorCode) {
  if (!CheckNotEnabled() || !CheckConnected()) return false;
  if (Show(kWarning, Text(IDS_PARAMETERS_RESTORE_QUESTION), CStdStr<WCHAR>(), 0, IDS_PARAMETERS_CONTINUE) !=
      korvel::common::IDYES) {
    return true;
  }
  if (!RestoreDefaults(errorCode)) {
    ShowFailure(IDS_PARAMETERS_RESTORE_FAILED, errorCode, showMessages);
    return false;
  }
  if (showMessages) Show(kInformation, Text(IDS_PARAMETERS_RESTORED), CStdStr<WCHAR>(), 0, 0, kCaption);
  return PublishConfigurationSummary();
}

bool CDtmVantraDeviceTypeImpl::RestoreFactoryDefaultParameters(bool showMessages, DWORD* errorCode) {
  if (!CheckNotEnabled() || !CheckConnected()) return false;
  // The factory defaults overwrite the controller's configuration as the defaults do: the same question.
  if (Show(kWarning, Text(IDS_PARAMETERS_RESTORE_QUESTION), CStdStr<WCHAR>(), 0, IDS_PARAMETERS_CONTINUE) !=
      korvel::common::IDYES) {
    return true;
  }
  if (!RestoreFactoryDefaults(errorCode)) {
    ShowFailure(IDS_PARAMETERS_RESTORE_FAILED, errorCode, showMessages);
    return false;
  }
  if (showMessages) Show(kInformation, Text(IDS_PARAMETERS_RESTORED), CStdStr<WCHAR>(), 0, 0, kCaption);
  return true;
}

bool CDtmVantraDeviceTypeImpl::DownloadParameters() {
  if (!CheckNotEnabled() || !CheckConnected()) return false;
  if (!m_pDeviceParameters || !m_pDeviceParameters->DownloadParameters()) return false;
  return PublishConfigurationSummary();
}

bool CDtmVantraDeviceTypeImpl::UploadParameters() {
  if (!CheckNotEnabled() || !CheckConnected()) return false;
  return m_pDeviceParameters && m_pDeviceParameters->UploadParameters();
}

bool CDtmVantraDeviceTypeImpl::PublishConfigurationSummary() {
  if (!m_pSummary) return false;
  m_pSummary->Update(false);
  IPrivateDtmActiveXControl* control = nullptr;
  if (!korvel::dtm_vantra::FindControl(GetOwner(), korvel::dtm_vantra::kFunctionControllerMonitor, &control)) {
    return true;
  }
  korvel::com::CComPtr<IControllerMonitorEvents> events;
  if (FAILED(control->QueryInterface(IID_IControllerMonitorEvents, reinterpret_cast<void**>(&events.p))) || !events) {
    return false;
  }
  return SUCCEEDED(events->OnConfigurationSummary(korvel::com::CComBSTR(m_pSummary->GetText())));
}

bool CDtmVantraDeviceTypeImpl::ShowControlInFrame(int /*control*/) { return PublishConfigurationSummary(); }

bool CDtmVantraDeviceTypeImpl::FindFirstDigitalInput(const CInputsOutputs::List<CDigitalInputOutput>& list,
                                                     BYTE* number) {
  if (number != nullptr) *number = 0;
  if (list.empty() || !list.front()) return false;
  static constexpr const char16_t* kNames[] = {u"DI1", u"DI2", u"DI3", u"DI4"};
  for (BYTE bit = 0; bit < 4; ++bit) {
    if (list.front()->GetId() == kNames[bit]) {
      if (number != nullptr) *number = bit;
      return true;
    }
  }
  return false;
}

bool CDtmVantraDeviceTypeImpl::CheckDigitalInputsState(CInputsOutputs::List<CDigitalInputOutput>& list,
                                                       CStdStr<WCHAR>* message, bool useDefaults) {
  BYTE states = 0;
  DWORD read = 0;
  DWORD errorCode = 0;
  if (!ReadObject(kDigitalInputsIndex, 0, &states, 1, &read, &errorCode, 0) || read != 1) return true;
  FaultReset(&errorCode);
  std::uint32_t errors = 0;
  BYTE errorBytes[4] = {};
  if (ReadObject(kErrorWordIndex, 1, errorBytes, 4, &read, &errorCode, 0) && read == 4) {
    std::memcpy(&errors, errorBytes, 4);
  }
  if ((errors & kInputsHarmlessBit) != 0) return true;

  BYTE first = 0;
  FindFirstDigitalInput(list, &first);
  unsigned bit = first;
  for (const auto& element : list) {
    const unsigned current = bit++;
    if (!element) continue;
    CParameterReference& function = element->GetInputDirection().GetParameter();
    std::int64_t selection = 0;
    if (!ReferencedValue(function, useDefaults, selection) || selection < 1 || selection > 3) continue;
    std::int64_t polarity = 0;
    ReferencedValue(element->GetPolarity(), useDefaults, polarity);
    const std::int64_t state = current < 8 ? (states >> current) & 1 : 0;
    if ((state ^ polarity) == 0) continue;
    std::u16string label;
    if (CParameterEntry* entry = function.GetEntry()) entry->GetLabel(label);
    if (message != nullptr) *message = CStdStr<WCHAR>((u"- " + label).c_str());
    return false;
  }
  return true;
}

bool CDtmVantraDeviceTypeImpl::EnsureDisableInputs() {
  CParameterDictionary* dictionary = m_pConfiguration ? m_pConfiguration->GetParameterDictionary() : nullptr;
  CInputsOutputs* inputsOutputs = m_pConfiguration ? m_pConfiguration->GetInputsOutputs() : nullptr;
  if (dictionary == nullptr || inputsOutputs == nullptr || !m_pConnections) return false;
  dictionary->ResolveReferences();
  inputsOutputs->Resolve(dictionary);
  std::uint32_t errorCode = 0;
  CParameterEntry* failed = nullptr;
  if (m_pConnections->ReadAllEntries(dictionary, &errorCode, &failed, 0)) m_pConnections->RefreshUnits(dictionary);

  CParameterEntry* disable = dictionary->FindEntry(kDisableInputIndex, kDisableInputSubIndex);
  std::unique_ptr<CParameterValue> kept;
  if (disable != nullptr) {
    kept = std::make_unique<CParameterValue>(*disable->GetActualValue());
    disable->SetValue(0);
    m_pConnections->WriteEntry(disable, &errorCode, 0);
  }
  CStdStr<WCHAR> message;
  bool passed = CheckDigitalInputsState(inputsOutputs->GetDigitalInputOutputs(), &message, true);
  while (!passed) {
    const int answer = Show(kWarning, Text(IDS_PARAMETERS_INPUTS_ENABLE), message, IDS_PARAMETERS_SET_INPUTS);
    passed = CheckDigitalInputsState(inputsOutputs->GetDigitalInputOutputs(), &message, true);
    if (!passed && answer != korvel::common::IDOK) {
      if (disable != nullptr) {
        disable->SetActualValue(*kept);
        m_pConnections->WriteEntry(disable, &errorCode, 0);
      }
      return false;
    }
  }
  return true;
}

bool CDtmVantraDeviceTypeImpl::RestoreDefaults(DWORD* errorCode) {
  if (!EnsureDisableInputs()) return false;
  return RunSimpleCommand(korvel::comm::kVcsServoRestoreDefaultParameters, errorCode);
}
