#pragma once
// Private parameters: named VARIANT values that a DTM or one of its channels publishes through
// IPrivateDtmParameter and keeps in its configuration document ("Parameters", one child element per
// persistent parameter). A DTM's manager has its channel's manager as parent, so the DTM's interface also
// reaches the channel's settings. Names compare exactly (letter case counts).
#include <cstdint>
#include <memory>
#include <vector>

#include "common/StdString.h"
#include "platform/archive/archive.h"
#include "platform/com/oleauto.h"

class CXmlReader;

namespace korvel::dtm {
// A decimal number from outside: an optional "-" and digits, nothing else, within [minimum, maximum].
bool ParseDecimal(const CStdStr<WCHAR>& text, std::int64_t minimum, std::int64_t maximum, std::int64_t& value);
}  // namespace korvel::dtm

// An owned VARIANT (cleared and freed with its holder).
struct VariantDeleter {
  void operator()(VARIANT* value) const;
};
using VariantPtr = std::unique_ptr<VARIANT, VariantDeleter>;
// A new VARIANT holding a copy of `value`; null when the copy fails.
VariantPtr CopyVariant(const VARIANT& value);

// Told of every value a manager stores. At the manager's end each is asked, in order, whether it lets go
// (the walk stops at the first that does not); the answer is not used further.
class IDtmPrivateParameterListener {
 public:
  virtual bool QueryDetach(SHORT* detach) = 0;
  virtual void OnPrivateParameterChanged(BSTR name, const VARIANT& value) = 0;

 protected:
  ~IDtmPrivateParameterListener() = default;
};

class CDtmPrivateParameterEntry {
 public:
  // The kinds of value the entry's default gives.
  enum { kOtherValue = 0, kIntegerValue = 1, kBooleanValue = 4 };

  CDtmPrivateParameterEntry() = default;
  virtual ~CDtmPrivateParameterEntry() = default;
  CDtmPrivateParameterEntry(const CDtmPrivateParameterEntry&) = delete;
  CDtmPrivateParameterEntry& operator=(const CDtmPrivateParameterEntry&) = delete;

  // Copies name, texts, flags, kind, range, value and list of allowed values (each VARIANT duplicated).
  virtual CDtmPrivateParameterEntry& Assign(const CDtmPrivateParameterEntry& other);
  // The archive form: the name, a DWORD that is not 0 when a value follows, then the value (the archive
  // form of a VARIANT). Loading replaces name and value; a damaged image raises the archive's exception.
  virtual void Serialize(CArchive& ar);

  // The name, the default's copy as value and its kind, the persistence and second flags.
  void Define(const CStdStr<WCHAR>& name, const VARIANT& defaultValue, LONG persistent, LONG secondFlag);
  // Empty texts, flags at their first values, no value, range or allowed values.
  void Reset();
  void SetName(const CStdStr<WCHAR>& name) { m_sName = name; }
  CStdStr<WCHAR> GetName() const { return m_sName; }
  // Replaces the value by a copy; false when the copy fails (the old value then stays).
  bool SetValue(const VARIANT& value);
  // Null when the entry holds no value.
  VARIANT* GetValue() const { return m_pValue.get(); }
  bool IsPersistent() const { return m_nPersistent != 0; }
  LONG GetValueKind() const { return m_nValueKind; }
  LONG GetSecondFlag() const { return m_nSecondFlag; }
  // The kind of a VARIANT type: integer for VT_I2, VT_I4 and VT_I1 to VT_UI4, boolean for VT_BOOL.
  static LONG KindOf(VARTYPE type);

 private:
  CStdStr<WCHAR> m_sName;
  CStdStr<WCHAR> m_sSecondText;
  LONG m_nValueKind = kOtherValue;
  LONG m_nSecondFlag = 0;
  LONG m_nThirdFlag = 1;
  LONG m_nPersistent = 1;
  VariantPtr m_pValue;
  LONG m_nSpare = 0;
  VariantPtr m_pLowerValue;
  VariantPtr m_pUpperValue;
  std::vector<VariantPtr> m_ValueList;
};

class CDtmPrivateParameterManager {
 public:
  CDtmPrivateParameterManager() = default;
  // Asks the listeners whether they let go, then deletes the entries.
  virtual ~CDtmPrivateParameterManager();
  CDtmPrivateParameterManager(const CDtmPrivateParameterManager&) = delete;
  CDtmPrivateParameterManager& operator=(const CDtmPrivateParameterManager&) = delete;

  virtual CDtmPrivateParameterManager* GetManager() { return this; }

  // Appends an entry (a name already defined is not looked for); true.
  bool Add(const CStdStr<WCHAR>& name, const VARIANT& defaultValue, bool persistent, bool secondFlag = false);
  void DeleteAll() { m_Entries.clear(); }
  // The first entry of the name here, when it holds a value; else the parent's answer. Null when none.
  VARIANT* FindValue(const CStdStr<WCHAR>& name) const;
  CDtmPrivateParameterEntry* FindEntry(const CStdStr<WCHAR>& name) const;
  // The text of a VT_BSTR value (empty for a null BSTR); false, with the text untouched, for any other value.
  bool GetTextValue(const CStdStr<WCHAR>& name, CStdStr<WCHAR>& text) const;
  // Stores a copy in the first entry of the name, else through the parent; the listeners hear of every
  // value stored. False when no entry of the name exists here or above.
  bool SetValue(const CStdStr<WCHAR>& name, const VARIANT& value);

  // "Parameters" with one child per persistent entry with a value, its text by the value's type (see the
  // source). False when the element cannot be added or left, or when an entry's value has a type without
  // text form; the other entries are written all the same.
  bool Save(CXmlReader* writer) const;
  // Reads the child "Parameters": every child element names an entry; a persistent entry with a value takes
  // the element's text converted to its value's type. False without "Parameters" (nothing changes), for an
  // element whose name cannot be read (the walk stops), for a text that does not convert (the value becomes
  // 0, 0.0 or the empty text) and for a value of a type without text form (unchanged); the walk goes on.
  bool Load(CXmlReader* reader);

  void SetParent(CDtmPrivateParameterManager* parent) { m_pParent = parent; }
  CDtmPrivateParameterManager* GetParent() const { return m_pParent; }
  void AddListener(IDtmPrivateParameterListener* listener) { m_Listeners.push_back(listener); }
  const std::vector<std::unique_ptr<CDtmPrivateParameterEntry>>& GetEntries() const { return m_Entries; }

 private:
  void TellListeners(const CStdStr<WCHAR>& name, const VARIANT& value);

  std::vector<std::unique_ptr<CDtmPrivateParameterEntry>> m_Entries;
  CDtmPrivateParameterManager* m_pParent = nullptr;
  std::vector<IDtmPrivateParameterListener*> m_Listeners;
};
