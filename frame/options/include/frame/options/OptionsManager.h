#pragma once
// All options of the frame in a tree by group and name (both ordered by their UTF-16 code units). The tree
// is filled from the built-in default settings document (XML resource 382 of the module) when the manager
// is made, refreshed from the "Options" element of a settings document and written back into one. Keys
// compare exactly. No operation shows a message; failures answer false.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame/options/OptionModel.h"

class CXmlReader;

class COptionsManager {
 public:
  // Empty tree, then LoadDefaults (its result is not looked at).
  COptionsManager();
  virtual ~COptionsManager();
  COptionsManager(const COptionsManager&) = delete;
  COptionsManager& operator=(const COptionsManager&) = delete;

  bool FindOption(const std::u16string& group, const std::u16string& name, COptionBase*& option) const;
  // Stores the option under the key (ownership passes); an option held there before is destroyed. True.
  bool AddOption(std::unique_ptr<COptionBase> option, const std::u16string& group, const std::u16string& name);
  std::size_t GetOptionCount() const;

  // Reads the options of the default settings document (resource 382, type "XML"). Options already in the
  // tree are updated in place, so their observers hear of every value that changes.
  bool LoadDefaults();
  // `reader` stands on the element that holds "Options". Reads every "Option" entry in document order and
  // stops at the first that fails (false); what was read before keeps its new values, a new option whose
  // entry failed is discarded. A nesting deeper than the XML layer's limit, or an option nested inside
  // itself, fails the read.
  bool ReadOptions(CXmlReader& reader);
  // Appends "Options" to the current element with every option without parent, in tree order, each with
  // its nested option inside.
  bool WriteOptions(CXmlReader& reader);
  // Key and kind code of the option's parent; false for an unknown key or an option without parent.
  bool GetParentKey(const std::u16string& group, const std::u16string& name, std::u16string& parentGroup,
                    std::u16string& parentName, std::u16string& parentType) const;

  // Typed access: false for an unknown key; an option of another kind answers true without being asked
  // (an out argument stays untouched). GetString and SetString take text and enumeration options.
  bool GetBool(const std::u16string& group, const std::u16string& name, bool& value) const;
  bool SetBool(const std::u16string& group, const std::u16string& name, bool value);
  bool GetValue(const std::u16string& group, const std::u16string& name, std::int64_t& value) const;
  bool SetValue(const std::u16string& group, const std::u16string& name, std::int64_t value);
  bool GetMinimum(const std::u16string& group, const std::u16string& name, std::int64_t& value) const;
  bool SetMinimum(const std::u16string& group, const std::u16string& name, std::int64_t value);
  bool GetMaximum(const std::u16string& group, const std::u16string& name, std::int64_t& value) const;
  bool SetMaximum(const std::u16string& group, const std::u16string& name, std::int64_t value);
  bool GetString(const std::u16string& group, const std::u16string& name, std::u16string& value) const;
  bool SetString(const std::u16string& group, const std::u16string& name, const std::u16string& value);
  bool GetEnumEntries(const std::u16string& group, const std::u16string& name,
                      std::vector<std::u16string>& entries) const;
  bool SetEnumEntries(const std::u16string& group, const std::u16string& name,
                      const std::vector<std::u16string>& entries);

  // COptionBase's registration for the option of the key; false for an unknown key.
  bool AddObserver(const std::u16string& group, const std::u16string& name, CObserver* observer);
  bool RemoveObserver(const std::u16string& group, const std::u16string& name, CObserver* observer);
  bool AddClient(const std::u16string& group, const std::u16string& name, IOptionsClient* client);
  bool RemoveClient(const std::u16string& group, const std::u16string& name, IOptionsClient* client);

 private:
  bool ReadOption(CXmlReader& reader, int index, COptionBase* parent, std::size_t depth);
  bool ReadEntry(CXmlReader& reader, const std::u16string& type, COptionBase* parent, std::size_t depth);
  bool WriteOption(CXmlReader& reader, const COptionBase& option, std::size_t depth) const;
  // The option of the key when it is of one of `types`: `found` tells whether the key exists.
  COptionBase* FindOfKind(const std::u16string& group, const std::u16string& name,
                          std::initializer_list<const char16_t*> types, bool& found) const;
  // Finds the option and calls `call` on it when it is of one of `types`.
  template <typename Call>
  bool Typed(const std::u16string& group, const std::u16string& name, std::initializer_list<const char16_t*> types,
             Call call) const;

  std::map<std::u16string, std::map<std::u16string, std::unique_ptr<COptionBase>>> m_Options;
};
