/*
 * Keeps named parameters whose values are VARIANTs, and converts them to and from XML text and
 * archives. Entries own deep copies of what they are given, so callers keep their own VARIANT. A
 * manager searches its own entries first and then its parent, and reports changes made through
 * SetValue to its listeners. Load parses text into the type the entry's value already has, so
 * parameters must be added before a document is loaded.
 */
#include "dtm/core/PrivateParameters.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "common/XmlReader.h"
#include "fdt/documents/FdtXml.h"
#include "platform/com/bstr.h"
#include "platform/com/variant_archive.h"
#include "platform/text/codec.h"

namespace korvel::dtm {
// Takes an optional minus and the digits 0 to 9; a plus sign or a blank makes it fail. The result
// is written only on success, so a caller's old number survives a bad text.
bool ParseDecimal(const CStdStr<WCHAR>& text, std::int64_t minimum, std::int64_t maximum, std::int64_t& value) {
  std::size_t at = 0;
  const bool negative = !text.empty() && text[0] == u'-';
  if (negative) at = 1;
  // Rejects an empty text and a lone "-", which would otherwise pass as 0.
  if (at == text.size()) return false;
  std::int64_t magnitude = 0;
  for (; at < text.size(); ++at) {
    if (text[at] < u'0' || text[at] > u'9') return false;
    magnitude = magnitude * 10 + (text[at] - u'0');
    // The check sits inside the loop so that the next step cannot overflow: at most 2^40 times 10
    // plus 9 still fits into 64 bits, however many digits follow.
    if (magnitude > (std::int64_t{1} << 40)) return false;
  }
  const std::int64_t number = negative ? -magnitude : magnitude;
  if (number < minimum || number > maximum) return false;
  value = number;
  return true;
}
}  // namespace korvel::dtm

void VariantDeleter::operator()(VARIANT* value) const {
  if (value == nullptr) return;
  // VariantClear releases the string or interface the VARIANT holds; delete alone would free just
  // the structure around it.
  VariantClear(value);
  delete value;
}

VariantPtr CopyVariant(const VARIANT& value) {
  VariantPtr copy(new VARIANT);
  // VariantCopy clears its destination first, so the new VARIANT has to be initialised before. It
  // also lets the deleter run on it when the copy fails.
  VariantInit(copy.get());
  if (FAILED(VariantCopy(copy.get(), &value))) return nullptr;
  return copy;
}

namespace {

// Null stays null, but a failed copy gives null as well, so the result does not tell the two
// apart.
VariantPtr CopyOf(const VariantPtr& value) { return value ? CopyVariant(*value) : nullptr; }

// A stored integer: from the smallest signed to the largest unsigned 32-bit number (its 32-bit pattern).
bool ParseStoredInteger(const CStdStr<WCHAR>& text, std::uint32_t& value) {
  std::int64_t number = 0;
  if (!korvel::dtm::ParseDecimal(text, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::uint32_t>::max(), number)) {
    return false;
  }
  // Negative numbers wrap to their 32-bit pattern: "-1" becomes 4294967295, the same result as the
  // text "4294967295".
  value = static_cast<std::uint32_t>(number);
  return true;
}

// A stored real in the "C" locale, the whole text a number.
bool ParseStoredReal(const CStdStr<WCHAR>& text, float& value) {
  const std::string narrow = korvel::text::Utf16ToUtf8(text);
  // Decimal only: no blanks, no hexadecimal form, no names of infinities.
  if (narrow.empty() || narrow.find_first_not_of("+-0123456789.eE") != std::string::npos) return false;
  // Created once and kept for the life of the process. With the locale passed explicitly, the
  // decimal point stays a point whatever locale the process has set.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  char* end = nullptr;
  // strtof_l sets errno on a range error but does not clear it on success, so an old ERANGE would
  // reject a good number.
  errno = 0;
  const float parsed = strtof_l(narrow.c_str(), &end, cLocale);
  // "1.5-" passes the character filter but parsing stops before the last character, so the end
  // check rejects it; "1e39" is too large for a float and fails with ERANGE.
  if (end != narrow.c_str() + narrow.size() || errno == ERANGE || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

// The text of a value as "Parameters" keeps it; false for a type without text form.
bool ValueText(const VARIANT& value, CStdStr<WCHAR>& text) {
  switch (value.vt) {
    case VT_I1: text.Format(u"%i", static_cast<int>(value.cVal)); return true;
    case VT_I2: text.Format(u"%i", static_cast<int>(value.iVal)); return true;
    case VT_I4:
    case VT_INT: text.Format(u"%i", static_cast<int>(value.lVal)); return true;
    // VARIANT_TRUE is written as "-1". StoreText reads that as 0xFFFFFFFF and keeps the low 16
    // bits, 0xFFFF, which is VARIANT_TRUE again.
    case VT_BOOL: text.Format(u"%i", static_cast<int>(value.boolVal)); return true;
    case VT_UI1: text.Format(u"%u", static_cast<unsigned>(value.bVal)); return true;
    case VT_UI2: text.Format(u"%u", static_cast<unsigned>(value.uiVal)); return true;
    case VT_UI4:
    case VT_UINT: text.Format(u"%u", static_cast<unsigned>(value.ulVal)); return true;
    // Six decimals are kept, so 0.0000004 is written as 0.000000.
    case VT_R4: text.Format(u"%.6f", static_cast<double>(value.fltVal)); return true;
    case VT_BSTR: text = CStdStr<WCHAR>(value.bstrVal); return true;
    default: return false;
  }
}

// Stores the text into the value in the value's own type; false (the value set to 0, 0.0 or the empty
// text) when it does not convert, false (unchanged) for a type without text form.
bool StoreText(const CStdStr<WCHAR>& text, VARIANT& value) {
  std::uint32_t number = 0;
  switch (value.vt) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT: {
      const bool converted = ParseStoredInteger(text, number);
      if (!converted) number = 0;
      // The members of a VARIANT share storage, so one unsigned write per width serves the signed
      // types too: "-1" leaves 0xFF in bVal, which reads as -1 through cVal.
      if (value.vt == VT_I1 || value.vt == VT_UI1) {
        value.bVal = static_cast<BYTE>(number);
      } else if (value.vt == VT_I2 || value.vt == VT_UI2 || value.vt == VT_BOOL) {
        value.uiVal = static_cast<USHORT>(number);
      } else {
        value.ulVal = number;
      }
      return converted;
    }
    case VT_R4: {
      float real = 0.0f;
      const bool converted = ParseStoredReal(text, real);
      value.fltVal = converted ? real : 0.0f;
      return converted;
    }
    case VT_BSTR: {
      korvel::com::CComBSTR copy(text);
      if (!copy) return false;
      // Detach gives up ownership, so the local wrapper does not free the string that the VARIANT
      // now holds.
      korvel::com::ReplaceBstr(value.bstrVal, copy.Detach());
      return true;
    }
    default: return false;
  }
}

}  // namespace

// --- CDtmPrivateParameterEntry --------------------------------------------------------------------------

LONG CDtmPrivateParameterEntry::KindOf(VARTYPE type) {
  switch (type) {
    case VT_I2:
    case VT_I4:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4: return kIntegerValue;
    case VT_BOOL: return kBooleanValue;
    default: return kOtherValue;
  }
}

// If the default value cannot be copied, the entry ends up without a value, and FindEntry then
// passes it over in favour of the parent.
void CDtmPrivateParameterEntry::Define(const CStdStr<WCHAR>& name, const VARIANT& defaultValue, LONG persistent,
                                       LONG secondFlag) {
  m_sName = name;
  m_nValueKind = KindOf(defaultValue.vt);
  m_nPersistent = persistent;
  m_nSecondFlag = secondFlag;
  m_nThirdFlag = 0;
  m_pValue = CopyVariant(defaultValue);
}

void CDtmPrivateParameterEntry::Reset() {
  m_sName.clear();
  m_sSecondText.clear();
  m_nValueKind = kOtherValue;
  m_nSecondFlag = 0;
  m_nThirdFlag = 1;
  m_nPersistent = 1;
  m_pValue.reset();
  m_nSpare = 0;
  m_pLowerValue.reset();
  m_pUpperValue.reset();
  m_ValueList.clear();
}

CDtmPrivateParameterEntry& CDtmPrivateParameterEntry::Assign(const CDtmPrivateParameterEntry& other) {
  // Without this check, clearing the list below would empty the very list that is then copied.
  if (this == &other) return *this;
  m_sName = other.m_sName;
  m_sSecondText = other.m_sSecondText;
  m_nSecondFlag = other.m_nSecondFlag;
  m_nThirdFlag = other.m_nThirdFlag;
  m_nPersistent = other.m_nPersistent;
  m_nValueKind = other.m_nValueKind;
  m_pLowerValue = CopyOf(other.m_pLowerValue);
  m_pUpperValue = CopyOf(other.m_pUpperValue);
  m_pValue = CopyOf(other.m_pValue);
  m_ValueList.clear();
  for (const VariantPtr& allowed : other.m_ValueList) m_ValueList.push_back(CopyOf(allowed));
  return *this;
}

// The copy is made before the old value is dropped, so a failure leaves the entry as it was. The
// new value brings its own type, which later decides how Save formats it and Load parses it.
bool CDtmPrivateParameterEntry::SetValue(const VARIANT& value) {
  VariantPtr copy = CopyVariant(value);
  if (!copy) return false;
  m_pValue = std::move(copy);
  return true;
}

// The archive holds the name, a DWORD of 0 or 1, and the VARIANT only after a 1; reading has to
// follow the same order. A stored 0 leaves the present value in place rather than clearing it.
void CDtmPrivateParameterEntry::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    WriteStdStr(ar, m_sName);
    ar << static_cast<DWORD>(m_pValue ? 1 : 0);
    if (m_pValue) ar << *m_pValue;
    return;
  }
  std::u16string name;
  ReadStdStr(ar, name);
  DWORD hasValue = 0;
  ar >> hasValue;
  VariantPtr value;
  if (hasValue != 0) {
    value.reset(new VARIANT);
    // The deleter calls VariantClear when the pointer goes out of scope, which needs an
    // initialised VARIANT even if reading breaks off.
    VariantInit(value.get());
    ar >> *value;
  }
  m_sName = name;
  if (value) m_pValue = std::move(value);
}

// --- CDtmPrivateParameterManager ------------------------------------------------------------------------

CDtmPrivateParameterManager::~CDtmPrivateParameterManager() {
  for (IDtmPrivateParameterListener* listener : m_Listeners) {
    SHORT detach = 0;
    // The loop ends at the first listener that fails the query or leaves the answer at 0; those
    // after it are not asked.
    if (!listener->QueryDetach(&detach) || detach == 0) break;
  }
}

// Names are not checked for duplicates. A second entry of the same name is appended, but searches
// by name stop at the first.
bool CDtmPrivateParameterManager::Add(const CStdStr<WCHAR>& name, const VARIANT& defaultValue, bool persistent,
                                      bool secondFlag) {
  auto entry = std::make_unique<CDtmPrivateParameterEntry>();
  entry->Define(name, defaultValue, persistent ? 1 : 0, secondFlag ? 1 : 0);
  m_Entries.push_back(std::move(entry));
  return true;
}

CDtmPrivateParameterEntry* CDtmPrivateParameterManager::FindEntry(const CStdStr<WCHAR>& name) const {
  for (const auto& entry : m_Entries) {
    if (entry->GetName() == name) {
      if (entry->GetValue() != nullptr) return entry.get();
      // An own entry without a value does not hide the parent's: the search leaves the loop and
      // goes on there.
      break;
    }
  }
  return m_pParent ? m_pParent->FindEntry(name) : nullptr;
}

// The pointer is borrowed from the entry. Setting the entry's value replaces the VARIANT, which
// ends the pointer's life.
VARIANT* CDtmPrivateParameterManager::FindValue(const CStdStr<WCHAR>& name) const {
  CDtmPrivateParameterEntry* entry = FindEntry(name);
  return entry ? entry->GetValue() : nullptr;
}

bool CDtmPrivateParameterManager::GetTextValue(const CStdStr<WCHAR>& name, CStdStr<WCHAR>& text) const {
  const VARIANT* value = FindValue(name);
  if (value == nullptr || value->vt != VT_BSTR) return false;
  text = CStdStr<WCHAR>(value->bstrVal);
  return true;
}

// The nearest manager with an entry of that name takes the value, even if the entry had none so
// far. When a parent takes it, the parent's listeners hear of it first and this manager's own
// listeners after them.
bool CDtmPrivateParameterManager::SetValue(const CStdStr<WCHAR>& name, const VARIANT& value) {
  for (const auto& entry : m_Entries) {
    if (entry->GetName() != name) continue;
    if (!entry->SetValue(value)) return false;
    TellListeners(name, value);
    return true;
  }
  if (m_pParent == nullptr || !m_pParent->SetValue(name, value)) return false;
  TellListeners(name, value);
  return true;
}

void CDtmPrivateParameterManager::TellListeners(const CStdStr<WCHAR>& name, const VARIANT& value) {
  for (IDtmPrivateParameterListener* listener : m_Listeners) {
    // The name is a temporary string that ends with the call, so a listener that wants to keep it
    // must copy it.
    listener->OnPrivateParameterChanged(korvel::com::CComBSTR(name), value);
  }
}

bool CDtmPrivateParameterManager::Save(CXmlReader* writer) const {
  if (writer == nullptr || !writer->AddElement(u"Parameters")) return false;
  bool saved = true;
  for (const auto& entry : m_Entries) {
    const VARIANT* value = entry->GetValue();
    if (!entry->IsPersistent() || value == nullptr) continue;
    CStdStr<WCHAR> text;
    if (!ValueText(*value, text) || !writer->AddElementWithText(entry->GetName(), text)) saved = false;
  }
  // LeaveElement comes first in the condition so that the writer leaves "Parameters" even when an
  // entry could not be saved.
  return writer->LeaveElement() && saved;
}

bool CDtmPrivateParameterManager::Load(CXmlReader* reader) {
  if (reader == nullptr || !reader->GotoChild(u"Parameters")) return false;
  bool loaded = true;
  const int count = reader->CountChildElements();
  for (int index = 0; index < count; ++index) {
    CStdStr<WCHAR> name;
    if (!reader->GetChildNameAt(index, name)) {
      loaded = false;
      break;
    }
    CDtmPrivateParameterEntry* entry = nullptr;
    for (const auto& candidate : m_Entries) {
      if (candidate->GetName() == name) {
        entry = candidate.get();
        break;
      }
    }
    // Names that are unknown, not persistent or without a value are skipped without failing the
    // load.
    if (entry == nullptr || !entry->IsPersistent() || entry->GetValue() == nullptr) continue;
    CStdStr<WCHAR> text;
    // Writes straight into the entry's VARIANT, so listeners are not told about loaded values. A
    // text that does not convert fails the result, but the remaining elements are still read.
    if (!reader->ReadElementText(name, 0, text) || !StoreText(text, *entry->GetValue())) loaded = false;
  }
  reader->GotoParent();
  return loaded;
}
