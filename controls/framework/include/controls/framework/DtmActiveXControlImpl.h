#pragma once
// What the three controls' implementations share: the binding of a control to the device DTM that the frame
// hands to IDtmActiveXControl::Init, the registration of the control and of its adjustment client with the
// DTM, the connection, refresh and online states that the DTM drives through IPrivateDtmActiveXControl, the
// unbinding in PrepareToRelease, help requests passed to the DTM, and the frame's options reached through the
// DTM. The controls derive from it and override the hooks; the state machine is the same for all of them.
//
// Names of the same operations elsewhere: AttachControl and AttachAdjustmentClient are SetControlInterface and
// SetAdjustmentClient, CallPrivateCommand is InvokePrivateCommand, StartUpdateThread and StopUpdateThread are
// OnStartRefresh and OnStopRefresh, SetUpdatePeriod and GetUpdatePeriod are OnSetRefreshRate and
// OnGetRefreshRate, OnBeforeOnline and OnBeforeOffline are OnSetOnline and OnSetOffline.
//
// Every operation answers true for success; nothing shows a message. User-interface thread; nothing here
// locks.
#include <string>

#include "dtm/vantra/typelib/VantraTypeLib.h"
#include "fdt/typelib/PrivateInterfaces.h"
#include "fdt/ui/HelpProviders.h"
#include "platform/com/atl.h"
#include "platform/com/oleauto.h"

class CWnd;

// The states of a control.
enum ControlState : LONG {
  kControlDisconnected = 0,
  kControlConnected = 1,
  kControlRefreshStopped = 2,  // remembers the state it came from (the previous state)
  kControlRefreshing = 3,
  kControlOnline = 4,
};

class CDtmActiveXControlImpl : public CHelpSinkProvider {
 public:
  CDtmActiveXControlImpl();
  // Releases every interface it still holds.
  virtual ~CDtmActiveXControlImpl();
  CDtmActiveXControlImpl(const CDtmActiveXControlImpl&) = delete;
  CDtmActiveXControlImpl& operator=(const CDtmActiveXControlImpl&) = delete;

  // Help requests go to the DTM's IHelp: its answer (the HRESULT), 0 without one. The first form passes
  // the first five numbers (the DTM's help takes five).
  int ShowHelp(DWORD helpId, std::u16string text1, std::u16string text2, int value1, int value2, int value3, int value4,
               int value5, int value6) override;
  int ShowHelpTopic(DWORD helpId, std::u16string text1, std::u16string text2, int value1, int value2, int value3,
                    int value4, int value5) override;

  // The control's own interfaces, kept with a reference (the old one released).
  virtual bool SetControlInterface(IPrivateDtmActiveXControl* control);
  virtual bool SetAdjustmentClient(IPrivateAdjustmentClient* client);

  // Binds the control to `dtm`: reads the function id from the function-call document (an unreadable
  // document or id keeps the one it had), keeps the invoke id, registers the control with the DTM's
  // IPrivateDtm, takes the DTM's IPrivateCommand, IHelp and IInterfaceProvider, and, once registered,
  // registers the adjustment client with the DTM's IPrivateAdjustmentServer and runs the initial adjustment
  // (GetVersion, GetVersionFile, DoAdjustment; a failing step skips the rest). False, with nothing kept, for a
  // null DTM; otherwise whether the control was registered.
  virtual bool Init(const std::u16string& invokeId, BSTR* functionCall, IUnknown* dtm);
  // Unregisters the adjustment client and the control; true only when the DTM agreed to let the control go
  // (then the DTM is no longer held). A refused unregistration keeps it, and a later call tries again.
  virtual bool PrepareToRelease();

  // The state machine behind IPrivateDtmActiveXControl.
  virtual bool Connect();
  virtual bool Disconnect();
  virtual bool IsConnected();
  virtual bool StartRefresh();
  virtual bool SetRefreshRate(ULONG milliseconds);
  virtual bool GetRefreshRate(ULONG* milliseconds);
  virtual bool IsRefreshing();
  virtual bool StopRefresh();
  virtual bool SetOnline();
  virtual bool SetOffline();
  virtual bool IsOnline();

  // The flag to the DTM's IPrivateCommand (set before and cleared after the control lets go of its
  // connections); false without one or when it fails.
  virtual bool InvokePrivateCommand(bool flag);
  // New firmware: the four version words, the package's path and the firmware's name. Nothing here.
  virtual bool DoAdjustment(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion,
                            const std::u16string& filePath, const std::u16string& firmwareName);

  // The frame's options, through the options server the DTM's IInterfaceProvider hands out (without a
  // reference: it is never released here). Each answers false without the provider or the server, or when
  // the server refuses.
  bool RegisterOptionsClient(IOptionsClient* client, const std::u16string& group, const std::u16string& name);
  bool UnregisterOptionsClient(IOptionsClient* client, const std::u16string& group, const std::u16string& name);
  bool GetBooleanOption(const std::u16string& group, const std::u16string& name, bool& value);
  bool GetStringOption(const std::u16string& group, const std::u16string& name, std::u16string& text);
  bool SetBooleanOption(const std::u16string& group, const std::u16string& name, bool value);

  // A copy of the invoke id; false for a null destination.
  bool CopyInvokeId(std::u16string* destination) const;
  const std::u16string& GetInvokeId() const { return m_sInvokeId; }
  LONG GetFunctionId() const { return m_nFunctionId; }
  LONG GetState() const { return m_nState; }
  LONG GetPreviousState() const { return m_nPreviousState; }
  bool IsRefreshRequested() const { return m_bRefreshRequested; }
  // Whether the control is registered with its DTM (the DTM is held until it lets the control go).
  bool IsRegistered() const { return m_pPrivateDtm != nullptr; }
  IPrivateDtm* GetPrivateDtm() const { return m_pPrivateDtm; }
  IPrivateCommand* GetPrivateCommand() const { return m_pPrivateCommand; }
  IHelp* GetHelp() const { return m_pHelp; }
  IPrivateAdjustmentServer* GetAdjustmentServer() const { return m_pAdjustmentServer; }

  // The view of the control's window, which the control's shell gives it (not owned).
  void SetView(CWnd* view) { m_pView = view; }
  CWnd* GetView() const { return m_pView; }

 protected:
  // Hooks of the state machine; the base agrees to everything and knows no refresh rate.
  virtual bool OnStartRefresh() { return true; }
  // `stopThread`: stop the refresh for good (true) or only pause it (false).
  virtual bool OnStopRefresh(bool /*stopThread*/) { return true; }
  virtual bool OnSetRefreshRate(ULONG /*milliseconds*/) { return true; }
  virtual bool OnGetRefreshRate(ULONG* /*milliseconds*/) { return false; }
  virtual bool OnSetOnline() { return true; }
  virtual bool OnSetOffline() { return true; }
  // After the state became online.
  virtual bool OnOnline() { return true; }
  // After every change of state.
  virtual void OnStateChanged() {}

 private:
  // The frame's options server; null without one.
  IOptionsServer* OptionsServer() const;
  void ChangeState(LONG state);

  korvel::com::CComPtr<IHelp> m_pHelp;
  korvel::com::CComPtr<IInterfaceProvider> m_pInterfaceProvider;
  korvel::com::CComPtr<IPrivateAdjustmentClient> m_pAdjustmentClient;
  korvel::com::CComPtr<IPrivateAdjustmentServer> m_pAdjustmentServer;
  korvel::com::CComPtr<IPrivateDtmActiveXControl> m_pControlInterface;
  korvel::com::CComPtr<IPrivateCommand> m_pPrivateCommand;
  std::u16string m_sInvokeId;
  LONG m_nFunctionId = 0;
  korvel::com::CComPtr<IPrivateDtm> m_pPrivateDtm;
  LONG m_nState = kControlDisconnected;
  LONG m_nPreviousState = kControlDisconnected;
  bool m_bRefreshRequested = false;
  CWnd* m_pView = nullptr;
};
