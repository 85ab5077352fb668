#pragma once
// One option of the frame: a typed value (boolean, enumeration, range or text) filed under a group and a
// name, with the frame objects (CObserver) and the COM clients (IOptionsClient) that hear of its changes.
// A change notifies the local observers first, then the remote clients, each once, synchronously, in the
// user-interface thread. Neither set holds its listeners alive: a listener removes itself before it goes.
#include <cstdint>
#include <string>
#include <vector>

#include "fdt/option_keys/Observer.h"
#include "fdt/typelib/PrivateInterfaces.h"

class COptionBase {
 public:
  // `type` is the kind code ("bo", "eo", "ro", "so"), fixed for the option's life.
  explicit COptionBase(std::u16string type);
  // Empties both listener sets without notifying, and unlinks the option from its parent and child.
  virtual ~COptionBase();
  COptionBase(const COptionBase&) = delete;
  COptionBase& operator=(const COptionBase&) = delete;

  // Typed access. A kind answers only its own operations; every other one answers false and leaves its out
  // argument untouched. A setter that stores a different value notifies; an equal value changes nothing.
  // Both answer true.
  virtual bool GetValue(std::int64_t& value) const;
  virtual bool GetBool(bool& value) const;
  virtual bool GetString(std::u16string& value) const;
  virtual bool SetValue(std::int64_t value);
  virtual bool SetBool(bool value);
  virtual bool SetString(const std::u16string& value);
  virtual bool GetEnumEntries(std::vector<std::u16string>& entries) const;
  virtual bool SetEnumEntries(const std::vector<std::u16string>& entries);
  virtual bool GetMinimum(std::int64_t& value) const;
  virtual bool GetMaximum(std::int64_t& value) const;
  virtual bool SetMinimum(std::int64_t value);
  virtual bool SetMaximum(std::int64_t value);

  bool GetGroup(std::u16string& group) const;
  bool GetName(std::u16string& name) const;
  bool GetType(std::u16string& type) const;
  // The user levels the option is meant for: kept and written back, never interpreted here.
  bool GetUserLevels(std::u16string& userLevels) const;
  bool SetGroup(const std::u16string& group);
  bool SetName(const std::u16string& name);
  bool SetUserLevels(const std::u16string& userLevels);
  // The one option nested in this one, and the one this one is nested in; links only (no ownership).
  bool SetParent(COptionBase* parent);
  bool SetChild(COptionBase* child);
  bool GetParent(COptionBase*& parent) const;
  bool GetChild(COptionBase*& child) const;

  // Exact, case-sensitive comparisons.
  bool Matches(const std::u16string& group, const std::u16string& name) const;
  bool IsType(const std::u16string& type) const;

  // Registration. Null or an already registered pointer gives false; otherwise the listener is added and
  // told at once, so that it starts from the current value.
  bool AddObserver(CObserver* observer);
  bool AddClient(IOptionsClient* client);
  // Null or a pointer that is not registered gives false; the removed listener is not called.
  bool RemoveObserver(CObserver* observer);
  bool RemoveClient(IOptionsClient* client);
  // Every local observer, then every remote client, each once. A listener removed by an earlier one during
  // the round is not called any more.
  void NotifyObservers();

 private:
  COptionBase* m_pParent = nullptr;
  COptionBase* m_pChild = nullptr;
  std::u16string m_UserLevels;
  std::u16string m_Type;
  std::u16string m_Group;
  std::u16string m_Name;
  std::vector<CObserver*> m_Observers;
  std::vector<IOptionsClient*> m_Clients;
};

class COptionBoolean : public COptionBase {
 public:
  COptionBoolean();
  bool GetBool(bool& value) const override;
  bool SetBool(bool value) override;

 private:
  bool m_Value = false;
};

class COptionEnum : public COptionBase {
 public:
  COptionEnum();
  bool GetString(std::u16string& value) const override;
  // The value is not checked against the entries.
  bool SetString(const std::u16string& value) override;
  // The out list becomes a copy of the entries.
  bool GetEnumEntries(std::vector<std::u16string>& entries) const override;
  // A list of another length or with any entry differing at its position replaces the entries and
  // notifies; the same list in another order counts as different.
  bool SetEnumEntries(const std::vector<std::u16string>& entries) override;

 private:
  std::u16string m_Value;
  std::vector<std::u16string> m_Entries;
};

// Value, minimum and maximum are stored independently: nothing is checked against the range.
class COptionRange : public COptionBase {
 public:
  COptionRange();
  bool GetValue(std::int64_t& value) const override;
  bool SetValue(std::int64_t value) override;
  bool GetMinimum(std::int64_t& value) const override;
  bool GetMaximum(std::int64_t& value) const override;
  bool SetMinimum(std::int64_t value) override;
  bool SetMaximum(std::int64_t value) override;

 private:
  std::int64_t m_Value = 0;
  std::int64_t m_Minimum = 0;
  std::int64_t m_Maximum = 0;
};

class COptionString : public COptionBase {
 public:
  COptionString();
  bool GetString(std::u16string& value) const override;
  bool SetString(const std::u16string& value) override;

 private:
  std::u16string m_Value;
};
