/*
 * Keeps options in a two-level map, group then name, and moves them between that map and an XML
 * document. Construction reads the default settings from a module resource; reading runs from
 * ReadOptions through ReadOption to ReadEntry, which calls ReadOption again for a nested option.
 * The map owns the options, while the parent and child links between them are plain pointers that
 * Link keeps in pairs. Writing starts at the options without a parent and follows the child links
 * down. The typed getters and setters find an option by key and act on it only when its kind fits.
 */
#include "frame/options/OptionsManager.h"

#include <string_view>

#include "common/XmlReader.h"
#include "fdt/option_keys/OptionKeyTable.h"
#include "platform/resources/resources.h"

namespace {

namespace keys = OptionKeyTable;

constexpr WORD kDefaultSettingsResource = 382;

// An unknown kind gives null, which ReadOption and WriteOption use as their test for a kind they
// can handle. A new kind needs a line here and a branch in both ReadEntry and WriteOption: with
// the line alone, ReadEntry would leave its result false and the load would stop at the first such
// option.
std::unique_ptr<COptionBase> CreateOption(const std::u16string& type) {
  if (type == keys::kKindString) return std::make_unique<COptionString>();
  if (type == keys::kKindBoolean) return std::make_unique<COptionBoolean>();
  if (type == keys::kKindRange) return std::make_unique<COptionRange>();
  if (type == keys::kKindEnum) return std::make_unique<COptionEnum>();
  return nullptr;
}

// Integer texts as the settings document holds them: decimal, or hexadecimal after "0x" or "#x", read as
// a signed 32-bit number (beyond its range the nearest limit) and widened.
bool ReadNumber(CXmlReader& reader, const char16_t* name, std::int64_t& value) {
  std::int32_t number = 0;
  // On failure `value` keeps what the caller put there, so the result has to be tested.
  if (!reader.ReadElementInt32(name, 0, number)) return false;
  value = number;
  return true;
}

// Whether `option` is `candidate` or one of its ancestors.
bool IsAncestorOrSelf(const COptionBase* option, const COptionBase* candidate) {
  // Walks up the parent links. With A holding B and B holding C, looking for A from C compares C,
  // B and A and gives true; looking for C from A compares only A and gives false.
  for (std::size_t steps = 0; candidate != nullptr && steps <= XML_PARSER::kMaxElementDepth; ++steps) {
    if (candidate == option) return true;
    COptionBase* parent = nullptr;
    candidate->GetParent(parent);
    candidate = parent;
  }
  return candidate != nullptr;  // a chain longer than any document can nest counts as a loop
}

// Makes `child` the nested option of `parent` (or, without parent, a top-level option) and drops the links
// either of them had before, so every link keeps its counterpart: an option that goes unlinks itself from
// both neighbours, and none is left pointing at it.
void Link(COptionBase* parent, COptionBase* child) {
  COptionBase* oldParent = nullptr;
  child->GetParent(oldParent);
  COptionBase* link = nullptr;
  // Cleared only while the old parent still names this child, since it may have another one by
  // now. If old and new parent are the same, the link is cleared here and set again at the end, so
  // reading the same nesting twice gives the same tree.
  if (oldParent != nullptr && oldParent->GetChild(link) && link == child) oldParent->SetChild(nullptr);
  child->SetParent(parent);
  if (parent == nullptr) return;
  COptionBase* oldChild = nullptr;
  parent->GetChild(oldChild);
  // If P held X and now takes Y, X loses its parent link but stays in the map, and WriteOptions
  // then writes it as a top-level option.
  if (oldChild != nullptr && oldChild != child && oldChild->GetParent(link) && link == parent) {
    oldChild->SetParent(nullptr);
  }
  parent->SetChild(child);
}

}  // namespace

// The result is dropped. Without a readable resource the manager starts empty; if an entry fails,
// it starts with the options read before that entry.
COptionsManager::COptionsManager() { LoadDefaults(); }

COptionsManager::~COptionsManager() = default;

// The pointer handed out is borrowed: the map stays the owner, and the pointer ends when AddOption
// replaces the key or the manager goes. On false `option` is left untouched. Using find instead of
// [] keeps a failed lookup from creating an empty group.
bool COptionsManager::FindOption(const std::u16string& group, const std::u16string& name, COptionBase*& option) const {
  const auto groupIt = m_Options.find(group);
  if (groupIt == m_Options.end()) return false;
  const auto it = groupIt->second.find(name);
  if (it == groupIt->second.end()) return false;
  option = it->second.get();
  return true;
}

// Takes ownership and creates the group on first use. An option already held under this key is
// destroyed by the assignment, so ReadEntry looks the key up first and comes here only with an
// option it has created.
bool COptionsManager::AddOption(std::unique_ptr<COptionBase> option, const std::u16string& group,
                                const std::u16string& name) {
  m_Options[group][name] = std::move(option);
  return true;
}

// Nested options count too, because each has its own key in the map.
std::size_t COptionsManager::GetOptionCount() const {
  std::size_t count = 0;
  for (const auto& [group, names] : m_Options) count += names.size();
  return count;
}

// Merges into what the map already holds: an option whose key recurs is updated, and one the
// document does not name stays as it is.
bool COptionsManager::LoadDefaults() {
  const korvel::resources::FileResource* resource = korvel::resources::FindFile(
      korvel::resources::ResId::Named(u"XML"), kDefaultSettingsResource, korvel::resources::ThisModule());
  if (resource == nullptr || resource->data.empty()) return false;
  std::string_view bytes(reinterpret_cast<const char*>(resource->data.data()), resource->data.size());
  // These three bytes are the UTF-8 byte order mark. If the resource holds nothing else, the view
  // is now empty, and removing a suffix from an empty view is undefined, hence the second test for
  // emptiness below.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  // The resource ends with one line break, which is not part of the document.
  if (!bytes.empty()) bytes.remove_suffix(1);

  CXmlReader reader;
  if (!reader.GetDocument()->ParseText(CStdStr<char>(std::string(bytes)))) return false;
  reader.GotoRootElement();
  if (!reader.GotoChild(u"Container")) return false;
  const bool result = ReadOptions(reader);
  reader.GotoParent();
  return result;
}

// Stops at the first option that fails, but the options read before it keep their new values. Both
// exits after the GotoChild step back up, so the caller finds the reader where it left it.
bool COptionsManager::ReadOptions(CXmlReader& reader) {
  if (!reader.GotoChild(u"Options")) return false;
  for (int index = 0; reader.HasChild(u"Option", index); ++index) {
    if (!ReadOption(reader, index, nullptr, 1)) {
      reader.GotoParent();
      return false;
    }
  }
  reader.GotoParent();
  return true;
}

bool COptionsManager::ReadOption(CXmlReader& reader, int index, COptionBase* parent, std::size_t depth) {
  // Each nested option is one call level deeper: no deeper than the XML layer nests elements.
  if (depth > XML_PARSER::kMaxElementDepth) return false;
  // Once this has moved down, every path has to reach the GotoParent below; otherwise the loop in
  // ReadOptions would look for its next index on the wrong level.
  if (!reader.GotoChild(u"Option", index)) return false;
  CStdStr<WCHAR> type;
  bool result = reader.ReadAttribute(u"type", type);
  // The object created here is thrown away at once, as only the kind is being tested. An option of
  // unknown kind is passed over together with anything nested in it.
  if (result && CreateOption(type) != nullptr) result = ReadEntry(reader, type, parent, depth);
  // An unknown kind code reads nothing and counts as read.
  reader.GotoParent();
  return result;
}

// Works on an option found in the map or on a new one. A found option is changed in place, so
// pointers to it stay valid, but values already set are not taken back on failure. A new one
// belongs to `created` and enters the map only after its nested option has been read, so a failure
// drops it.
bool COptionsManager::ReadEntry(CXmlReader& reader, const std::u16string& type, COptionBase* parent,
                                std::size_t depth) {
  CStdStr<WCHAR> userLevels, group, name;
  const bool keyRead = reader.ReadAttribute(u"userLevels", userLevels) && reader.ReadElementText(u"Group", 0, group) &&
                       reader.ReadElementText(u"Name", 0, name);
  COptionBase* option = nullptr;
  std::unique_ptr<COptionBase> created;
  if (!keyRead) return false;
  if (!FindOption(group, name, option)) {
    created = CreateOption(type);
    option = created.get();
  }
  // An option nested inside itself would make the tree a loop.
  if (parent != nullptr && IsAncestorOrSelf(option, parent)) return false;

  // The option changes from here on, so the loop check has to come first: a rejected nesting
  // leaves the option and its links as they were.
  option->SetUserLevels(userLevels);
  option->SetGroup(group);
  option->SetName(name);

  bool result = false;
  // The kind in the document decides which elements are read; an option found in the map keeps the
  // class it was created with.
  if (type == keys::kKindString) {
    CStdStr<WCHAR> value;
    result = reader.ReadElementText(u"Value", 0, value) && option->SetString(value);
  } else if (type == keys::kKindBoolean) {
    bool value = false;
    result = reader.ReadBool(u"Value", 0, value) && option->SetBool(value);
  } else if (type == keys::kKindRange) {
    std::int64_t value = 0, minimum = 0, maximum = 0;
    // The first failure ends the chain. The value goes in before the limits, so SetValue still
    // meets the limits the option had before this entry.
    result = ReadNumber(reader, u"Value", value) && option->SetValue(value) &&
             ReadNumber(reader, u"ValueMin", minimum) && option->SetMinimum(minimum) &&
             ReadNumber(reader, u"ValueMax", maximum) && option->SetMaximum(maximum);
  } else if (type == keys::kKindEnum) {
    CStdStr<WCHAR> value;
    result = reader.ReadElementText(u"Value", 0, value) && option->SetString(value);
    if (result) {
      std::vector<std::u16string> entries;
      CStdStr<WCHAR> entry;
      // With three entries, indexes 0 to 2 are added and index 3 ends the loop. With none, an
      // empty list is set.
      for (int i = 0; reader.ReadElementText(u"EnumEntry", i, entry); ++i) entries.push_back(entry);
      result = option->SetEnumEntries(entries);
    }
  }
  if (!result) return false;

  // Linking has to precede the nested read, whose loop check walks these links. Say the map holds
  // B inside A and the document now nests A inside B: B loses its parent here, so the walk up from
  // B no longer meets A and the new nesting is accepted.
  Link(parent, option);
  // An option has a single child link, so only the first nested element is read.
  if (reader.HasChild(u"Option", 0) && !ReadOption(reader, 0, option, depth + 1)) return false;
  // Moving the owner does not move the object, so the parent pointer the nested option received
  // stays right.
  if (created) AddOption(std::move(created), group, name);
  return true;
}

bool COptionsManager::WriteOptions(CXmlReader& reader) {
  if (!reader.AddElement(u"Options")) return false;
  for (const auto& [group, names] : m_Options) {
    for (const auto& [name, option] : names) {
      COptionBase* parent = nullptr;
      option->GetParent(parent);
      // Options with a parent are left to WriteOption, which puts them inside that parent; writing
      // them here as well would store them twice.
      if (parent == nullptr && !WriteOption(reader, *option, 1)) return false;
    }
  }
  reader.LeaveElement();
  return true;
}

bool COptionsManager::WriteOption(CXmlReader& reader, const COptionBase& option, std::size_t depth) const {
  if (!reader.AddElement(u"Option")) return false;
  std::u16string type, userLevels, group, name;
  option.GetType(type);
  option.GetUserLevels(userLevels);
  option.GetGroup(group);
  option.GetName(name);

  bool result = true;
  if (CreateOption(type) != nullptr) {
    result = reader.SetAttribute(u"type", type) && reader.SetAttribute(u"userLevels", userLevels) &&
             reader.AddElementWithText(u"Group", group) && reader.AddElementWithText(u"Name", name);
    if (result && (type == keys::kKindString || type == keys::kKindEnum)) {
      std::u16string value;
      option.GetString(value);
      result = reader.AddElementWithText(u"Value", value);
      std::vector<std::u16string> entries;
      // String options pass through here too; entries are written only when GetEnumEntries returns
      // true.
      if (result && option.GetEnumEntries(entries)) {
        for (const std::u16string& entry : entries) result = result && reader.AddElementWithText(u"EnumEntry", entry);
      }
    } else if (result && type == keys::kKindBoolean) {
      bool value = false;
      option.GetBool(value);
      result = reader.WriteBool(u"Value", value);
    } else if (result && type == keys::kKindRange) {
      std::int64_t value = 0, minimum = 0, maximum = 0;
      option.GetValue(value);
      option.GetMinimum(minimum);
      option.GetMaximum(maximum);
      result = reader.WriteNumber64(u"Value", value) && reader.WriteNumber64(u"ValueMin", minimum) &&
               reader.WriteNumber64(u"ValueMax", maximum);
    }
    // The nested option goes inside, when the tree holds it and it names this option as its parent.
    COptionBase* child = nullptr;
    option.GetChild(child);
    COptionBase* held = nullptr;
    // ReadOption accepts options down to depth kMaxElementDepth, so a child is written only while
    // its own depth stays within that limit.
    if (result && child != nullptr && depth < XML_PARSER::kMaxElementDepth) {
      std::u16string childGroup, childName;
      child->GetGroup(childGroup);
      child->GetName(childName);
      COptionBase* childParent = nullptr;
      // The comma drops the result of GetParent and compares the pointer, which starts as null.
      // What gets written is the option the map holds under the child's key, not the linked
      // pointer itself.
      if (FindOption(childGroup, childName, held) && (held->GetParent(childParent), childParent == &option)) {
        result = WriteOption(reader, *held, depth + 1);
      }
    }
  }
  reader.LeaveElement();
  return result;
}

// Returns false for an unknown key and for a top-level option alike; the three outputs then keep
// their old contents.
bool COptionsManager::GetParentKey(const std::u16string& group, const std::u16string& name, std::u16string& parentGroup,
                                   std::u16string& parentName, std::u16string& parentType) const {
  COptionBase* option = nullptr;
  COptionBase* parent = nullptr;
  if (!FindOption(group, name, option) || !option->GetParent(parent) || parent == nullptr) return false;
  parent->GetGroup(parentGroup);
  parent->GetName(parentName);
  parent->GetType(parentType);
  return true;
}

// A null result has two meanings, told apart by `found`: false means no such key, true means an
// option of another kind.
COptionBase* COptionsManager::FindOfKind(const std::u16string& group, const std::u16string& name,
                                         std::initializer_list<const char16_t*> types, bool& found) const {
  COptionBase* option = nullptr;
  found = FindOption(group, name, option);
  if (!found) return nullptr;
  for (const char16_t* type : types) {
    if (option->IsType(type)) return option;
  }
  return nullptr;
}

template <typename Call>
bool COptionsManager::Typed(const std::u16string& group, const std::u16string& name,
                            std::initializer_list<const char16_t*> types, Call call) const {
  // An unknown key gives false, a fitting option gives the result of `call`, and an option of
  // another kind gives true without running `call`. GetBool on a range option thus returns true
  // and leaves `value` as it was, so a caller should set it beforehand.
  bool found = false;
  COptionBase* option = FindOfKind(group, name, types, found);
  if (!found) return false;
  return option == nullptr || call(*option);
}

bool COptionsManager::GetBool(const std::u16string& group, const std::u16string& name, bool& value) const {
  return Typed(group, name, {keys::kKindBoolean}, [&](COptionBase& option) { return option.GetBool(value); });
}
bool COptionsManager::SetBool(const std::u16string& group, const std::u16string& name, bool value) {
  return Typed(group, name, {keys::kKindBoolean}, [&](COptionBase& option) { return option.SetBool(value); });
}
bool COptionsManager::GetValue(const std::u16string& group, const std::u16string& name, std::int64_t& value) const {
  return Typed(group, name, {keys::kKindRange}, [&](COptionBase& option) { return option.GetValue(value); });
}
bool COptionsManager::SetValue(const std::u16string& group, const std::u16string& name, std::int64_t value) {
  return Typed(group, name, {keys::kKindRange}, [&](COptionBase& option) { return option.SetValue(value); });
}
bool COptionsManager::GetMinimum(const std::u16string& group, const std::u16string& name, std::int64_t& value) const {
  return Typed(group, name, {keys::kKindRange}, [&](COptionBase& option) { return option.GetMinimum(value); });
}
bool COptionsManager::SetMinimum(const std::u16string& group, const std::u16string& name, std::int64_t value) {
  return Typed(group, name, {keys::kKindRange}, [&](COptionBase& option) { return option.SetMinimum(value); });
}
bool COptionsManager::GetMaximum(const std::u16string& group, const std::u16string& name, std::int64_t& value) const {
  return Typed(group, name, {keys::kKindRange}, [&](COptionBase& option) { return option.GetMaximum(value); });
}
bool COptionsManager::SetMaximum(const std::u16string& group, const std::u16string& name, std::int64_t value) {
  return Typed(group, name, {keys::kKindRange}, [&](COptionBase& option) { return option.SetMaximum(value); });
}
bool COptionsManager::GetString(const std::u16string& group, const std::u16string& name, std::u16string& value) const {
  // The value of an enum option is text as well, so both kinds are accepted here and in SetString.
  return Typed(group, name, {keys::kKindString, keys::kKindEnum},
               [&](COptionBase& option) { return option.GetString(value); });
}
bool COptionsManager::SetString(const std::u16string& group, const std::u16string& name, const std::u16string& value) {
  return Typed(group, name, {keys::kKindString, keys::kKindEnum},
               [&](COptionBase& option) { return option.SetString(value); });
}
bool COptionsManager::GetEnumEntries(const std::u16string& group, const std::u16string& name,
                                     std::vector<std::u16string>& entries) const {
  return Typed(group, name, {keys::kKindEnum}, [&](COptionBase& option) { return option.GetEnumEntries(entries); });
}
bool COptionsManager::SetEnumEntries(const std::u16string& group, const std::u16string& name,
                                     const std::vector<std::u16string>& entries) {
  return Typed(group, name, {keys::kKindEnum}, [&](COptionBase& option) { return option.SetEnumEntries(entries); });
}

// Registration works for any kind but needs an existing key. ReadEntry updates a found option in
// place, so after another read it is still the object the observer registered with.
bool COptionsManager::AddObserver(const std::u16string& group, const std::u16string& name, CObserver* observer) {
  COptionBase* option = nullptr;
  return FindOption(group, name, option) && option->AddObserver(observer);
}

bool COptionsManager::RemoveObserver(const std::u16string& group, const std::u16string& name, CObserver* observer) {
  COptionBase* option = nullptr;
  return FindOption(group, name, option) && option->RemoveObserver(observer);
}

bool COptionsManager::AddClient(const std::u16string& group, const std::u16string& name, IOptionsClient* client) {
  COptionBase* option = nullptr;
  return FindOption(group, name, option) && option->AddClient(client);
}

bool COptionsManager::RemoveClient(const std::u16string& group, const std::u16string& name, IOptionsClient* client) {
  COptionBase* option = nullptr;
  return FindOption(group, name, option) && option->RemoveClient(client);
}
