#pragma once
// The logic of the parameter dictionary control: it binds the control to the device DTM's
// IParameterDictionary, loads the DTM's dictionary and filter names into the view, keeps the controller
// state (object 0x2001, pushed by the DTM) for the view's header, follows the user's role and level, and
// owns the update thread that reads one visible row of the grid per period.
//
// Threads. The DTM pushes 0x2001 on its own refresh thread: the callback stores the bits (atomic) and asks
// the view to repaint its header by a posted message, nothing more. The update thread shares with the view
// only what the view's lock guards and reports by posting; it never touches a window, and it never holds
// the view's lock while it calls into the DTM. Everything else runs in the user-interface thread.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "controls/framework/DtmActiveXControlImpl.h"
#include "controls/framework/OptionsClient.h"
#include "controls/framework/ParameterViewConnections.h"
#include "dtm/vantra/online/ParameterConnectionManager.h"
#include "dtm/vantra/parameters/ParameterFilter.h"
#include "fdt/option_keys/Observer.h"

class CParameterDictionaryView;
class CParameterDictionaryControlImpl;

// The states the header band shows; kHeaderNone leaves it as it is.
enum DictionaryHeaderState : int {
  kHeaderDisconnected = 0,
  kHeaderPaused = 1,
  kHeaderOffline = 2,
  kHeaderDisabled = 3,
  kHeaderEnabled = 4,
  kHeaderError = 5,
  kHeaderNone = 7,
};

// A filter from the XML document the DTM answers (its root the "ParameterFilter" element); false when the text
// holds no filter or the filter names an object without its index.
bool ParseParameterFilterXml(const std::u16string& xml, CParameterFilter& filter);

// The header state of a control state (with the refresh flag) and the controller state bits.
int DictionaryHeaderStateOf(LONG controlState, bool refreshRequested, unsigned stateBits);

// The observer of object 0x2001 subindex 0.
class CParameterDictionaryCallback : public CViewParameterCallback {
 public:
  explicit CParameterDictionaryCallback(CParameterDictionaryControlImpl* owner) : m_pOwner(owner) {}
  // A 2-byte value while active: its bits 0x1300 become the controller state bits. Other sizes are ignored.
  bool OnValue(const BYTE* value, ULONG size, double multiplier, double offset, const std::u16string& unit) override;
  void Deactivate() { m_bActive.store(false); }

 private:
  CParameterDictionaryControlImpl* m_pOwner;
  std::atomic<bool> m_bActive{true};
};

// The reader of the view's requested row: one read per period (200 ms at the start), 10 ms steps between
// the checks, both on the thread's clock.
class CUpdateThread : public CPeriodicalThread {
 public:
  static constexpr std::uint32_t kDefaultPeriod = 200;
  static constexpr std::uint32_t kStep = 10;

  CUpdateThread();
  ~CUpdateThread() override { Stop(); }
  // The view (not owned) and its window, set before the thread starts.
  void SetView(CParameterDictionaryView* view);
  void SetConnectionManager(CParameterViewConnectionManager* manager) { m_pManager = manager; }
  // The number of reads made since the start (for the tests' waits).
  unsigned GetReadCount() const { return m_nReads.load(); }

 protected:
  DWORD Run() override;

 private:
  // One read of the requested entry: false when the read failed.
  bool ReadRequested(CParameterEntry& entry);

  CParameterDictionaryView* m_pView = nullptr;
  HWND m_hView = nullptr;
  CParameterViewConnectionManager* m_pManager = nullptr;
  std::atomic<unsigned> m_nReads{0};
};

class CParameterDictionaryControlImpl : public CDtmActiveXControlImpl, public CObserver {
 public:
  static constexpr WORD kStateIndex = 0x2001;
  static constexpr unsigned kStateMask = 0x1300;

  CParameterDictionaryControlImpl();
  ~CParameterDictionaryControlImpl() override;

  // The view the shell made (not owned); it also goes to the update thread.
  void SetDictionaryView(CParameterDictionaryView* view);
  CParameterDictionaryView* GetDictionaryView() const { return m_pView; }
  CParameterViewConnectionManager* GetConnectionManager() const { return m_pManager.get(); }
  CUpdateThread* GetUpdateThread() const { return m_pThread.get(); }

  // Keeps the control's interface and takes its IParameterDictionaryEvents.
  bool SetControlInterface(IPrivateDtmActiveXControl* control) override;
  bool Init(const std::u16string& invokeId, BSTR* functionCall, IUnknown* dtm) override;
  bool PrepareToRelease() override;
  // A new firmware (software version not 0) rebuilds the dictionary, filters and state connection.
  bool DoAdjustment(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion,
                    const std::u16string& filePath, const std::u16string& firmwareName) override;

  // The options changed: the view gets the role and level again.
  void OnOptionChanged() override;

  // What the view asks for.
  bool LoadParameterDictionary();
  bool LoadParameterFilters();
  bool GetParameterFilter(const std::u16string& name, CParameterFilter& filter);
  bool SelectParameterFilter(const std::u16string& name);
  bool DefineParameterFilter(std::u16string& name);
  bool GetSelectedParameterFilter(std::u16string& name);
  // The DTM stores or restores the controller's parameters and shows its own messages; true when the DTM
  // succeeded and said so.
  bool SaveAllParameters();
  bool RestoreFactoryParameters();
  // The DTM writes the recorded data with the dictionary image into a file: true when it succeeded (its
  // status 0); `code` is the DTM's status, 0 also when the DTM has no export.
  bool ExportRecordedData(const std::u16string& path, const std::vector<BYTE>& dictionaryImage, LONG& code);
  // The user's role and level from the frame's options (each empty when it cannot be read).
  void ReadRoleAndLevel(std::u16string& role, std::u16string& level);

  unsigned GetStateBits() const { return m_nStateBits.load(); }
  // From the callback (any thread).
  void StoreStateBits(unsigned bits);

 protected:
  bool OnStartRefresh() override;
  bool OnStopRefresh(bool stopThread) override;
  bool OnSetRefreshRate(ULONG milliseconds) override;
  bool OnGetRefreshRate(ULONG* milliseconds) override;
  bool OnOnline() override;
  void OnStateChanged() override;

 private:
  bool ConnectStateParameter();
  void ReleaseStateParameter();
  void ReadControllerStateBits();
  bool ReloadDictionary();
  // The header state of the copies below to the view, and a post to repaint it.
  void PostHeaderState();

  korvel::com::CComPtr<IParameterDictionary> m_pDictionary;
  korvel::com::CComPtr<IParameterDictionaryEvents> m_pEvents;
  CParameterDictionaryView* m_pView = nullptr;
  std::unique_ptr<CParameterViewConnectionManager> m_pManager;
  std::unique_ptr<CUpdateThread> m_pThread;
  std::atomic<unsigned> m_nStateBits{0x1000};
  // Copies of the control state for the DTM's refresh thread, and the view's window.
  std::atomic<LONG> m_nControlState{kControlDisconnected};
  std::atomic<bool> m_bRefreshRequested{false};
  std::atomic<HWND> m_hView{nullptr};
  CViewConnectedParameter* m_pStateParameter = nullptr;
  CParameterDictionaryCallback* m_pStateCallback = nullptr;
  korvel::com::CComPtr<COptionsClient> m_pOptionsClient;
  bool m_bObserverRegistered = false;
};
