/*
 * Keeps named parameters in sets, and sets in stacks. Each entry has two byte buffers, the initial
 * data and the value; adding an entry fills the first, and the set's getters read the second. A
 * set finds the entry by name and leaves the work on its bytes to it. Ownership runs downwards: a
 * stack deletes its sets, a set its entries and an entry its buffers, and assignment makes deep
 * copies at each level.
 */
#include "common/ParameterSet.h"

#include <cstdlib>
#include <cstring>

#include "TextHelpers.h"

namespace {

// Replaces a malloc'ed buffer by a copy of `bytes`; empty (and false) for null or zero length.
bool SetBuffer(std::uint8_t*& buffer, std::uint32_t& length, std::uint32_t newLength, const void* bytes) {
  // The old buffer is freed before the new bytes are read, so `bytes` must not point into it.
  std::free(buffer);
  buffer = nullptr;
  length = 0;
  // From here on a failure leaves null and length 0 together, so a non-null buffer has a length
  // above zero.
  if (bytes == nullptr || newLength == 0) return false;
  buffer = static_cast<std::uint8_t*>(std::malloc(newLength));
  if (buffer == nullptr) return false;
  std::memcpy(buffer, bytes, newLength);
  length = newLength;
  return true;
}

// The text's characters up to its first NUL.
CStdStr<WCHAR> UpToNul(const CStdStr<WCHAR>& text) {
  // The string counts its length and can hold a NUL inside: "ab", NUL, "cd" is cut to "ab".
  const auto nul = text.find(u'\0');
  return nul == CStdStr<WCHAR>::npos ? text : CStdStr<WCHAR>(text.substr(0, nul));
}

}  // namespace

CParameterSetEntry::~CParameterSetEntry() {
  std::free(m_pInitialData);
  std::free(m_pValue);
}

// Without the self check the setters would free the very buffers they copy from. Their results are
// ignored, because false is also the answer for an empty source buffer.
CParameterSetEntry& CParameterSetEntry::operator=(const CParameterSetEntry& other) {
  if (this == &other) return *this;
  m_sName = other.m_sName;
  m_dType = other.m_dType;
  SetInitialData(other.m_dInitialLength, other.m_pInitialData);
  SetValueData(other.m_dValueLength, other.m_pValue);
  return *this;
}

// Compares the name, with case, and the value. The type and the initial data do not count.
bool CParameterSetEntry::Equals(const CParameterSetEntry& other) const {
  if (this == &other) return true;
  if (m_sName != other.m_sName || m_dValueLength != other.m_dValueLength) return false;
  if ((m_pValue == nullptr) != (other.m_pValue == nullptr)) return false;
  return m_pValue == nullptr || std::memcmp(m_pValue, other.m_pValue, m_dValueLength) == 0;
}

bool CParameterSetEntry::SetInitialData(std::uint32_t length, const void* bytes) {
  return SetBuffer(m_pInitialData, m_dInitialLength, length, bytes);
}

bool CParameterSetEntry::SetValueData(std::uint32_t length, const void* bytes) {
  return SetBuffer(m_pValue, m_dValueLength, length, bytes);
}

// Leaves the value as it is. False means that no initial data is held, but the name and type are
// set even then.
bool CParameterSetEntry::Init(CStdStr<WCHAR> name, std::uint32_t length, std::uint32_t type, const void* bytes) {
  m_sName = std::move(name);
  m_dType = type;
  return SetInitialData(length, bytes);
}

// The length is in bytes and no terminator is stored: "abc" takes 3 * 2 = 6 bytes. Empty text
// leaves no buffer and gives false.
bool CParameterSetEntry::InitText(CStdStr<WCHAR> name, CStdStr<WCHAR> text, std::uint32_t type) {
  const CStdStr<WCHAR> chars = UpToNul(text);
  return Init(std::move(name), static_cast<std::uint32_t>(chars.size() * sizeof(WCHAR)), type, chars.data());
}

// An entry without a value gives empty text and still true.
bool CParameterSetEntry::GetValueText(CStdStr<WCHAR>& text) const {
  text.clear();
  if (m_pValue != nullptr) {
    // The division drops an odd last byte, so 5 bytes give 2 characters, and the copy below is
    // sized by the text and not by the buffer.
    text.resize(m_dValueLength / sizeof(WCHAR));
    std::memcpy(text.data(), m_pValue, text.size() * sizeof(WCHAR));
  }
  return true;
}

// Empty text clears the value and returns false.
bool CParameterSetEntry::SetValueText(CStdStr<WCHAR> text) {
  const CStdStr<WCHAR> chars = UpToNul(text);
  return SetValueData(static_cast<std::uint32_t>(chars.size() * sizeof(WCHAR)), chars.data());
}

CParameterSet::~CParameterSet() { DeleteAll(); }

// The self check keeps DeleteAll from emptying the source before it is copied.
CParameterSet& CParameterSet::operator=(const CParameterSet& other) {
  if (this == &other) return *this;
  DeleteAll();
  for (const CParameterSetEntry* entry : other.m_Entries) {
    auto* copy = new CParameterSetEntry;
    *copy = *entry;
    // Keeps the source's order, which Equals depends on because it compares entries by position.
    m_Entries.push_back(copy);
  }
  return *this;
}

bool CParameterSet::Equals(const CParameterSet& other) const {
  if (this == &other) return true;
  auto mine = m_Entries.begin();
  for (const CParameterSetEntry* theirs : other.m_Entries) {
    if (mine == m_Entries.end()) break;
    if (!(*mine)->Equals(*theirs)) return false;
    ++mine;
  }
  return true;
}

// The caller owns the copy; the stack's assignment hands it to its own list.
CParameterSet* CParameterSet::Clone() const {
  auto* copy = new CParameterSet;
  *copy = *this;
  return copy;
}

// Case is ignored. The entry stays the set's property, and the pointer ends with its removal or an
// assignment to the set.
CParameterSetEntry* CParameterSet::FindEntry(CStdStr<WCHAR> name) const {
  for (CParameterSetEntry* entry : m_Entries) {
    if (korvel::common::EqualsIgnoringCase(entry->GetName(), name)) return entry;
  }
  return nullptr;
}

// Names are unique without regard to case: after "port", "Port" is refused. The value stays unset
// until SetEntryData or SetEntryText is called.
bool CParameterSet::AddEntry(CStdStr<WCHAR> name, const void* bytes, std::uint32_t length, std::uint32_t type) {
  if (FindEntry(name) != nullptr) return false;
  auto* entry = new CParameterSetEntry;
  // The result is ignored on purpose of the flow: an entry without initial data is added too.
  entry->Init(std::move(name), length, type, bytes);
  m_Entries.push_back(entry);
  return true;
}

bool CParameterSet::AddEntryWithText(CStdStr<WCHAR> name, CStdStr<WCHAR> text, std::uint32_t type) {
  if (FindEntry(name) != nullptr) return false;
  auto* entry = new CParameterSetEntry;
  entry->InitText(std::move(name), std::move(text), type);
  m_Entries.push_back(entry);
  return true;
}

bool CParameterSet::AddEntryWithValue(CStdStr<WCHAR> name, const void* bytes, std::uint32_t length,
                                      std::uint32_t type) {
  // The name is passed as a copy because it is needed again for the value.
  if (!AddEntry(name, bytes, length, type)) return false;
  return SetEntryData(name, bytes, length);
}

// The length must match the stored one exactly: asking for 8 bytes of a 4-byte value fails. On
// failure the buffer is not touched.
bool CParameterSet::GetEntryData(CStdStr<WCHAR> name, void* buffer, std::uint32_t length) const {
  const CParameterSetEntry* entry = FindEntry(std::move(name));
  if (entry == nullptr || entry->GetValueData() == nullptr || buffer == nullptr || entry->GetValueLength() != length) {
    return false;
  }
  std::memcpy(buffer, entry->GetValueData(), length);
  return true;
}

// False means that the name is unknown, and `text` then keeps its old content.
bool CParameterSet::GetEntryText(CStdStr<WCHAR> name, CStdStr<WCHAR>& text) const {
  const CParameterSetEntry* entry = FindEntry(std::move(name));
  return entry != nullptr && entry->GetValueText(text);
}

// Changes existing entries only. Null or zero-length data clears the value and gives false.
bool CParameterSet::SetEntryData(CStdStr<WCHAR> name, const void* bytes, std::uint32_t length) {
  CParameterSetEntry* entry = FindEntry(std::move(name));
  return entry != nullptr && entry->SetValueData(length, bytes);
}

bool CParameterSet::SetEntryText(CStdStr<WCHAR> name, CStdStr<WCHAR> text) {
  CParameterSetEntry* entry = FindEntry(std::move(name));
  return entry != nullptr && entry->SetValueText(std::move(text));
}

bool CParameterSet::RemoveEntry(CStdStr<WCHAR> name) {
  for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it) {
    if ((*it)->GetName() == name) {
      // The entry is deleted while the iterator still reaches it; erase makes the iterator
      // invalid, so the loop must end here.
      delete *it;
      m_Entries.erase(it);
      return true;
    }
  }
  return false;
}

// Assignment appends its copies right after this call and so relies on an empty list.
void CParameterSet::DeleteAll() { korvel::common::DeleteAllOwned(m_Entries); }

CParameterStack::~CParameterStack() { DeleteAll(); }

// Each set is cloned, so the two stacks share no entries and can be changed and destroyed
// independently.
CParameterStack& CParameterStack::operator=(const CParameterStack& other) {
  if (this == &other) return *this;
  DeleteAll();
  for (const CParameterSet* set : other.m_Sets) m_Sets.push_back(set->Clone());
  return *this;
}

void CParameterStack::DeleteAll() { korvel::common::DeleteAllOwned(m_Sets); }
