/*
 * Gives a properties host its own editable copy of a device's configuration and carries values
 * between that copy and the controller. AttachModel comes first: it stores the owner, copies the
 * model, reads the device and then freezes a second copy as reference. Pages change the working
 * dictionary, and entries they register are written together by WriteRegisteredEntries. The input
 * function masks are worked out from the working model by ComputeInputOutputMasks and sent by
 * WriteInputOutputMasks, which can also zero them. Device access goes through m_pOwner, and
 * methods return early without it.
 */
#include "dtm/vantra/views/host/PropertiesManagerBase.h"

#include <algorithm>

#include "common/DebugTrace.h"
#include "common/MessageDialog.h"
#include "dtm/vantra/core/DtmVantraDeviceTypeImpl.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "dtm/vantra/parameters/ParameterValue.h"
#include "dtm/vantra/views/host/HostResources.h"
#include "platform/com/guid.h"
#include "platform/resources/resources.h"
#include "platform/text/format.h"
#include "platform/ui/dc.h"

namespace {

constexpr int kErrorMessage = 0;
constexpr int kWarningMessage = 1;

CStdStr<WCHAR> Text(UINT id) {
  std::u16string text;
  korvel::resources::LoadString(id, text);
  return CStdStr<WCHAR>(text.c_str());
}

// Gives upper-case digits without a prefix, so 0x4020 becomes "4020" and the callers add the "0x".
std::u16string Hex(std::uint32_t value) { return korvel::text::Format(u"%X", value); }

// The bit a function sets in the analog mask: current control (mode of operation 1) or a speed mode (2 and
// up); none without the mode's entry or with mode 0.
std::uint16_t SetValueBit(CParameterDictionary& dictionary) {
  CParameterEntry* mode = dictionary.FindEntry(CPropertiesManagerBase::kModeIndex, 2);
  std::int64_t value = 0;
  // Mode 1 gives 0x01 and mode 3 gives 0x02; an unreadable or negative mode sets no bit.
  if (mode == nullptr || !mode->GetValue(value)) return 0;
  if (value == 1) return 0x01;
  return value >= 2 ? 0x02 : 0;
}

// The bits of a digital input's function in the digital mask (7, the PWM input, and 9, the RC-servo input,
// set none: they act through the analog functions).
std::uint16_t DigitalFunctionBit(std::int64_t function) {
  // Indexed by the function number, with a filler at 0: function 5 gives 0x10. The range check
  // below keeps 9 and other numbers out of the table.
  static constexpr std::uint16_t kBits[] = {0, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0, 0x80};
  return function >= 1 && function <= 8 ? kBits[function] : 0;
}

// The bit of an analog input's functionality in the analog mask; 1, the set value, by the mode of operation.
std::uint16_t AnalogFunctionBit(std::int64_t function, CParameterDictionary& dictionary) {
  // Functions without a case, such as 0 and 3, add nothing to the mask.
  switch (function) {
    case 1: return SetValueBit(dictionary);
    case 2: return 0x01;
    case 4: return 0x10;
    case 5: return 0x100;
    case 6: return 0x800;
    case 7: return 0x1000;
    case 8: return 0x4000;
    default: return 0;
  }
}

// The functionality a PWM or RC-servo input selects (a member of 0x4130/0) as a bit of the analog mask;
// the pins' selections know fewer functions than the analog inputs.
std::uint16_t PinSelectionBit(std::int64_t selection, CParameterDictionary& dictionary) {
  switch (selection) {
    case 1: return SetValueBit(dictionary);
    case 2: return 0x01;
    case 4: return 0x10;
    case 5: return 0x100;
    default: return 0;
  }
}

}  // namespace

CPropertiesManagerBase::CPropertiesManagerBase() = default;

CPropertiesManagerBase::~CPropertiesManagerBase() = default;

bool CPropertiesManagerBase::AttachModel(CDtmVantraDeviceTypeImpl* owner) {
  // Kept even when attaching fails, so calls that need only the device type still reach it.
  m_pOwner = owner;
  if (owner == nullptr || owner->GetConfigurationManager() == nullptr) return false;
  bool copied = false;
  // The model's pointers are used only inside the callback; what is needed later is copied there.
  owner->GetConfigurationManager()->WithModel([&](const CConfigurationModel& model) {
    // Nothing adjusted yet: no model to edit.
    if (model.dictionary == nullptr || model.dictionary->GetCount() == 0 || model.inputsOutputs == nullptr) return;
    m_Dictionary = *model.dictionary;
    if (model.identity != nullptr) m_Identity = *model.identity;
    if (model.inputsOutputs != nullptr) {
      m_InputsOutputs = *model.inputsOutputs;
      m_ReferenceInputsOutputs = *model.inputsOutputs;
    }
    // Reached only when the copy is made, since the early return above leaves the flag false and
    // AttachModel then fails.
    copied = true;
  });
  if (!copied) return false;
  // Ties the copied references to this object's dictionary, so that reading or setting one acts on
  // the working copy.
  m_InputsOutputs.Resolve(&m_Dictionary);
  m_bNeedsRead = true;
  // The result is not checked: if the device can't be read, the host still attaches with the
  // values copied from the model.
  ReadDeviceParameters(false, nullptr, nullptr);
  // The reference copy keeps the configuration as the controller had it when the host opened, whatever the
  // pages change in the working dictionary.
  m_ReferenceDictionary = m_Dictionary;
  // The reference copy needs its own binding, to the reference dictionary, or it would not stay
  // apart from the pages' changes.
  m_ReferenceInputsOutputs.Resolve(&m_ReferenceDictionary);
  return true;
}

// Measures the title in the title font and adds 10 to both extents. A text 80 wide and 16 high at
// origin (5, 5) gives the rectangle 5, 5, 95, 31. If this object is no window the extent stays 0
// and a 10 by 10 rectangle results.
bool CPropertiesManagerBase::GetTitleRect(const std::u16string& text, CRect* rectangle) {
  if (rectangle == nullptr) return false;
  CSize extent(0, 0);
  if (auto* window = dynamic_cast<CWnd*>(this)) {
    CClientDC dc(window);
    CFont* previous = nullptr;
    if (CFont* font = GetTitleFont()) previous = dc.SelectObject(font);
    extent = dc.GetTextExtent(text);
    // The earlier font goes back before the device context is released at the end of the block.
    if (previous != nullptr) dc.SelectObject(previous);
  }
  const CPoint origin = GetTitleOrigin();
  *rectangle = CRect(origin.x, origin.y, origin.x + extent.cx + 10, origin.y + extent.cy + 10);
  return true;
}

// --- the working model ------------------------------------------------------------------------------------

bool CPropertiesManagerBase::ReadDeviceParameters(bool force, std::uint32_t* errorCode, CParameterEntry** failed) {
  // False can also mean that no read was due, so a caller can't take it alone as an error.
  if (m_pOwner == nullptr || (!m_bNeedsRead && !force)) return false;
  CParameterConnectionManager* connections = m_pOwner->GetParameterConnections();
  if (connections == nullptr) return false;
  if (!connections->ReadAllEntries(&m_Dictionary, errorCode, failed, 0)) return false;
  connections->RefreshUnits(&m_Dictionary);
  // Cleared only after a full read; after a failure the next call tries again without being
  // forced.
  m_bNeedsRead = false;
  return true;
}

// Keeps the pointer without owning the entry, which must exist for as long as it is registered.
// Registering an entry twice returns true but stores it once.
bool CPropertiesManagerBase::RegisterEntry(CParameterEntry* entry) {
  if (entry == nullptr) return false;
  if (std::find(m_RegisteredEntries.begin(), m_RegisteredEntries.end(), entry) == m_RegisteredEntries.end()) {
    m_RegisteredEntries.push_back(entry);
  }
  return true;
}

bool CPropertiesManagerBase::UnregisterEntry(CParameterEntry* entry) {
  const auto size = m_RegisteredEntries.size();
  std::erase(m_RegisteredEntries, entry);
  // True only if the entry was registered, seen from the list having become shorter.
  return m_RegisteredEntries.size() != size;
}

// Returns 0 when there is nothing to write as well as when writing fails; errorCode and failed are
// passed on to the write. Entries stay registered afterwards.
int CPropertiesManagerBase::WriteRegisteredEntries(std::uint32_t* errorCode, CParameterEntry** failed) {
  if (m_pOwner == nullptr || m_RegisteredEntries.empty()) return 0;
  CParameterConnectionManager* connections = m_pOwner->GetParameterConnections();
  if (connections == nullptr) return 0;
  // Values are brought into range in the dictionary itself, so the pages see the clamped value
  // too.
  for (CParameterEntry* entry : m_RegisteredEntries) entry->ClampToRange();
  // Writes in the order of index and then sub-index, so 0x3100/2 comes before 0x3102/1, whatever
  // order the pages registered them in. The list keeps this order.
  std::stable_sort(
      m_RegisteredEntries.begin(), m_RegisteredEntries.end(), [](const CParameterEntry* a, const CParameterEntry* b) {
        return a->GetIndex() != b->GetIndex() ? a->GetIndex() < b->GetIndex() : a->GetSubIndex() < b->GetSubIndex();
      });
  return connections->WriteEntries(m_RegisteredEntries, errorCode, failed, 0) ? 1 : 0;
}

// True means that the entry exists and the write was tried; a refusal by the controller only goes
// to the trace.
bool CPropertiesManagerBase::ResetObject4020Sub1() {
  CParameterEntry* entry = m_Dictionary.FindEntry(kModeIndex, 1);
  if (m_pOwner == nullptr || entry == nullptr) return false;
  CParameterConnectionManager* connections = m_pOwner->GetParameterConnections();
  if (connections == nullptr) return false;
  entry->SetValue(0);
  std::uint32_t errorCode = 0;
  if (!connections->WriteEntry(entry, &errorCode, 0)) {
    korvel::common::DebugTrace(u"Properties host: writing 0x4020/1 failed, error 0x" + Hex(errorCode) + u"\n");
  }
  return true;
}

// --- the controller's safe state -------------------------------------------------------------------------

void CPropertiesManagerBase::DisableInputsOutputs() {
  // Works once per object, so a later call can't save masks that this method has itself zeroed.
  if (m_pOwner == nullptr || m_bDisabledOnce) return;
  // Must come before the masks are zeroed, because WriteMask overwrites the same dictionary
  // entries that are saved here.
  SaveInputOutputMasks();
  // A host goes on when the controller refuses: the user sees the pages all the same, and the trace says
  // that the inputs may still act.
  if (!WriteInputOutputMasks(false)) {
    korvel::common::DebugTrace(u"Properties host: the input function masks were not zeroed\n");
  }
  const BYTE zero[2] = {0, 0};
  DWORD errorCode = 0;
  if (!m_pOwner->WriteObjectChecked(kControlwordIndex, 0, zero, sizeof zero, &errorCode, 0)) {
    korvel::common::DebugTrace(u"Properties host: clearing the controlword failed, error 0x" + Hex(errorCode) + u"\n");
  }
  // Set even if a write failed, so the sequence is not repeated.
  m_bDisabledOnce = true;
}

// Takes the masks from the working dictionary and not from the controller, so they are as recent
// as the last read or change. A missing or unreadable entry leaves the saved value as it was.
void CPropertiesManagerBase::SaveInputOutputMasks() {
  if (m_pOwner == nullptr || m_pOwner->GetParameterConnections() == nullptr) return;
  std::int64_t value = 0;
  if (CParameterEntry* digital = m_Dictionary.FindEntry(kDigitalMaskIndex, kDigitalMaskSubIndex)) {
    // Only the low 16 bits count: 0x12345 is saved as 0x2345.
    if (digital->GetValue(value)) m_wSavedDigitalMask = static_cast<std::uint16_t>(value & 0xFFFF);
  }
  if (CParameterEntry* analog = m_Dictionary.FindEntry(kAnalogMaskIndex, 0)) {
    if (analog->GetValue(value)) m_wSavedAnalogMask = static_cast<std::uint16_t>(value & 0xFFFF);
  }
}

// Reports through `found` whether the dictionary has the entry, apart from whether the write
// succeeded. The caller must have checked the owner and its connections.
bool CPropertiesManagerBase::WriteMask(std::uint16_t index, std::uint8_t subIndex, std::uint16_t value, bool* found) {
  CParameterEntry* entry = m_Dictionary.FindEntry(index, subIndex);
  *found = entry != nullptr;
  if (entry == nullptr) return false;
  // The dictionary takes the value before the controller does and keeps it if the write fails.
  entry->SetValue(value);
  std::uint32_t errorCode = 0;
  if (m_pOwner->GetParameterConnections()->WriteEntry(entry, &errorCode, 0)) return true;
  korvel::common::DebugTrace(u"Properties host: writing the mask 0x" + Hex(index) + u"/" + Hex(subIndex) +
                             u" failed, error 0x" + Hex(errorCode) + u"\n");
  return false;
}

// With restore set, sends the masks last worked out by ComputeInputOutputMasks, so that must have
// run before; otherwise sends zeros.
bool CPropertiesManagerBase::WriteInputOutputMasks(bool restore) {
  if (m_pOwner == nullptr || m_pOwner->GetParameterConnections() == nullptr) return false;
  bool digitalFound = false;
  bool analogFound = false;
  // Both are written even when the first fails: as many inputs as possible reach the state asked for.
  const bool digitalWritten =
      WriteMask(kDigitalMaskIndex, kDigitalMaskSubIndex, restore ? m_wDigitalMask : 0, &digitalFound);
  const bool analogWritten = WriteMask(kAnalogMaskIndex, 0, restore ? m_wAnalogMask : 0, &analogFound);
  // Records which state was asked for, not whether the controller took it.
  m_bMasksZeroed = !restore;
  return digitalFound && analogFound && digitalWritten && analogWritten;
}

// Builds both masks in local variables and stores them only if some input function was found;
// otherwise the earlier masks stay. Function bits are joined with OR, so two inputs with the same
// function set one bit.
bool CPropertiesManagerBase::ComputeInputOutputMasks() {
  std::uint16_t digitalMask = 0;
  std::uint16_t analogMask = 0;
  bool found = false;
  auto& pins = m_InputsOutputs.GetDigitalInputOutputs();
  for (const auto& pin : pins) {
    CParameterReference& function = pin->GetInputDirection().GetParameter();
    // An empty id means that the pin has no input function parameter, so it doesn't count as found
    // either.
    if (function.GetUniqueId().empty()) continue;
    std::int64_t value = 0;
    if (!function.GetValue(value)) value = 0;
    // Pins with functions 1 and 5 give 0x01 | 0x10 = 0x11.
    digitalMask |= DigitalFunctionBit(value);
    found = true;
  }
  for (const auto& input : m_InputsOutputs.GetAnalogInputs()) {
    std::int64_t value = 0;
    if (input->GetFunctionalitySelection().GetUniqueId().empty() ||
        !input->GetFunctionalitySelection().GetValue(value)) {
      continue;
    }
    analogMask |= AnalogFunctionBit(value, m_Dictionary);
    found = true;
  }
  // A pin working as PWM (7) or RC-servo (9) input acts through the functionality its member of 0x4130/0
  // selects (members 2 and 7 of the structure).
  CParameterEntry* selections = m_Dictionary.FindEntry(kAnalogFunctionsIndex, 0);
  for (const auto& pin : pins) {
    CParameterReference& function = pin->GetInputDirection().GetParameter();
    if (function.GetUniqueId().empty()) continue;
    std::int64_t value = 0;
    if (!function.GetValue(value)) value = 0;
    std::int64_t selection = 0;
    // For other functions the selection stays 0, which adds no bit. A PWM input whose member 2
    // holds 4 adds 0x10 to the analog mask.
    if (selections != nullptr && (value == 7 || value == 9)) {
      if (!selections->GetStructMemberValue(selections->GetStructMemberName(value == 7 ? 2 : 7), selection)) {
        selection = 0;
      }
    }
    analogMask |= PinSelectionBit(selection, m_Dictionary);
  }
  // Separates "nothing to work from" from a valid result of 0, as when the inputs exist but have
  // no function.
  if (!found) return false;
  m_wDigitalMask = digitalMask;
  m_wAnalogMask = analogMask;
  return true;
}

// False also covers a failed read or a missing owner, so it doesn't prove that the controller is
// disabled.
bool CPropertiesManagerBase::IsControllerEnabled() {
  if (m_pOwner == nullptr) return false;
  BYTE data[2] = {0, 0};
  DWORD errorCode = 0;
  if (!m_pOwner->ReadObjectChecked(kStatuswordIndex, 0, data, sizeof data, &errorCode, 0)) return false;
  // The low byte comes first: 0x37 and 0x02 make 0x0237.
  const std::uint16_t statusword = static_cast<std::uint16_t>(data[0] | data[1] << 8);
  return (statusword & kEnabledBit) != 0;
}

// --- checks with the user --------------------------------------------------------------------------------

bool CPropertiesManagerBase::CheckDigitalInputStates(bool useReference) {
  if (m_pOwner == nullptr) return false;
  // The reference set holds the pins' functions as they were when the host opened; the working set
  // holds what the pages have made of them.
  auto& pins = (useReference ? m_ReferenceInputsOutputs : m_InputsOutputs).GetDigitalInputOutputs();
  // Each OK reads the inputs again, so the user can switch them off and go on. The loop ends only
  // when the check passes or the box returns something else.
  for (;;) {
    CStdStr<WCHAR> input;
    if (m_pOwner->CheckDigitalInputsState(pins, &input, false)) return true;
    // Only OK asks again: Cancel, and a box that could not be shown, end the check.
    if (ShowMessageDialog(kWarningMessage, Text(IDS_HOST_INPUTS_WILL_ENABLE), input,
                          Text(IDS_HOST_SET_INPUTS_DISABLED)) != korvel::common::IDOK) {
      return false;
    }
  }
}

// Tests for an open connection first and then for a real answer, by reading the statusword. Each
// failure has its own message.
bool CPropertiesManagerBase::CheckCommunication(bool reportLoss) {
  // Once a loss has been reported, later calls fail at once without another box.
  if (m_pOwner == nullptr || m_bLossReported) return false;
  if (!m_pOwner->IsVirtualDeviceOpen()) {
    ShowMessageDialog(kErrorMessage, Text(IDS_HOST_NOT_CONNECTED), CStdStr<WCHAR>(), Text(IDS_HOST_CONNECT_FIRST));
    return false;
  }
  WORD statusword = 0;
  DWORD errorCode = 0;
  if (m_pOwner->ReadStatusword(&statusword, &errorCode)) return true;
  ShowMessageDialog(kErrorMessage, Text(IDS_HOST_NO_COMMUNICATION), CStdStr<WCHAR>(),
                    Text(reportLoss ? IDS_HOST_RECOVER_COMMUNICATION : IDS_HOST_CONNECT_FIRST));
  // Calls with reportLoss false don't set this, so they show their box each time.
  if (reportLoss) m_bLossReported = true;
  return false;
}

// --- options and services of the device type ---------------------------------------------------------------

int CPropertiesManagerBase::ShowControlInFrame() {
  return m_pOwner != nullptr && m_pOwner->ShowControlInFrame(0) ? 1 : 0;
}

int CPropertiesManagerBase::StoreParameters() {
  return m_pOwner != nullptr && m_pOwner->SaveDeviceParameters() ? 1 : 0;
}

// Joins the parts that can be had, as in "Ramp: 100ms (Timeout)". Without a label the value is
// left out too and the error text stands alone, without brackets. The text is emptied first, so
// with no owner the caller gets an empty one.
void CPropertiesManagerBase::FormatWriteError(std::u16string* text, std::uint32_t errorCode, CParameterEntry* entry) {
  if (text == nullptr) return;
  text->clear();
  if (m_pOwner == nullptr) return;
  std::u16string label;
  if (entry != nullptr && entry->GetLabel(label)) {
    *text += label;
    std::u16string value;
    std::u16string unit;
    if (entry->GetValueText(value, unit, korvel::parameters::kFormatOwn)) *text += u": " + value + unit;
  }
  CStdStr<WCHAR> errorText;
  if (m_pOwner->GetErrorText(errorCode, &errorText) && !errorText.IsEmpty()) {
    const std::u16string error(errorText.c_str());
    *text += text->empty() ? error : u" (" + error + u")";
  }
}

// Returns an empty text when no GUID could be made, which callers must check for.
std::u16string CPropertiesManagerBase::CreateGuidText() {
  GUID guid{};
  if (FAILED(CoCreateGuid(&guid))) return std::u16string();
  static const GUID kZero{};
  if (IsEqualGUID(guid, kZero)) return std::u16string();
  // The third group has lower-case digits and the others upper-case, so a Data3 of 0xAB12 appears
  // as "ab12".
  return korvel::text::Format(u"%08lX-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X",
                              static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0],
                              guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6],
                              guid.Data4[7]);
}
