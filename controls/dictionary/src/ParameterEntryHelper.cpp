#include "controls/dictionary/ParameterEntryHelper.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/MessageDialog.h"
#include "common/StdString.h"
#include "controls/dictionary/DictionaryResources.h"
#include "controls/dictionary/ParameterDictionaryControl.h"
#include "controls/dictionary/ParameterDictionaryView.h"
#include "dtm/vantra/parameters/ParameterAccess.h"
#include "dtm/vantra/parameters/ParameterDataType.h"
#include "dtm/vantra/parameters/ParameterValue.h"
#include "platform/archive/DiskFile.h"
#include "platform/resources/resources.h"
#include "platform/text/codec.h"
#include "platform/ui/app.h"
#include "platform/ui/shell.h"

namespace {

namespace kp = korvel::parameters;

std::u16string Text(UINT id, const char16_t* fallback) {
  const CStdStr<WCHAR> text(id);
  return text.empty() ? std::u16string(fallback) : std::u16string(text);
}

void Information(UINT id, const char16_t* fallback) { ShowMessageDialog(3, CStdStr<WCHAR>(Text(id, fallback))); }
void Error(UINT id, const char16_t* fallback) { ShowMessageDialog(0, CStdStr<WCHAR>(Text(id, fallback))); }

// The filter of the value files' dialogs, in the file dialog's "text|pattern||" form.
std::u16string ValueFileFilter() {
  return Text(IDS_DICTIONARY_VALUE_FILE_FILTER, u"Parameter Data (*.mem)") + u"|*.mem||";
}

int TypeOf(const CParameterEntry& entry) {
  int type = 0;
  return entry.GetDataTypeCode(type) ? type : 0;
}

bool IsNumber(int type) { return type >= kp::kTypeInteger8 && type <= kp::kTypeReal; }

bool IsReadable(int access) {
  return access == kp::kAccessConst || access == kp::kAccessRead || access == kp::kAccessReadWrite;
}

// 0 within the range: the minimum when the range lies above 0, the maximum when it lies below.
template <class T>
T ZeroWithin(T minimum, T maximum) {
  if (minimum > 0) return minimum;
  if (maximum < 0) return maximum;
  return 0;
}

// The dialog's integer from a finite double: truncated, held within the 64-bit range (an unsigned 64-bit
// range, or a unit with a large multiplier, reaches beyond it).
std::int64_t Truncated(double value) {
  constexpr double kLimit = 0x1p63;
  if (value >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (value <= -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

}  // namespace

// --- the number dialog ------------------------------------------------------------------------------------

// The dialogs' templates are in the module the control ships in, not in the program that hosts it.
CEditDlg::CEditDlg(CWnd* parent) : CExtStandaloneResizableDialogHelpProvider(IDD_DICTIONARY_EDIT_VALUE, parent) {
  SetResourceModule(korvel::resources::ThisModule());
}

bool CEditDlg::SetUpInteger(const std::u16string& name, std::int64_t value, std::int64_t minimum, std::int64_t maximum,
                            const std::u16string& unit, int mode) {
  if (mode != kDecimal && mode != kHexadecimal) return false;
  m_nMode = mode;
  m_sName = name;
  m_nValue = value;
  m_nMinimum = minimum;
  m_nMaximum = maximum;
  m_sUnit = unit;
  return true;
}

bool CEditDlg::SetUpFloating(int decimals, const std::u16string& name, double value, double minimum, double maximum,
                             const std::u16string& unit) {
  if (decimals < 1) {
    // A number that is not finite has no integer to show.
    if (!std::isfinite(value) || !std::isfinite(minimum) || !std::isfinite(maximum)) return false;
    return SetUpInteger(name, Truncated(value), Truncated(minimum), Truncated(maximum), unit, kDecimal);
  }
  m_nMode = kFloating;
  m_nDecimals = decimals;
  m_sName = name;
  m_fValue = value;
  m_fMinimum = minimum;
  m_fMaximum = maximum;
  m_sUnit = unit;
  return true;
}

bool CEditDlg::GetInt64(std::int64_t& value) const {
  if (m_nMode == kFloating) return false;
  value = m_nValue;
  return true;
}

double CEditDlg::GetDouble() const { return m_nMode == kFloating ? m_fValue : static_cast<double>(m_nValue); }

BOOL CEditDlg::OnInitDialog() {
  CExtStandaloneResizableDialogHelpProvider::OnInitDialog();
  m_Edit.SubclassDlgItem(IDC_DICTIONARY_EDIT_VALUE, this);
  SetDlgItemText(IDC_DICTIONARY_EDIT_GROUP, m_sName.c_str());
  m_Edit.SetValueKind(m_nMode, true);
  if (m_nMode == kFloating) {
    m_Edit.SetFloatRange(m_fMinimum, m_fMaximum);
    m_Edit.SetDecimalPlaces(m_nDecimals);
    m_Edit.SetUnitText(m_sUnit);
    m_Edit.SetFloatValue(m_fValue);
  } else {
    m_Edit.SetIntegerRange(m_nMinimum, m_nMaximum);
    m_Edit.SetUnitText(m_sUnit);
    m_Edit.SetIntegerValue(m_nValue);
  }
  return TRUE;
}

void CEditDlg::OnOK() {
  // The value is taken only while the edit still holds the dialog's kind; the dialog stays open until the
  // edit's content is valid.
  int kind = -1;
  if (m_Edit.GetValueKind(kind) && kind == m_nMode) {
    if (m_nMode == kFloating) {
      m_Edit.GetFloatValue(m_fValue);
    } else {
      m_Edit.GetIntegerValue(m_nValue);
    }
  }
  if (!m_Edit.IsValueValid()) return;
  CExtStandaloneResizableDialogHelpProvider::OnOK();
}

// --- the enumeration dialog -------------------------------------------------------------------------------

CEditEnumDlg::CEditEnumDlg(CWnd* parent) : CExtStandaloneResizableDialogHelpProvider(IDD_DICTIONARY_EDIT_ENUM, parent) {
  SetResourceModule(korvel::resources::ThisModule());
}

void CEditEnumDlg::SetUp(const std::u16string& name, const std::u16string& current, std::vector<std::u16string> texts,
                         const std::u16string& unit) {
  m_sName = name;
  m_sText = current;
  m_Texts = std::move(texts);
  m_sUnit = unit;
}

BOOL CEditEnumDlg::OnInitDialog() {
  CExtStandaloneResizableDialogHelpProvider::OnInitDialog();
  m_Combo.SubclassDlgItem(IDC_DICTIONARY_EDIT_ENUM, this);
  for (const std::u16string& text : m_Texts) m_Combo.AddString(text.c_str());
  SetDlgItemText(IDC_DICTIONARY_EDIT_GROUP, m_sName.c_str());
  // The first item that begins with the current text, whatever its case.
  if (!m_sText.empty()) m_Combo.SelectString(-1, m_sText.c_str());
  return TRUE;
}

void CEditEnumDlg::OnOK() {
  const int selected = m_Combo.GetCurSel();
  if (selected < 0) return;
  m_sText = m_Combo.GetLBText(selected);
  CExtStandaloneResizableDialogHelpProvider::OnOK();
}

// --- the rows' operations ---------------------------------------------------------------------------------

CViewConnectedParameter* CParameterEntryListCtrlHelper::Connect(const CParameterEntry& entry) {
  CParameterDictionaryControlImpl* control = m_View.GetControl();
  CParameterViewConnectionManager* manager = control != nullptr ? control->GetConnectionManager() : nullptr;
  CViewConnectedParameter* connection = nullptr;
  if (manager == nullptr || !manager->ConnectEntry(&entry, &connection)) return nullptr;
  return connection;
}

void CParameterEntryListCtrlHelper::Disconnect(CViewConnectedParameter* connection) {
  CParameterDictionaryControlImpl* control = m_View.GetControl();
  if (connection != nullptr && control != nullptr && control->GetConnectionManager() != nullptr) {
    control->GetConnectionManager()->Disconnect(connection);
  }
}

void CParameterEntryListCtrlHelper::TakeValue(CViewConnectedParameter& connection, CParameterEntry& entry) {
  connection.WithEntry([&](CParameterEntry& read) {
    const std::uint8_t* data = nullptr;
    int size = 0;
    if (read.GetValueData(data, size) && size > 0) entry.SetValueFromData(data, size);
    double multiplier = 0, offset = 0;
    std::u16string unit;
    if (read.GetCurrentUnitScaling(multiplier, offset, unit)) entry.SelectUnitByScaling(multiplier, offset, u"");
    return true;
  });
}

void CParameterEntryListCtrlHelper::UpdateValueCell(CParameterEntry& entry, HGRIDROW row) {
  if (row == nullptr) return;
  CParameterListCtrl& list = m_View.GetList();
  list.SetCellText(row, list.GetValueColumn(), CParameterDictionaryView::ValueText(entry));
}

void CParameterEntryListCtrlHelper::BlankValueCell(HGRIDROW row) {
  if (row == nullptr) return;
  CParameterListCtrl& list = m_View.GetList();
  list.SetCellText(row, list.GetValueColumn(), u" ");
}

void CParameterEntryListCtrlHelper::ReportError(CViewConnectedParameter& connection, UINT operation, ULONG errorCode) {
  connection.ReportError(operation, errorCode);
}

bool CParameterEntryListCtrlHelper::ReadValue(CParameterEntry* entry, HGRIDROW row, bool saveDomainToFile,
                                              bool showMessages) {
  if (entry == nullptr) return false;
  CViewConnectedParameter* connection = Connect(*entry);
  if (connection == nullptr) return false;
  const int access = entry->GetAccess();
  const int type = TypeOf(*entry);
  bool read = false;
  if (!IsReadable(access)) {
    read = true;  // nothing to read
  } else if (IsNumber(type) || type == kp::kTypeVisibleString || type == kp::kTypeEnum || type == kp::kTypeStruct) {
    ULONG error = 0;
    read = connection->ReadValue(&error, nullptr, showMessages);
    if (read) TakeValue(*connection, *entry);
  } else if (type == kp::kTypeOctetString) {
    if (saveDomainToFile) SaveDomainValue(*connection, showMessages);
    read = true;
  }
  if (!read) {
    BlankValueCell(row);
  } else if (IsReadable(access)) {
    UpdateValueCell(*entry, row);
  }
  Disconnect(connection);
  return read;
}

bool CParameterEntryListCtrlHelper::SaveDomainValue(CViewConnectedParameter& connection, bool showMessages) {
  std::vector<BYTE> bytes;
  {
    CWaitCursor wait;
    ULONG error = 0;
    ULONG count = 0;
    if (connection.ReadValue(&error, &count, false) && count <= kMaxValueFileBytes) {
      connection.WithEntry([&](CParameterEntry& read) {
        const std::uint8_t* data = nullptr;
        int size = 0;
        if (read.GetValueData(data, size) && size > 0) {
          bytes.assign(data, data + std::min<std::size_t>(count, static_cast<std::size_t>(size)));
        }
        return true;
      });
    }
  }
  if (bytes.empty()) {
    if (showMessages) Error(IDS_DICTIONARY_ERROR_READING_OBJECT, u"Error reading object.");
    return false;
  }
  const std::u16string filter = ValueFileFilter();
  CFileDialog dialog(FALSE, u"bin", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter.c_str(), &m_View);
  if (dialog.DoModal() != IDOK) return false;
  // Written beside the target and renamed over it: a failed write leaves an existing file as it was.
  const std::string path = korvel::text::Utf16ToUtf8(dialog.GetPathName());
  bool written = false;
  try {
    CDiskFile file;
    if (file.CreateBeside(path)) {
      file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
      written = file.CommitOver(path);
    }
  } catch (CFileException&) {
    written = false;
  }
  if (!written) {
    if (showMessages) Error(IDS_DICTIONARY_UNABLE_TO_OPEN_FILE, u"Unable to open file.");
    return false;
  }
  if (showMessages) Information(IDS_DICTIONARY_DATA_SAVED, u"Data saved to file.");
  return true;
}

bool CParameterEntryListCtrlHelper::LoadDomainValue(CViewConnectedParameter& connection) {
  const std::u16string filter = ValueFileFilter();
  CFileDialog dialog(TRUE, u"bin", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter.c_str(), &m_View);
  if (dialog.DoModal() != IDOK) return false;
  std::vector<BYTE> bytes;
  bool opened = false;
  bool tooLarge = false;
  try {
    CDiskFile file;
    if (file.Open(dialog.GetPathName(), CDiskFile::modeRead)) {
      opened = true;
      // A file beyond the cap is refused before anything is read: a part of it is no value of the entry.
      const ULONGLONG length = file.GetLength();
      tooLarge = length > kMaxValueFileBytes;
      if (!tooLarge && length > 0) {
        bytes.resize(static_cast<std::size_t>(length));
        bytes.resize(file.Read(bytes.data(), static_cast<UINT>(length)));
      }
      file.Close();
    }
  } catch (CFileException&) {
    opened = false;
  }
  if (!opened) {
    Error(IDS_DICTIONARY_UNABLE_TO_OPEN_FILE, u"Unable to open file.");
    return false;
  }
  if (tooLarge) {
    Error(IDS_DICTIONARY_FILE_TOO_LARGE,
          u"The file is larger than 1 MiB, the most a value may hold: nothing was loaded.");
    return false;
  }
  if (bytes.empty()) {
    Error(IDS_DICTIONARY_FILE_EMPTY, u"The file is empty: there is no value to load.");
    return false;
  }
  bool written = false;
  {
    CWaitCursor wait;
    written = !bytes.empty() && connection.WriteBytes(bytes.data(), static_cast<ULONG>(bytes.size()));
  }
  if (!written) {
    ReportError(connection, IDS_DICTIONARY_ERROR_WRITING_OBJECT, connection.GetLastErrorCode());
    return false;
  }
  Information(IDS_DICTIONARY_DATA_LOADED, u"Data loaded from file.");
  return true;
}

bool CParameterEntryListCtrlHelper::RunNumberDialog(CViewConnectedParameter& connection, CParameterEntry& entry,
                                                    Flow flow, bool read) {
  std::u16string name;
  entry.GetLabel(name);
  const auto failedRead = [&] {
    ReportError(connection, IDS_DICTIONARY_ERROR_READING_OBJECT, connection.GetLastErrorCode());
    return false;
  };
  const auto unitText = [&] {
    return connection.WithEntry([](CParameterEntry& e) {
      double multiplier = 0, offset = 0;
      std::u16string unit;
      e.GetCurrentUnitScaling(multiplier, offset, unit);
      return unit;
    });
  };
  CEditDlg dialog(&m_View);
  if (flow == Flow::kFloating) {
    double value = 0.0, minimum = 0.0, maximum = 0.0;
    ULONG error = 0;
    // The unit the controller works in decides the value's scaling. Write Value asks only for the unit:
    // a write-only parameter, which Write Value is there for, cannot be read.
    if (read) {
      if (!connection.ReadDouble(&error, value)) return failedRead();
      TakeValue(connection, entry);
    } else if (!connection.ReadUnit(&error, false)) {
      return failedRead();
    }
    if (!connection.GetRange(u"", minimum, maximum)) return failedRead();
    if (!read) value = ZeroWithin(minimum, maximum);
    const int decimals = connection.WithEntry([](CParameterEntry& e) {
      int places = 0;
      e.GetUnitDecimalPlaces(places);
      return places;
    });
    if (!dialog.SetUpFloating(decimals, name, value, minimum, maximum, unitText())) return failedRead();
  } else {
    std::int64_t value = 0, minimum = 0, maximum = 0;
    std::u16string unit;
    if (read) {
      ULONG error = 0;
      if (!connection.ReadInt64(&error, value)) return failedRead();
      TakeValue(connection, entry);
      unit = unitText();
    }
    if (!connection.GetRangeInt64(u"", minimum, maximum)) return failedRead();
    if (!read) value = ZeroWithin(minimum, maximum);
    dialog.SetUpInteger(name, value, minimum, maximum, unit,
                        flow == Flow::kHexadecimal ? CEditDlg::kHexadecimal : CEditDlg::kDecimal);
  }
  if (dialog.DoModal() != IDOK) return false;
  bool written = false;
  std::int64_t integer = 0;
  if (flow == Flow::kFloating || !dialog.GetInt64(integer)) {
    written = connection.WriteDouble(dialog.GetDouble());
  } else {
    written = connection.WriteInt64(integer);
  }
  if (!written) {
    ReportError(connection, IDS_DICTIONARY_ERROR_WRITING_OBJECT, connection.GetLastErrorCode());
    return false;
  }
  TakeValue(connection, entry);
  return true;
}

bool CParameterEntryListCtrlHelper::RunEnumerationDialog(CViewConnectedParameter& connection, CParameterEntry& entry,
                                                         bool read) {
  std::u16string name;
  entry.GetLabel(name);
  std::u16string current, unit;
  if (read) {
    ULONG error = 0;
    if (!connection.ReadValue(&error, nullptr, false)) {
      ReportError(connection, IDS_DICTIONARY_ERROR_READING_OBJECT, connection.GetLastErrorCode());
      return false;
    }
    connection.WithEntry([&](CParameterEntry& e) { return e.FormatValueText(e.ActualValue(), current, unit, 1); });
    TakeValue(connection, entry);
  }
  std::vector<std::u16string> texts;
  if (!connection.GetEnumTexts(u"", kp::kFormatNamed, texts)) {
    ReportError(connection, IDS_DICTIONARY_ERROR_READING_OBJECT, connection.GetLastErrorCode());
    return false;
  }
  if (!read) current = texts.empty() ? std::u16string() : texts.front();
  CEditEnumDlg dialog(&m_View);
  dialog.SetUp(name, current, std::move(texts), unit);
  if (dialog.DoModal() != IDOK) return false;
  if (!connection.WriteText(dialog.GetText())) {
    ReportError(connection, IDS_DICTIONARY_ERROR_WRITING_OBJECT, connection.GetLastErrorCode());
    return false;
  }
  TakeValue(connection, entry);
  return true;
}

CParameterEntryListCtrlHelper::Flow CParameterEntryListCtrlHelper::FlowOf(CParameterEntry& entry, bool writing) {
  const int type = TypeOf(entry);
  if (IsNumber(type)) {
    int format = 0, decimals = 0;
    entry.GetFormatAndDecimals(format, decimals);
    return format == kp::kFormatDecimal ? Flow::kDecimal
           : format == kp::kFormatHex   ? Flow::kHexadecimal
           : format == kp::kFormatFixed ? Flow::kFloating
                                        : Flow::kNone;
  }
  if (type == kp::kTypeVisibleString) {
    if (writing) {
      Information(IDS_DICTIONARY_CANNOT_WRITE_STRING, u"Unable to write object of type VISIBLE_STRING.");
    } else {
      Information(IDS_DICTIONARY_CANNOT_READ_STRING, u"Unable to read object of type VISIBLE_STRING.");
    }
    return Flow::kNone;
  }
  if (type == kp::kTypeOctetString) {
    // Write Value loads a value file; Edit Value has nothing to show.
    if (writing) return Flow::kDomain;
    Information(IDS_DICTIONARY_CANNOT_READ_DOMAIN, u"Unable to read object of type DOMAIN.");
    return Flow::kNone;
  }
  if (type == kp::kTypeEnum) return Flow::kEnumeration;
  if (type == kp::kTypeStruct) return Flow::kHexadecimal;
  return Flow::kNone;
}

bool CParameterEntryListCtrlHelper::EditValue(CParameterEntry* entry, HGRIDROW row) {
  if (entry == nullptr) return false;
  if (entry->GetAccess() != kp::kAccessReadWrite) {
    Information(IDS_DICTIONARY_NOT_READ_WRITE, u"Parameter is not ReadWrite.");
    return false;
  }
  const Flow flow = FlowOf(*entry, false);
  if (flow == Flow::kNone) return false;
  CViewConnectedParameter* connection = Connect(*entry);
  if (connection == nullptr) return false;
  const bool written = flow == Flow::kEnumeration ? RunEnumerationDialog(*connection, *entry, true)
                                                  : RunNumberDialog(*connection, *entry, flow, true);
  UpdateValueCell(*entry, row);
  m_View.Invalidate(FALSE);
  Disconnect(connection);
  return written;
}

bool CParameterEntryListCtrlHelper::WriteValue(CParameterEntry* entry, HGRIDROW row) {
  if (entry == nullptr) return false;
  const int access = entry->GetAccess();
  if (access != kp::kAccessWrite && access != kp::kAccessReadWrite) {
    Information(IDS_DICTIONARY_NOT_WRITABLE, u"Parameter is not writable.");
    return false;
  }
  const Flow flow = FlowOf(*entry, true);
  if (flow == Flow::kNone) return false;
  CViewConnectedParameter* connection = Connect(*entry);
  if (connection == nullptr) return false;
  bool written = false;
  switch (flow) {
    case Flow::kDomain: written = LoadDomainValue(*connection); break;
    case Flow::kEnumeration: written = RunEnumerationDialog(*connection, *entry, false); break;
    default: written = RunNumberDialog(*connection, *entry, flow, false); break;
  }
  // A write-only value is never shown: what was written is not kept either.
  if (access == kp::kAccessWrite) {
    entry->ClearValueData();
  } else {
    UpdateValueCell(*entry, row);
  }
  m_View.Invalidate(FALSE);
  Disconnect(connection);
  return written;
}
