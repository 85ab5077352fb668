/*
 * Keeps a list of named device parameters and moves their values between VARIANTs and the raw
 * object bytes the controller exchanges. Each entry knows its object address, a value whose type
 * fixes the byte width, and a stack of backups that SetDeviceParameter fills and
 * RestoreDeviceParameter empties. Whole parameter files go another way: Transfer drives the export
 * and import manager set up by Init. Everything that reaches the device runs through the owner, so
 * the methods that need it refuse to work without one.
 */
#include "dtm/vantra/views/device/DeviceParameterManager.h"

#include <algorithm>
#include <cstring>

#include "common/XmlReader.h"
#include "dtm/vantra/core/DtmVantraDeviceTypeImpl.h"
#include "dtm/vantra/core/ExchangeCommunication.h"
#include "dtm/vantra/exchange/ExportImportManager.h"
#include "dtm/vantra/exchange/ui/ExchangeDialogs.h"
#include "dtm/vantra/views/device/WiringOverviewModel.h"
#include "fdt/option_keys/OptionKeyTable.h"

namespace {

// The bytes of each VARIANT type a device parameter may take.
constexpr struct {
  VARTYPE type;
  std::size_t size;
} kDataSizes[] = {{VT_I2, 2}, {VT_BOOL, 2}, {VT_I4, 4}, {VT_R4, 4}, {VT_R8, 8}, {VT_UI1, 1}};

// The options the transfers read and write.
constexpr char16_t kRoleDeveloper[] = u"developer";

}  // namespace

// --- entries --------------------------------------------------------------------------------------------------

std::size_t CDeviceParameterEntry::DataSize(VARTYPE type) {
  // A type missing from the table has size 0, which the callers treat as a parameter that cannot
  // be transferred.
  for (const auto& row : kDataSizes) {
    if (row.type == type) return row.size;
  }
  return 0;
}

// The value is more than a default: its type decides how many bytes are read from and written to
// the device for this entry.
bool CDeviceParameterEntry::SetDefinition(const CStdStr<WCHAR>& name, WORD index, BYTE subIndex, const VARIANT& value) {
  m_sName = name;
  m_nIndex = index;
  m_nSubIndex = subIndex;
  VariantClear(&m_Value);
  return SUCCEEDED(VariantCopy(&m_Value, &value));
}

bool CDeviceParameterEntry::GetObjectData(WORD* index, BYTE* subIndex, std::vector<BYTE>* data) const {
  // Each output is optional. Without a data buffer the call succeeds even for a type of unknown
  // size.
  if (index != nullptr) *index = m_nIndex;
  if (subIndex != nullptr) *subIndex = m_nSubIndex;
  if (data == nullptr) return true;
  const std::size_t size = GetDataSize();
  if (size == 0) return false;
  data->assign(size, 0);
  // The VARIANT's number members share one address, so starting at bVal copies 2 bytes for a VT_I2
  // and 8 for a VT_R8.
  std::memcpy(data->data(), &m_Value.bVal, size);
  return true;
}

bool CDeviceParameterEntry::PushBackup(const BYTE* data, std::size_t size) {
  if (data == nullptr || size == 0) return false;
  m_Backups.emplace_back(data, data + size);
  return true;
}

// Backups come back newest first: after pushing 5 and then 7, the first call gives 7 and the
// second 5.
bool CDeviceParameterEntry::PopBackup(BYTE* data, std::size_t size) {
  if (data == nullptr || size == 0 || m_Backups.empty()) return false;
  const std::vector<BYTE> newest = std::move(m_Backups.back());
  // The backup leaves the stack before its size is compared, so a call with the wrong size uses it
  // up too.
  m_Backups.pop_back();
  if (newest.size() != size) return false;
  std::memcpy(data, newest.data(), size);
  return true;
}

bool CDeviceParameterEntry::BytesToValue(VARIANT* value, const BYTE* data, std::size_t size) const {
  const std::size_t width = GetDataSize();
  if (value == nullptr || data == nullptr || size == 0 || width == 0) return false;
  VariantInit(value);
  // Copying the definition first gives the result its type. Bytes the data does not cover keep the
  // definition's value: for a VT_I4 entry holding 0, the two bytes 34 12 give 0x1234.
  if (FAILED(VariantCopy(value, &m_Value))) return false;
  // The value's bytes are the little-endian bytes of the object (the union holds the number at its start).
  std::memcpy(&value->bVal, data, std::min(size, width));
  return true;
}

// --- the manager ------------------------------------------------------------------------------------------------

CDeviceParameterManager::CDeviceParameterManager() = default;

CDeviceParameterManager::~CDeviceParameterManager() {
  // The export and import manager ends its process before the dialogs and the communication it uses go.
  m_pExchange.reset();
}

bool CDeviceParameterManager::Init(CDtmVantraDeviceTypeImpl* owner, const CStdStr<WCHAR>& deviceName) {
  m_pOwner = owner;
  // The old exchange manager goes first, because it holds pointers to the dialogs and the
  // communication replaced in the next lines.
  m_pExchange.reset();
  m_pCommunication = owner != nullptr ? std::make_unique<CExchangeCommunicationAdapter>(*owner) : nullptr;
  m_pDialogs = std::make_unique<CExportImportDialogs>();
  m_pExchange = std::make_unique<CParameterExportImportManager>();
  m_pExchange->SetOption(1);
  m_pExchange->SetReportKind(1);
  m_pExchange->SetDialogs(m_pDialogs.get());
  InstallReportViewer(*m_pExchange);
  // The three results are stored before they are combined, so a failing step does not keep the
  // later ones from running.
  const bool family = m_pExchange->SetDeviceFamily(deviceName) != 0;
  const bool context =
      m_pExchange->SetContext(owner != nullptr ? owner->GetVantraApplicationAdjustment() : nullptr) != 0;
  const bool communication = m_pExchange->SetDeviceOption(m_pCommunication.get()) != 0;
  return family && context && communication;
}

// Names are unique without regard to case; a second entry of the same name is refused and the
// first one stays as it was.
bool CDeviceParameterManager::AddEntry(const CStdStr<WCHAR>& name, WORD index, BYTE subIndex, const VARIANT& value) {
  if (FindEntry(name) != nullptr) return false;
  auto entry = std::make_unique<CDeviceParameterEntry>();
  entry->SetDefinition(name, index, subIndex, value);
  m_Entries.push_back(std::move(entry));
  return true;
}

// The pointer belongs to the list and is valid until RemoveAllEntries.
CDeviceParameterEntry* CDeviceParameterManager::FindEntry(const CStdStr<WCHAR>& name) const {
  for (const auto& entry : m_Entries) {
    if (CompareNoCase(entry->GetName(), name) == 0) return entry.get();
  }
  return nullptr;
}

bool CDeviceParameterManager::RemoveAllEntries() {
  m_Entries.clear();
  return true;
}

// The caller must have checked m_pOwner. A size of 0, from a type without a known width, fails
// before the device is accessed.
bool CDeviceParameterManager::ReadEntry(const CDeviceParameterEntry& entry, std::size_t size, std::vector<BYTE>& data) {
  data.assign(size, 0);
  DWORD error = 0;
  return size != 0 && m_pOwner->ReadObjectChecked(entry.GetIndex(), entry.GetSubIndex(), data.data(),
                                                  static_cast<DWORD>(size), &error, 0);
}

bool CDeviceParameterManager::SetDeviceParameter(const CStdStr<WCHAR>& name, const VARIANT& /*value*/, bool backup) {
  if (m_pOwner == nullptr) return false;
  CDeviceParameterEntry* entry = FindEntry(name);
  // A name without an entry counts as success here and in RestoreDeviceParameter, whereas
  // GetDeviceParameter reports it as a failure.
  if (entry == nullptr || !backup) return true;
  std::vector<BYTE> current;
  // Stores what the controller holds at this moment, not the entry's definition, so a restore
  // brings back the real earlier value.
  return ReadEntry(*entry, entry->GetDataSize(), current) && entry->PushBackup(current.data(), current.size());
}

bool CDeviceParameterManager::GetDeviceParameter(const CStdStr<WCHAR>& name, VARIANT* value) {
  if (m_pOwner == nullptr || value == nullptr) return false;
  const CDeviceParameterEntry* entry = FindEntry(name);
  if (entry == nullptr) return false;
  // The controller answers a read of up to four bytes at the width asked (the serial protocol pads its
  // expedited answers): the 16-bit version words come as the VT_I4 values the entries hold.
  std::vector<BYTE> data;
  return ReadEntry(*entry, entry->GetDataSize(), data) && entry->BytesToValue(value, data.data(), data.size());
}

bool CDeviceParameterManager::RestoreDeviceParameter(const CStdStr<WCHAR>& name) {
  if (m_pOwner == nullptr) return false;
  CDeviceParameterEntry* entry = FindEntry(name);
  if (entry == nullptr) return true;
  std::vector<BYTE> data(entry->GetDataSize(), 0);
  // Fails when no backup is left, so each restore needs an earlier SetDeviceParameter call with
  // `backup` set.
  if (data.empty() || !entry->PopBackup(data.data(), data.size())) return false;
  DWORD error = 0;
  return m_pOwner->WriteObjectChecked(entry->GetIndex(), entry->GetSubIndex(), data.data(),
                                      static_cast<DWORD>(data.size()), &error, 0);
}

bool CDeviceParameterManager::SaveDeviceParameters() {
  DWORD error = 0;
  return m_pOwner != nullptr && m_pOwner->SaveParameters(&error);
}

bool CDeviceParameterManager::ActivateDeviceParameters() { return m_pOwner != nullptr; }

bool CDeviceParameterManager::UploadParameters() { return Transfer(true); }

bool CDeviceParameterManager::DownloadParameters() { return Transfer(false); }

int CDeviceParameterManager::ShowWiringOverview(CParameterDictionary* dictionary, CInputsOutputs* inputsOutputs) {
  if (m_pOwner == nullptr) return 0;
  m_pOwner->ShowWaitCursor(true);
  int shown = 0;
  {
    // The inner block destroys the model before the wait cursor is taken away.
    CWiringOverviewModel model(m_pOwner, dictionary, inputsOutputs);
    shown = model.Show();
  }
  m_pOwner->ShowWaitCursor(false);
  return shown;
}

// Runs an export for `upload` and an import otherwise. Returns false when no file was chosen, the
// transfer failed or it ended in state 2.
bool CDeviceParameterManager::Transfer(bool upload) {
  if (m_pOwner == nullptr || !m_pExchange) return false;
  if (m_pExchange->SetDeviceOption(m_pCommunication.get()) == 0) return false;
  CStdStr<WCHAR> language;
  // A missing language does not stop the transfer; the label is then empty.
  if (!m_pOwner->GetPrivateParameterText(&language)) language.clear();
  m_pExchange->SetLabel(language);

  // From here to EndOperation there must be no early return, or the operation would stay open on
  // the owner.
  m_pOwner->BeginOperation(false, true);
  bool result = false;
  std::u16string folder;
  m_pOwner->ReadOption(OptionKeyTable::Paths::kGroup, OptionKeyTable::Paths::kParameterAbsolute, &folder);
  // Starts as the folder stored by an earlier transfer; the same variable then carries the chosen
  // file to Export or Import.
  CStdStr<WCHAR> path(folder);
  const bool chosen = upload ? m_pExchange->SelectExportParameterFile(path, CStdStr<WCHAR>(), false) != 0
                             : m_pExchange->SelectImportParameterFile(path, CStdStr<WCHAR>(), false) != 0;
  if (chosen) {
    CStdStr<WCHAR> directory;
    // The folder is stored before the transfer runs, so it is remembered even when the transfer
    // fails. An empty one does not overwrite the stored option.
    if (m_pExchange->GetParameterDirectory(directory) != 0 && !directory.empty()) {
      m_pOwner->WriteOption(OptionKeyTable::Paths::kGroup, OptionKeyTable::Paths::kParameterAbsolute, directory);
    }
    result = (upload ? m_pExchange->Export(path, true, false, false, true)
                     : m_pExchange->Import(path, true, true, false)) != 0;
    std::int32_t state = 0;
    m_pExchange->GetExportImportState(state);
    // State 2 overrides whatever Export or Import returned and also suppresses the report.
    if (state == 2) {
      result = false;
    } else if (m_pExchange->HasReport() != 0) {
      std::u16string role;
      m_pOwner->ReadOption(OptionKeyTable::Advanced::kGroup, OptionKeyTable::Advanced::kSetUserRole, &role);
      // The developer layout only for the role spelled exactly so.
      m_pExchange->SetReportOption(role == kRoleDeveloper ? 1 : 0);
      // Shown after failed transfers too, as long as the manager has a report.
      m_pExchange->ShowReport();
    }
  }
  m_pOwner->EndOperation(true, true);
  return result;
}
