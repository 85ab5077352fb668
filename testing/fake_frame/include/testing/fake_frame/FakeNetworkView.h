#pragma once
// The frame's network view around the items in tests: it hands out the control host, the active language,
// an observer that records every notification, an options reader with scripted numbers, and it allows the
// DTM classes the test names (none unless told).
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fdt/items/NetworkItem.h"

namespace fdt_test {

class CFakeObserver : public INetworkObserver {
 public:
  void OnItemRemoved(CNetworkItem* parent, CNetworkItem* item) override;
  void OnItemAdded(CNetworkItem* parent, CNetworkItem* item) override;
  void OnStateChanged(CNetworkItem* item, LONG state) override;
  void OnItemChanged(CNetworkItem* item) override;
  void OnTextChanged() override;
  LONG GetRefreshRate() override { return refreshRate; }

  // "Removed <item text>", "Added <item text>", "State <item text> <state>", "Changed <item text>", "Text".
  std::vector<std::u16string> log;
  LONG refreshRate = 0;
};

class CFakeOptions : public IOptionsReader {
 public:
  bool ReadNumberOption(const CStdStr<WCHAR>& group, const CStdStr<WCHAR>& name, LONG* value) override;
  std::map<std::u16string, LONG> numbers;  // "<group>/<name>"
};

class CFakeNetworkView : public INetworkView {
 public:
  void GetControlHost(IControlHost** host) override {
    if (host) *host = controlHost;
  }
  CStdStr<WCHAR> GetActiveLanguage() override { return u"English"; }
  void GetObserver(INetworkObserver** observer) override {
    if (observer) *observer = &this->observer;
  }
  bool GetOptions(IOptionsReader** options) override {
    if (!options || !withOptions) return false;
    *options = &this->options;
    return true;
  }
  bool DeleteItem(CNetworkItem* item) override;
  bool RenameItem(CNetworkItem* item) override;
  bool IsDtmClassAllowed(const CLSID& clsid) override { return allowed.count(clsid) != 0; }

  CFakeObserver observer;
  CFakeOptions options;
  bool withOptions = true;
  IControlHost* controlHost = nullptr;
  std::set<CLSID> allowed;
  std::vector<CNetworkItem*> deleted, renamed;
};

}  // namespace fdt_test
