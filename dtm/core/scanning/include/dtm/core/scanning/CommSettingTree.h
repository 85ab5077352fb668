#pragma once
// The candidates of a scan as a tree (protocol stacks, their interfaces, the interfaces' ports and the
// ports' transfer rates) with its selections, the flat list of settings it yields, and the scanning
// setting that bundles a tree with the other choices of a scan and is stored in the configuration.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "common/StdString.h"
#include "dtm/core/scanning/CommSetting.h"

class CXmlReader;

// One transfer rate of a port: its timeout and whether it is scanned.
class CTransferRateSetting {
 public:
  CTransferRateSetting(std::int32_t rate, std::uint32_t timeout) : m_lTransferRate(rate), m_ulTimeout(timeout) {}
  std::int32_t GetTransferRate() const { return m_lTransferRate; }
  std::uint32_t GetTimeout() const { return m_ulTimeout; }
  void SetTimeout(std::uint32_t timeout) { m_ulTimeout = timeout; }
  bool IsSelected() const { return m_bSelected; }
  void SetSelected(bool selected) { m_bSelected = selected; }

 private:
  std::int32_t m_lTransferRate;
  std::uint32_t m_ulTimeout;
  bool m_bSelected = true;
};

// The shape the stack, interface and port nodes (and the tree itself) share: owned children in insertion
// order, names unique among siblings, and at most one selected child.
template <class Child>
class CSettingChildren {
 public:
  CSettingChildren() = default;
  CSettingChildren(const CSettingChildren& other) { *this = other; }
  CSettingChildren& operator=(const CSettingChildren& other) {
    if (this == &other) return *this;
    m_Children.clear();
    m_pSelected = nullptr;
    for (const auto& child : other.m_Children) m_Children.push_back(std::make_unique<Child>(*child));
    if (other.m_pSelected != nullptr) m_pSelected = Find(other.m_pSelected->GetName());
    return *this;
  }

  // A new child of that name, or null when one exists.
  Child* Add(const CStdStr<WCHAR>& name) {
    if (Find(name) != nullptr) return nullptr;
    m_Children.push_back(std::make_unique<Child>(name));
    return m_Children.back().get();
  }
  Child* Find(const CStdStr<WCHAR>& name) const {
    for (const auto& child : m_Children) {
      if (child->GetName() == name) return child.get();
    }
    return nullptr;
  }
  std::size_t GetCount() const { return m_Children.size(); }
  Child* GetAt(std::size_t index) const { return index < m_Children.size() ? m_Children[index].get() : nullptr; }
  bool GetNameAt(std::size_t index, CStdStr<WCHAR>& name) const {
    if (index >= m_Children.size()) return false;
    name = m_Children[index]->GetName();
    return true;
  }
  Child* GetSelected() const { return m_pSelected; }
  // Selects the child of that name; false (selection unchanged) when there is none.
  bool Select(const CStdStr<WCHAR>& name) {
    Child* child = Find(name);
    if (child == nullptr) return false;
    m_pSelected = child;
    return true;
  }
  void SelectAll() { m_pSelected = nullptr; }
  // The selected child alone, or every child.
  std::vector<Child*> Considered() const {
    if (m_pSelected != nullptr) return {m_pSelected};
    std::vector<Child*> all;
    for (const auto& child : m_Children) all.push_back(child.get());
    return all;
  }

 private:
  std::vector<std::unique_ptr<Child>> m_Children;
  Child* m_pSelected = nullptr;
};

class CPortSetting {
 public:
  explicit CPortSetting(CStdStr<WCHAR> name) : m_sName(std::move(name)) {}
  CPortSetting(const CPortSetting& other);
  CPortSetting& operator=(const CPortSetting&) = delete;

  const CStdStr<WCHAR>& GetName() const { return m_sName; }
  // A new rate node (selected), or null when the port has that rate already.
  CTransferRateSetting* AddTransferRate(std::int32_t rate, std::uint32_t timeout);
  CTransferRateSetting* FindTransferRate(std::int32_t rate) const;
  std::size_t GetTransferRateCount() const { return m_Rates.size(); }
  CTransferRateSetting* GetTransferRateAt(std::size_t index) const {
    return index < m_Rates.size() ? m_Rates[index].get() : nullptr;
  }
  // The automatic detection rate of the port (null: the port scans its selected rates).
  CTransferRateSetting* GetAutoTransferRate() const { return m_pAutoRate; }
  bool SetAutoTransferRate(std::int32_t rate);
  void ClearAutoTransferRate() { m_pAutoRate = nullptr; }

 private:
  CStdStr<WCHAR> m_sName;
  std::vector<std::unique_ptr<CTransferRateSetting>> m_Rates;
  CTransferRateSetting* m_pAutoRate = nullptr;
};

class CInterfaceSetting {
 public:
  explicit CInterfaceSetting(CStdStr<WCHAR> name) : m_sName(std::move(name)) {}
  const CStdStr<WCHAR>& GetName() const { return m_sName; }
  CPortSetting* AddPort(const CStdStr<WCHAR>& name) { return m_Ports.Add(name); }
  CPortSetting* FindPort(const CStdStr<WCHAR>& name) const { return m_Ports.Find(name); }
  CSettingChildren<CPortSetting>& Ports() { return m_Ports; }
  const CSettingChildren<CPortSetting>& Ports() const { return m_Ports; }

 private:
  CStdStr<WCHAR> m_sName;
  CSettingChildren<CPortSetting> m_Ports;
};

class CProtocolStackSetting {
 public:
  explicit CProtocolStackSetting(CStdStr<WCHAR> name) : m_sName(std::move(name)) {}
  const CStdStr<WCHAR>& GetName() const { return m_sName; }
  CInterfaceSetting* AddInterface(const CStdStr<WCHAR>& name) { return m_Interfaces.Add(name); }
  CInterfaceSetting* FindInterface(const CStdStr<WCHAR>& name) const { return m_Interfaces.Find(name); }
  CSettingChildren<CInterfaceSetting>& Interfaces() { return m_Interfaces; }
  const CSettingChildren<CInterfaceSetting>& Interfaces() const { return m_Interfaces; }

 private:
  CStdStr<WCHAR> m_sName;
  CSettingChildren<CInterfaceSetting> m_Interfaces;
};

class CCommSettingTree {
 public:
  CCommSettingTree() = default;
  CCommSettingTree(const CCommSettingTree&) = default;
  CCommSettingTree& operator=(const CCommSettingTree&) = default;
  std::unique_ptr<CCommSettingTree> Clone() const { return std::make_unique<CCommSettingTree>(*this); }

  CProtocolStackSetting* AddProtocolStack(const CStdStr<WCHAR>& name) { return m_Stacks.Add(name); }
  CProtocolStackSetting* FindProtocolStack(const CStdStr<WCHAR>& name) const { return m_Stacks.Find(name); }
  const CSettingChildren<CProtocolStackSetting>& ProtocolStacks() const { return m_Stacks; }
  void RemoveAll() { m_Stacks = {}; }

  bool SelectProtocolStack(const CStdStr<WCHAR>& name) { return m_Stacks.Select(name); }
  void SelectAllProtocolStacks() { m_Stacks.SelectAll(); }
  bool GetSelectedProtocolStack(CStdStr<WCHAR>& name) const;
  bool SelectInterface(const CStdStr<WCHAR>& name);
  bool SelectAllInterfaces();
  bool GetSelectedInterface(CStdStr<WCHAR>& name) const;
  bool SelectPort(const CStdStr<WCHAR>& name);
  bool SelectAllPorts();
  bool GetSelectedPort(CStdStr<WCHAR>& name) const;
  bool SetAutoTransferRate(std::int32_t rate);
  bool ClearAutoTransferRate();
  bool GetAutoTransferRate(std::int32_t& rate) const;
  bool SelectTransferRate(std::int32_t rate);
  bool DeselectTransferRate(std::int32_t rate);
  bool IsTransferRateSelected(std::int32_t rate) const;

  // Each appends to `names` the values not in it yet, in tree order.
  void GetProtocolStackNames(std::vector<CStdStr<WCHAR>>& names) const;
  void GetInterfaceNames(std::vector<CStdStr<WCHAR>>& names) const;
  void GetPortNames(std::vector<CStdStr<WCHAR>>& names) const;
  void GetTransferRates(std::vector<std::int32_t>& rates) const;

  // The settings of the tree without duplicates; with an automatic rate only the settings of that rate.
  std::unique_ptr<CCommSettingList> BuildSettingList() const;

  // Every port of the considered stacks and interfaces (the selected one at a level, else all).
  template <class Visit>
  void ForEachConsideredPort(Visit visit) const {
    for (CProtocolStackSetting* stack : m_Stacks.Considered()) {
      for (CInterfaceSetting* anInterface : stack->Interfaces().Considered()) {
        for (CPortSetting* port : anInterface->Ports().Considered()) visit(*stack, *anInterface, *port);
      }
    }
  }

 private:
  CSettingChildren<CProtocolStackSetting> m_Stacks;
};

// Walks the settings a tree yields: for each considered stack, interface and port, the port's automatic
// rate alone or each of its selected rates in order.
class CCommSettingIterator {
 public:
  explicit CCommSettingIterator(const CCommSettingTree* tree) : m_pTree(tree) {}
  void First();
  void Next();
  bool IsEnd() const { return m_nPosition >= m_Settings.size(); }
  CCommSetting Current() const { return IsEnd() ? CCommSetting() : m_Settings[m_nPosition]; }

 private:
  const CCommSettingTree* m_pTree;
  std::vector<CCommSetting> m_Settings;
  std::size_t m_nPosition = 0;
};

class CNetworkScanningSetting {
 public:
  CNetworkScanningSetting();
  CNetworkScanningSetting(const CNetworkScanningSetting& other);
  CNetworkScanningSetting& operator=(const CNetworkScanningSetting& other);
  virtual ~CNetworkScanningSetting();

  CCommSettingTree* GetTree() const { return m_pTree.get(); }
  CCommSetting* GetRememberedSetting() const { return m_pSetting.get(); }
  CStdStr<WCHAR> GetProtocolStackName() const { return m_pSetting->GetProtocolStackName(); }
  CStdStr<WCHAR> GetInterfaceName() const { return m_pSetting->GetInterfaceName(); }
  CStdStr<WCHAR> GetPortName() const { return m_pSetting->GetPortName(); }
  std::uint32_t GetNumberOfDevices() const { return m_ulNumberOfDevices; }
  void SetNumberOfDevices(std::uint32_t number) { m_ulNumberOfDevices = number; }
  std::uint32_t GetMaxNumberOfDevices() const { return m_ulMaxNumberOfDevices; }
  void SetMaxNumberOfDevices(std::uint32_t number) { m_ulMaxNumberOfDevices = number; }
  std::uint32_t GetSelectedMethodTab() const { return m_ulSelectedMethodTab; }
  void SetSelectedMethodTab(std::uint32_t tab) { m_ulSelectedMethodTab = tab; }

  // The element "ScanningSetting" below the writer's current element.
  bool WriteXml(CXmlReader* writer) const;
  // Applies the stored selections to the tree: names and rates the tree does not have are ignored; a
  // missing element changes nothing.
  bool ReadXml(CXmlReader* reader);

 private:
  std::unique_ptr<CCommSettingTree> m_pTree;
  std::unique_ptr<CCommSetting> m_pSetting;
  std::uint32_t m_ulNumberOfDevices = 0;
  std::uint32_t m_ulMaxNumberOfDevices = 0;
  std::uint32_t m_ulSelectedMethodTab = 0;
};
