#pragma once
// The frame's side that the FDT tests need around a DTM wrapper: an FDT container that hears the DTMs'
// events and records them in an event manager as scripted (at once, posted to the user-interface thread,
// after a delay on the event manager's clock, or never; with a true or a false result), and doubles of
// the view, the control host and its sites.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fdt/wrappers/EventManager.h"
#include "fdt/wrappers/HostInterfaces.h"
#include "platform/com/atl.h"

namespace fdt_test {

class CFakeContainerObject;

class CFakeContainer : public IFdtContainerHolder {
 public:
  enum class Delivery {
    kNow,      // recorded while the DTM's call is still running (before any wait)
    kPosted,   // posted to the user-interface thread: recorded when its events are next processed
    kDelayed,  // recorded once the event manager's clock has moved on by the delay
    kNever,
  };
  struct Rule {
    Delivery delivery = Delivery::kNow;
    DWORD delay = 0;
    bool result = true;
  };

  explicit CFakeContainer(CEventManager& events);
  ~CFakeContainer();
  CFakeContainer(const CFakeContainer&) = delete;
  CFakeContainer& operator=(const CFakeContainer&) = delete;

  IFdtContainer* GetFdtContainer() override;

  // How the next reports of a kind are recorded: each report takes the next rule, the last one stays.
  void SetRules(CEventManager::EventKind kind, std::vector<Rule> rules);
  // Every report heard, "<event> <key>", in order (from any thread).
  std::vector<std::u16string> Reports();
  // Reports posted or delayed and not yet recorded.
  int Pending();
  // What the frame's IDtmEvents heard (called by the COM object).
  void Report(CEventManager::EventKind kind, const std::u16string& key, bool dtmResult);
  // A scan's result as the frame's IDtmScanEvents heard it (reported as "ScanResponse <name>"), and the
  // documents heard, in order.
  void ScanResponse(const std::u16string& name, const std::u16string& document);
  std::vector<std::u16string> ScanResponses();

 private:
  // One report on its way: recorded at the first pass over the user-interface thread's events at or after
  // its due time (0: at once).
  struct Attempt {
    CEventManager* events;
    CEventManager::EventKind kind;
    std::u16string key;
    bool result;
    std::uint64_t due;
    std::shared_ptr<int> pending;
    std::shared_ptr<bool> alive;
    std::mutex* mutex;
    void operator()() const;
  };
  // Runs `work` on the user-interface thread when its events are next processed.
  static void Post(std::function<void()> work);
  void Deliver(CEventManager::EventKind kind, std::u16string key, Rule rule);

  CEventManager& events_;
  CFakeContainerObject* object_ = nullptr;
  std::mutex mutex_;
  std::map<CEventManager::EventKind, std::deque<Rule>> rules_;
  std::vector<std::u16string> reports_;
  std::vector<std::u16string> scanResponses_;
  std::shared_ptr<int> pending_;
  std::shared_ptr<bool> alive_;
};

// One window holding one control: the control is created by CLSID when the site is made.
class CFakeControlSite final : public IControlSite {
 public:
  IUnknown* GetControl() override;
  void Activate() override { ++activations; }
  int CanClose() override {
    ++canCloseAsked;
    return canClose;
  }
  void SetTitle(const CStdStr<WCHAR>& text) override { title = text; }
  int IsExemptFromLimit() override { return exempt; }
  CStdStr<WCHAR> GetText1() override { return u"one"; }
  CStdStr<WCHAR> GetText2() override { return u"two"; }
  CStdStr<WCHAR> GetText3() override { return u"three"; }

  korvel::com::CComPtr<IUnknown> control;
  int activations = 0;
  int canCloseAsked = 0;
  int canClose = 1;
  int exempt = 0;
  CStdStr<WCHAR> title;
};

class CFakeControlHost : public IControlHost {
 public:
  int HostOperation1(IControlWrapper* wrapper) override;
  int HostOperation2(IControlWrapper* wrapper) override;
  int HostOperation3(IControlWrapper* wrapper, const VARIANT& value) override;
  int HostOperation4(IControlWrapper* wrapper, const VARIANT& value) override;
  IControlSite* CreateSite(IControlWrapper* wrapper) override;
  bool DestroySite(IControlSite** site) override;

  // The scripted behaviour.
  bool makeNoSites = false;
  bool makeSitesWithoutControl = false;
  bool refuseDestroy = false;
  int hostAnswer = 1;
  // What happened: "Operation<n> <invoke id> [value]", "CreateSite <invoke id>", "DestroySite".
  std::vector<std::u16string> log;
  std::vector<std::unique_ptr<CFakeControlSite>> sites;
};

// The view a DTM wrapper asks for its control host and the active language.
class CFakeWrapperView : public IDtmWrapperView {
 public:
  void GetControlHost(IControlHost** host) override {
    if (host) *host = controlHost;
  }
  CStdStr<WCHAR> GetActiveLanguage() override { return language; }

  IControlHost* controlHost = nullptr;
  CStdStr<WCHAR> language = u"English";
};

// Registers a server module into the test program's own registry with the registration tool; true when the
// tool succeeded.
bool RegisterServer(const std::string& regsvr, const std::string& module);
// Texts of the test objects' script.
void SetAnswer(IUnknown* object, const std::u16string& name, LONG value);
void SetText(IUnknown* object, const std::u16string& name, const std::u16string& text);
// A new test device DTM whose DTM parameters name one bus category and its tag; null when it cannot be made.
CComPtr<IUnknown> NewDeviceDtm(const std::u16string& tag, const std::u16string& busCategory);
// Sets one private parameter of a DTM through IPrivateDtmParameter; false when the DTM has none.
bool SetPrivateParameter(IUnknown* dtm, const std::u16string& name, const VARIANT& value);
// A byte image as a script text, one byte a character.
void SetBytes(IUnknown* object, const std::u16string& name, const std::vector<std::uint8_t>& bytes);
void RaiseEvent(IUnknown* object, const std::u16string& name, const std::u16string& key, bool success = true);
// The object's references other than those of this call; -1 when it cannot be asked.
LONG ReferenceCount(IUnknown* object);
std::u16string Log(IUnknown* object);
void ClearLog(IUnknown* object);
std::vector<std::u16string> LogLines(IUnknown* object);

}  // namespace fdt_test
