#include "dtm/core/scanning/CommSettingTree.h"

#include <algorithm>
#include <set>

#include "common/XmlReader.h"

namespace {

constexpr char16_t kAll[] = u"All";
constexpr char16_t kAuto[] = u"Auto";

template <class Value>
void AppendNew(std::vector<Value>& values, const Value& value) {
  if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(value);
}

// Every port of the tree, whatever is selected.
template <class Visit>
void ForEachPort(const CSettingChildren<CProtocolStackSetting>& stacks, Visit visit) {
  for (std::size_t s = 0; s < stacks.GetCount(); ++s) {
    const auto& interfaces = stacks.GetAt(s)->Interfaces();
    for (std::size_t i = 0; i < interfaces.GetCount(); ++i) {
      const auto& ports = interfaces.GetAt(i)->Ports();
      for (std::size_t p = 0; p < ports.GetCount(); ++p) visit(*ports.GetAt(p));
    }
  }
}

}  // namespace

CPortSetting::CPortSetting(const CPortSetting& other) : m_sName(other.m_sName) {
  for (const auto& rate : other.m_Rates) {
    m_Rates.push_back(std::make_unique<CTransferRateSetting>(*rate));
    if (rate.get() == other.m_pAutoRate) m_pAutoRate = m_Rates.back().get();
  }
}

CTransferRateSetting* CPortSetting::AddTransferRate(std::int32_t rate, std::uint32_t timeout) {
  if (FindTransferRate(rate) != nullptr) return nullptr;
  m_Rates.push_back(std::make_unique<CTransferRateSetting>(rate, timeout));
  return m_Rates.back().get();
}

CTransferRateSetting* CPortSetting::FindTransferRate(std::int32_t rate) const {
  for (const auto& node : m_Rates) {
    if (node->GetTransferRate() == rate) return node.get();
  }
  return nullptr;
}

bool CPortSetting::SetAutoTransferRate(std::int32_t rate) {
  CTransferRateSetting* node = FindTransferRate(rate);
  if (node == nullptr) return false;
  m_pAutoRate = node;
  return true;
}

bool CCommSettingTree::GetSelectedProtocolStack(CStdStr<WCHAR>& name) const {
  if (m_Stacks.GetSelected() == nullptr) return false;
  name = m_Stacks.GetSelected()->GetName();
  return true;
}

bool CCommSettingTree::SelectInterface(const CStdStr<WCHAR>& name) {
  for (std::size_t s = 0; s < m_Stacks.GetCount(); ++s) m_Stacks.GetAt(s)->Interfaces().Select(name);
  return true;
}

bool CCommSettingTree::SelectAllInterfaces() {
  for (std::size_t s = 0; s < m_Stacks.GetCount(); ++s) m_Stacks.GetAt(s)->Interfaces().SelectAll();
  return true;
}

bool CCommSettingTree::GetSelectedInterface(CStdStr<WCHAR>& name) const {
  for (std::size_t s = 0; s < m_Stacks.GetCount(); ++s) {
    if (const CInterfaceSetting* selected = m_Stacks.GetAt(s)->Interfaces().GetSelected()) {
      name = selected->GetName();
      return true;
    }
  }
  return false;
}

bool CCommSettingTree::SelectPort(const CStdStr<WCHAR>& name) {
  for (std::size_t s = 0; s < m_Stacks.GetCount(); ++s) {
    auto& interfaces = m_Stacks.GetAt(s)->Interfaces();
    for (std::size_t i = 0; i < interfaces.GetCount(); ++i) interfaces.GetAt(i)->Ports().Select(name);
  }
  return true;
}

bool CCommSettingTree::SelectAllPorts() {
  for (std::size_t s = 0; s < m_Stacks.GetCount(); ++s) {
    auto& interfaces = m_Stacks.GetAt(s)->Interfaces();
    for (std::size_t i = 0; i < interfaces.GetCount(); ++i) interfaces.GetAt(i)->Ports().SelectAll();
  }
  return true;
}

bool CCommSettingTree::GetSelectedPort(CStdStr<WCHAR>& name) const {
  for (std::size_t s = 0; s < m_Stacks.GetCount(); ++s) {
    const auto& interfaces = m_Stacks.GetAt(s)->Interfaces();
    for (std::size_t i = 0; i < interfaces.GetCount(); ++i) {
      if (const CPortSetting* selected = interfaces.GetAt(i)->Ports().GetSelected()) {
        name = selected->GetName();
        return true;
      }
    }
  }
  return false;
}

bool CCommSettingTree::SetAutoTransferRate(std::int32_t rate) {
  ForEachPort(m_Stacks, [rate](CPortSetting& port) { port.SetAutoTransferRate(rate); });
  return true;
}

bool CCommSettingTree::ClearAutoTransferRate() {
  ForEachPort(m_Stacks, [](CPortSetting& port) { port.ClearAutoTransferRate(); });
  return true;
}

bool CCommSettingTree::GetAutoTransferRate(std::int32_t& rate) const {
  bool found = false;
  ForEachPort(m_Stacks, [&](const CPortSetting& port) {
    if (!found && port.GetAutoTransferRate() != nullptr) {
      rate = port.GetAutoTransferRate()->GetTransferRate();
      found = true;
    }
  });
  return found;
}

bool CCommSettingTree::SelectTransferRate(std::int32_t rate) {
  ForEachPort(m_Stacks, [rate](CPortSetting& port) {
    if (CTransferRateSetting* node = port.FindTransferRate(rate)) node->SetSelected(true);
  });
  return true;
}

bool CCommSettingTree::DeselectTransferRate(std::int32_t rate) {
  ForEachPort(m_Stacks, [rate](CPortSetting& port) {
    if (CTransferRateSetting* node = port.FindTransferRate(rate)) node->SetSelected(false);
  });
  return true;
}

bool CCommSettingTree::IsTransferRateSelected(std::int32_t rate) const {
  bool selected = false;
  ForEachPort(m_Stacks, [&](const CPortSetting& port) {
    const CTransferRateSetting* node = port.FindTransferRate(rate);
    if (node != nullptr && node->IsSelected()) selected = true;
  });
  return selected;
}

void CCommSettingTree::GetProtocolStackNames(std::vector<CStdStr<WCHAR>>& names) const {
  for (std::size_t s = 0; s < m_Stacks.GetCount(); ++s) AppendNew(names, m_Stacks.GetAt(s)->GetName());
}

void CCommSettingTree::GetInterfaceNames(std::vector<CStdStr<WCHAR>>& names) const {
  for (CProtocolStackSetting* stack : m_Stacks.Considered()) {
    const auto& interfaces = stack->Interfaces();
    for (std::size_t i = 0; i < interfaces.GetCount(); ++i) AppendNew(names, interfaces.GetAt(i)->GetName());
  }
}

void CCommSettingTree::GetPortNames(std::vector<CStdStr<WCHAR>>& names) const {
  ForEachConsideredPort([&](const CProtocolStackSetting&, const CInterfaceSetting& anInterface, const CPortSetting&) {
    const auto& ports = anInterface.Ports();
    for (std::size_t p = 0; p < ports.GetCount(); ++p) AppendNew(names, ports.GetAt(p)->GetName());
  });
}

void CCommSettingTree::GetTransferRates(std::vector<std::int32_t>& rates) const {
  ForEachConsideredPort([&](const CProtocolStackSetting&, const CInterfaceSetting&, const CPortSetting& port) {
    for (std::size_t r = 0; r < port.GetTransferRateCount(); ++r) {
      AppendNew(rates, port.GetTransferRateAt(r)->GetTransferRate());
    }
  });
}

std::unique_ptr<CCommSettingList> CCommSettingTree::BuildSettingList() const {
  std::int32_t autoRate = 0;
  const bool automatic = GetAutoTransferRate(autoRate);
  auto list = std::make_unique<CCommSettingList>();
  CCommSettingIterator iterator(this);
  for (iterator.First(); !iterator.IsEnd(); iterator.Next()) {
    CCommSetting setting = iterator.Current();
    if (!automatic || setting.GetTransferRate() == autoRate) list->Add(setting);
  }
  return list;
}

void CCommSettingIterator::First() {
  m_Settings.clear();
  m_nPosition = 0;
  if (m_pTree == nullptr) return;
  m_pTree->ForEachConsideredPort([this](const CProtocolStackSetting& stack, const CInterfaceSetting& anInterface,
                                        const CPortSetting& port) {
    const auto add = [&](const CTransferRateSetting& rate) {
      CCommSetting& setting = m_Settings.emplace_back();
      setting.Set(stack.GetName(), anInterface.GetName(), port.GetName(), rate.GetTransferRate(), rate.GetTimeout());
    };
    if (const CTransferRateSetting* automatic = port.GetAutoTransferRate()) {
      add(*automatic);
      return;
    }
    for (std::size_t r = 0; r < port.GetTransferRateCount(); ++r) {
      if (port.GetTransferRateAt(r)->IsSelected()) add(*port.GetTransferRateAt(r));
    }
  });
}

void CCommSettingIterator::Next() {
  if (!IsEnd()) ++m_nPosition;
}

CNetworkScanningSetting::CNetworkScanningSetting()
    : m_pTree(std::make_unique<CCommSettingTree>()), m_pSetting(std::make_unique<CCommSetting>()) {}

CNetworkScanningSetting::CNetworkScanningSetting(const CNetworkScanningSetting& other)
    : m_pTree(other.m_pTree->Clone()),
      m_pSetting(std::make_unique<CCommSetting>(*other.m_pSetting)),
      m_ulNumberOfDevices(other.m_ulNumberOfDevices),
      m_ulMaxNumberOfDevices(other.m_ulMaxNumberOfDevices),
      m_ulSelectedMethodTab(other.m_ulSelectedMethodTab) {}

CNetworkScanningSetting& CNetworkScanningSetting::operator=(const CNetworkScanningSetting& other) {
  if (this == &other) return *this;
  *m_pTree = *other.m_pTree;
  *m_pSetting = *other.m_pSetting;
  m_ulNumberOfDevices = other.m_ulNumberOfDevices;
  m_ulMaxNumberOfDevices = other.m_ulMaxNumberOfDevices;
  m_ulSelectedMethodTab = other.m_ulSelectedMethodTab;
  return *this;
}

CNetworkScanningSetting::~CNetworkScanningSetting() = default;

bool CNetworkScanningSetting::WriteXml(CXmlReader* writer) const {
  if (writer == nullptr || !writer->AddElement(u"ScanningSetting")) return false;
  bool written = true;
  const auto selectedOrAll = [](bool selected, const CStdStr<WCHAR>& name) {
    return selected ? name : CStdStr<WCHAR>(kAll);
  };
  CStdStr<WCHAR> name;
  written &= writer->AddElementWithText(u"ProtocolStack", selectedOrAll(m_pTree->GetSelectedProtocolStack(name), name));
  written &= writer->AddElementWithText(u"Interface", selectedOrAll(m_pTree->GetSelectedInterface(name), name));
  written &= writer->AddElementWithText(u"Port", selectedOrAll(m_pTree->GetSelectedPort(name), name));
  std::int32_t autoRate = 0;
  if (m_pTree->GetAutoTransferRate(autoRate)) {
    written &= writer->AddElementWithText(u"TransferRateDetection", CStdStr<WCHAR>(kAuto));
    written &= writer->AddElementWithNumber(u"TransferRate", static_cast<std::uint32_t>(autoRate));
  } else {
    written &= writer->AddElementWithText(u"TransferRateDetection", CStdStr<WCHAR>(u"Standard"));
    std::vector<std::int32_t> rates;
    m_pTree->GetTransferRates(rates);
    for (std::int32_t rate : rates) {
      if (m_pTree->IsTransferRateSelected(rate)) {
        written &= writer->AddElementWithNumber(u"TransferRate", static_cast<std::uint32_t>(rate));
      }
    }
  }
  written &= writer->AddElementWithNumber(u"NumberOfDevicesInNetwork", m_ulNumberOfDevices);
  writer->LeaveElement();
  return written;
}

bool CNetworkScanningSetting::ReadXml(CXmlReader* reader) {
  if (reader == nullptr) return false;
  if (!reader->GotoChild(u"ScanningSetting")) return true;
  const auto readText = [reader](std::u16string_view element, const char16_t* missing) {
    CStdStr<WCHAR> text;
    if (!reader->ReadElementText(element, 0, text)) text = missing;
    return text;
  };
  // Names the tree no longer has leave its selections as they are.
  const CStdStr<WCHAR> stack = readText(u"ProtocolStack", kAll);
  if (stack == kAll) {
    m_pTree->SelectAllProtocolStacks();
  } else {
    m_pTree->SelectProtocolStack(stack);
  }
  const CStdStr<WCHAR> anInterface = readText(u"Interface", kAll);
  if (anInterface == kAll) {
    m_pTree->SelectAllInterfaces();
  } else {
    m_pTree->SelectInterface(anInterface);
  }
  const CStdStr<WCHAR> port = readText(u"Port", kAll);
  if (port == kAll) {
    m_pTree->SelectAllPorts();
  } else {
    m_pTree->SelectPort(port);
  }
  if (readText(u"TransferRateDetection", u"Standard") == kAuto) {
    std::uint32_t rate = 0;
    if (!reader->ReadElementValue(u"TransferRate", 0, rate)) rate = 0;
    m_pTree->SetAutoTransferRate(static_cast<std::int32_t>(rate));
  } else {
    // The stored rates are collected in one pass over the elements (however many a file holds) and
    // selected only where the tree has them.
    std::set<std::int32_t> stored;
    if (reader->GotoChild(u"TransferRate")) {
      do {
        CStdStr<WCHAR> text;
        reader->GetCurrentText(text);
        stored.insert(static_cast<std::int32_t>(static_cast<std::uint32_t>(korvel::common::ParseXmlNumber(text))));
      } while (reader->GotoNextSibling(u"TransferRate"));
      reader->GotoParent();
    }
    std::vector<std::int32_t> rates;
    m_pTree->GetTransferRates(rates);
    for (std::int32_t rate : rates) m_pTree->DeselectTransferRate(rate);
    std::vector<std::int32_t> treeRates;
    ForEachPort(m_pTree->ProtocolStacks(), [&](const CPortSetting& aPort) {
      for (std::size_t r = 0; r < aPort.GetTransferRateCount(); ++r) {
        AppendNew(treeRates, aPort.GetTransferRateAt(r)->GetTransferRate());
      }
    });
    for (std::int32_t rate : treeRates) {
      if (stored.count(rate) != 0) m_pTree->SelectTransferRate(rate);
    }
  }
  reader->GotoParent();
  return true;
}
