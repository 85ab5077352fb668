/*
 * Holds single options in memory and tells listeners when a value changes. COptionBase carries the
 * identity, the links to a parent and a child, and the two listener lists; the derived classes add
 * a value of one kind and override only the accessors that fit it. Their setters go through
 * StoreAndNotify, which calls NotifyObservers only for a real change. Listeners and linked options
 * are held as plain pointers and are not owned, so a listener has to be removed before it is
 * destroyed.
 */
#include "frame/options/OptionModel.h"

#include <algorithm>

#include "fdt/option_keys/OptionKeyTable.h"

namespace {

// Compares addresses, so the same listener counts once however its content looks.
template <typename T>
bool Contains(const std::vector<T*>& set, T* item) {
  return std::find(set.begin(), set.end(), item) != set.end();
}

// False for null and for an item that is not in the list; the others keep their order.
template <typename T>
bool Remove(std::vector<T*>& set, T* item) {
  const auto it = std::find(set.begin(), set.end(), item);
  if (item == nullptr || it == set.end()) return false;
  set.erase(it);
  return true;
}

// Stores `value` into `field` and notifies when it differs.
template <typename T>
bool StoreAndNotify(COptionBase& option, T& field, const T& value) {
  // An equal value is a success without a notification. This also ends the chain when a listener
  // writes back the value it was just told about.
  if (field == value) return true;
  field = value;
  // The field is stored first, so listeners that read the option during the call see the new
  // value.
  option.NotifyObservers();
  return true;
}

}  // namespace

COptionBase::COptionBase(std::u16string type) : m_Type(std::move(type)) {}

COptionBase::~COptionBase() {
  // Neither neighbour may keep a link to an option that is gone.
  if (m_pParent != nullptr && m_pParent->m_pChild == this) m_pParent->m_pChild = nullptr;
  // The back link is tested first: a neighbour that has meanwhile been linked to another option
  // keeps that link.
  if (m_pChild != nullptr && m_pChild->m_pParent == this) m_pChild->m_pParent = nullptr;
}

// The defaults for the typed accessors answer false and leave the output untouched, which tells a
// caller that this kind of option has no such value. Each derived class overrides the ones it
// supports.
bool COptionBase::GetValue(std::int64_t&) const { return false; }
bool COptionBase::GetBool(bool&) const { return false; }
bool COptionBase::GetString(std::u16string&) const { return false; }
bool COptionBase::SetValue(std::int64_t) { return false; }
bool COptionBase::SetBool(bool) { return false; }
bool COptionBase::SetString(const std::u16string&) { return false; }
bool COptionBase::GetEnumEntries(std::vector<std::u16string>&) const { return false; }
bool COptionBase::SetEnumEntries(const std::vector<std::u16string>&) { return false; }
bool COptionBase::GetMinimum(std::int64_t&) const { return false; }
bool COptionBase::GetMaximum(std::int64_t&) const { return false; }
bool COptionBase::SetMinimum(std::int64_t) { return false; }
bool COptionBase::SetMaximum(std::int64_t) { return false; }

bool COptionBase::GetGroup(std::u16string& group) const {
  group = m_Group;
  return true;
}
bool COptionBase::GetName(std::u16string& name) const {
  name = m_Name;
  return true;
}
bool COptionBase::GetType(std::u16string& type) const {
  type = m_Type;
  return true;
}
bool COptionBase::GetUserLevels(std::u16string& userLevels) const {
  userLevels = m_UserLevels;
  return true;
}
// Group, name and user levels are stored without telling the listeners, unlike the values of the
// derived classes.
bool COptionBase::SetGroup(const std::u16string& group) {
  m_Group = group;
  return true;
}
bool COptionBase::SetName(const std::u16string& name) {
  m_Name = name;
  return true;
}
bool COptionBase::SetUserLevels(const std::u16string& userLevels) {
  m_UserLevels = userLevels;
  return true;
}
// Sets one side of the link only. To join two options, the parent needs SetChild and the child
// needs SetParent.
bool COptionBase::SetParent(COptionBase* parent) {
  m_pParent = parent;
  return true;
}
bool COptionBase::SetChild(COptionBase* child) {
  m_pChild = child;
  return true;
}
bool COptionBase::GetParent(COptionBase*& parent) const {
  parent = m_pParent;
  return true;
}
bool COptionBase::GetChild(COptionBase*& child) const {
  child = m_pChild;
  return true;
}

// Both parts must be equal, upper and lower case included.
bool COptionBase::Matches(const std::u16string& group, const std::u16string& name) const {
  return group == m_Group && name == m_Name;
}

bool COptionBase::IsType(const std::u16string& type) const { return type == m_Type; }

// The new listener is called at once, so it starts from the present value without a separate read.
// Null or a second registration gives false and no call.
bool COptionBase::AddObserver(CObserver* observer) {
  if (observer == nullptr || Contains(m_Observers, observer)) return false;
  m_Observers.push_back(observer);
  observer->OnOptionChanged();
  return true;
}

// Clients follow the same rules as observers but are kept in a list of their own.
bool COptionBase::AddClient(IOptionsClient* client) {
  if (client == nullptr || Contains(m_Clients, client)) return false;
  m_Clients.push_back(client);
  client->OnOptionChanged();
  return true;
}

bool COptionBase::RemoveObserver(CObserver* observer) { return Remove(m_Observers, observer); }

bool COptionBase::RemoveClient(IOptionsClient* client) { return Remove(m_Clients, client); }

// Observers are told before clients. A listener that joins during the round is not in the copy,
// but AddObserver or AddClient has already called it. One that is removed by an earlier listener
// is found missing in the live list and is not called, so it may be destroyed right after its
// removal.
void COptionBase::NotifyObservers() {
  // Listeners may register or unregister while they are told: the round runs over a copy and skips
  // whoever left in the meantime.
  const std::vector<CObserver*> observers = m_Observers;
  for (CObserver* observer : observers) {
    if (Contains(m_Observers, observer)) observer->OnOptionChanged();
  }
  // Copied only after the observers have been told, so clients they added or removed are taken
  // into account.
  const std::vector<IOptionsClient*> clients = m_Clients;
  for (IOptionsClient* client : clients) {
    if (Contains(m_Clients, client)) client->OnOptionChanged();
  }
}

COptionBoolean::COptionBoolean() : COptionBase(OptionKeyTable::kKindBoolean) {}

bool COptionBoolean::GetBool(bool& value) const {
  value = m_Value;
  return true;
}

bool COptionBoolean::SetBool(bool value) { return StoreAndNotify(*this, m_Value, value); }

COptionEnum::COptionEnum() : COptionBase(OptionKeyTable::kKindEnum) {}

bool COptionEnum::GetString(std::u16string& value) const {
  value = m_Value;
  return true;
}

// The text is stored as given, without a look at the list of entries.
bool COptionEnum::SetString(const std::u16string& value) { return StoreAndNotify(*this, m_Value, value); }

bool COptionEnum::GetEnumEntries(std::vector<std::u16string>& entries) const {
  entries = m_Entries;
  return true;
}

// A changed list of entries notifies just as a changed value does; the current value is left as it
// is.
bool COptionEnum::SetEnumEntries(const std::vector<std::u16string>& entries) {
  return StoreAndNotify(*this, m_Entries, entries);
}

COptionRange::COptionRange() : COptionBase(OptionKeyTable::kKindRange) {}

bool COptionRange::GetValue(std::int64_t& value) const {
  value = m_Value;
  return true;
}
bool COptionRange::GetMinimum(std::int64_t& value) const {
  value = m_Minimum;
  return true;
}
bool COptionRange::GetMaximum(std::int64_t& value) const {
  value = m_Maximum;
  return true;
}
// Value, minimum and maximum are independent fields, and each change notifies by itself. Nothing
// is compared with the limits here, so setting a new range and value can call the listeners up to
// three times.
bool COptionRange::SetValue(std::int64_t value) { return StoreAndNotify(*this, m_Value, value); }
bool COptionRange::SetMinimum(std::int64_t value) { return StoreAndNotify(*this, m_Minimum, value); }
bool COptionRange::SetMaximum(std::int64_t value) { return StoreAndNotify(*this, m_Maximum, value); }

COptionString::COptionString() : COptionBase(OptionKeyTable::kKindString) {}

bool COptionString::GetString(std::u16string& value) const {
  value = m_Value;
  return true;
}

bool COptionString::SetString(const std::u16string& value) { return StoreAndNotify(*this, m_Value, value); }
