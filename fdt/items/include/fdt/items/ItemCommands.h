#pragma once
// What the user can do with a network item: its context menu (connect, refresh, remove, rename, scan and
// the DTM's functions) and, for a DTM item, its tools, wizards and documents, built from the DTM's (or the
// channel's) functions document. The nodes call back into the item or into the function they are bound to.
#include "fdt/items/ItemInformation.h"
#include "fdt/wrappers/DtmFunctions.h"

class CNetworkItem;
class CNetworkDtmItem;
class CNetworkFdtChannelItem;
class INetworkView;

// Resource ids (fdt/resources/fdt.rc).
inline constexpr UINT IDS_SCANNING_DEVICES = 10380, IDS_REMOVE = 10381, IDS_CONNECT = 10382, IDS_DISCONNECT = 10383,
                      IDS_RENAME = 10384, IDS_START_REFRESH = 10387, IDS_STOP_REFRESH = 10388;
inline constexpr WORD IDI_SCANNING = 10273, IDI_RENAME = 10274, IDI_REMOVE = 10275, IDI_CONFIGURATION = 10276,
                      IDI_REFRESH_STOPPED = 10282, IDI_REFRESH_RUNNING = 10283, IDI_DISCONNECTED = 10284,
                      IDI_CONNECTED = 10285;

class CConnectDisconnectCommand : public CItemCommand {
  KORVEL_DECLARE_SERIAL(CConnectDisconnectCommand)

 public:
  CConnectDisconnectCommand();
  void SetItem(CNetworkDtmItem* item) { m_pItem = item; }
  void UpdateIcon() override;
  void UpdateText() override;
  // Disconnects a connected item, else connects it (errors shown); the item's answer.
  int Execute() override;

 private:
  CStdStr<WCHAR> m_sDisconnect;
  CStdStr<WCHAR> m_sConnect;
  CNetworkDtmItem* m_pItem = nullptr;
};

class CStartStopRefreshCommand : public CItemCommand {
  KORVEL_DECLARE_SERIAL(CStartStopRefreshCommand)

 public:
  CStartStopRefreshCommand();
  void SetItem(CNetworkDtmItem* item) { m_pItem = item; }
  void UpdateIcon() override;
  void UpdateText() override;
  // Starts a stopped refresh of the item (not its children), else stops it; the item's answer.
  int Execute() override;

 private:
  bool RefreshStopped() const;

  CStdStr<WCHAR> m_sStart;
  CStdStr<WCHAR> m_sStop;
  CNetworkDtmItem* m_pItem = nullptr;
};

// A separator, or one bound to a function whose status decides whether it shows.
class CCommandSeperator : public CItemCommand {
  KORVEL_DECLARE_SERIAL(CCommandSeperator)

 public:
  CCommandSeperator();
  void SetFunction(CDtmFunctionBase* function) { m_pFunction = function; }
  bool IsSeparator() const override { return true; }
  bool Show() override;
  bool Hide() override;
  bool Enable() override;
  bool Disable() override;
  bool IsVisible() const override;
  bool IsEnabled() const override;

 private:
  CDtmFunctionBase* m_pFunction = nullptr;
};

class CDeleteDtmItemCommand : public CItemCommand {
  KORVEL_DECLARE_SERIAL(CDeleteDtmItemCommand)

 public:
  CDeleteDtmItemCommand();
  void SetTarget(CNetworkItem* item, INetworkView* view);
  // The view's DeleteItem; false without a view.
  int Execute() override;

 private:
  CNetworkItem* m_pItem = nullptr;
  INetworkView* m_pView = nullptr;
};

class CRenameDtmItemCommand : public CItemCommand {
  KORVEL_DECLARE_SERIAL(CRenameDtmItemCommand)

 public:
  CRenameDtmItemCommand();
  void SetTarget(CNetworkItem* item, INetworkView* view);
  int Execute() override;

 private:
  CNetworkItem* m_pItem = nullptr;
  INetworkView* m_pView = nullptr;
};

class CScanningDevicesCommand : public CItemCommand {
  KORVEL_DECLARE_SERIAL(CScanningDevicesCommand)

 public:
  CScanningDevicesCommand();
  void SetItem(CNetworkItem* item) { m_pItem = item; }
  // The item's Scan; false without an item.
  int Execute() override;

 private:
  CNetworkItem* m_pItem = nullptr;
};

// A command that opens a function of the DTM (or of the channel): shown by the function's status.
class CNetworkDtmItemCommand : public CItemCommand {
  KORVEL_DECLARE_SERIAL(CNetworkDtmItemCommand)

 public:
  void SetFunction(CDtmFunctionBase* function);
  CDtmFunctionBase* GetFunction() const { return m_pFunction; }
  // The function's icon.
  void UpdateIcon() override;
  // The function's OpenDefault; false without a function.
  int Execute() override;
  bool Show() override { return false; }
  bool Hide() override { return false; }
  bool Enable() override { return false; }
  bool Disable() override { return false; }
  bool IsVisible() const override;
  bool IsEnabled() const override;
  // The configuration function's command: second state word 1 and icon 10276.
  void MarkConfiguration();

 protected:
  CDtmFunctionBase* m_pFunction = nullptr;
};

class CNetworkChannelItemCommand : public CNetworkDtmItemCommand {
  KORVEL_DECLARE_SERIAL(CNetworkChannelItemCommand)
};

// A tool that opens a function of the DTM; the main window waits (wait cursor, disabled) meanwhile.
class CNetworkDtmItemTool : public CItemTool {
  KORVEL_DECLARE_SERIAL(CNetworkDtmItemTool)

 public:
  void SetFunction(CDtmFunctionBase* function) { m_pFunction = function; }
  CDtmFunctionBase* GetFunction() const { return m_pFunction; }
  // The function's icon; the library's icon 1082 when it has none.
  HICON GetIcon(int width, int height) override;
  int Execute() override;
  LONG GetHelpId() const override;
  bool Show() override { return false; }
  bool Hide() override { return false; }
  bool Enable() override { return false; }
  bool Disable() override { return false; }
  bool IsVisible() const override;
  bool IsEnabled() const override;
  // The function's Open with the two values, under the wait cursor with the main window disabled.
  int ExecuteWith(LONG first, CIDtmActiveXControlEvents* second);
  // The function's ActivateInstance (no wait cursor).
  int Activate(LONG value);
  // The function's QueryLastInstance.
  int QueryInstance(LONG* value);

 private:
  CDtmFunctionBase* m_pFunction = nullptr;
};

class CNetworkDtmItemWizard : public CItemWizard {
  KORVEL_DECLARE_SERIAL(CNetworkDtmItemWizard)

 public:
  void SetFunction(CDtmFunctionBase* function) { m_pFunction = function; }
  CDtmFunctionBase* GetFunction() const { return m_pFunction; }
  // The function's icon; the library's icon 1081 when it has none.
  HICON GetIcon(int width, int height) override;
  // The function's OpenDefault (no wait cursor).
  int Execute() override;
  LONG GetHelpId() const override;
  bool Show() override { return false; }
  bool Hide() override { return false; }
  bool Enable() override { return false; }
  bool Disable() override { return false; }
  bool IsVisible() const override;
  bool IsEnabled() const override;

 private:
  CDtmFunctionBase* m_pFunction = nullptr;
};

class CNetworkDtmItemDocument : public CItemDocument {
  KORVEL_DECLARE_SERIAL(CNetworkDtmItemDocument)

 public:
  void SetFunction(CDtmFunctionBase* function) { m_pFunction = function; }
  CDtmFunctionBase* GetFunction() const { return m_pFunction; }
  // True; nothing is opened here.
  int Open() override { return 1; }

 private:
  CDtmFunctionBase* m_pFunction = nullptr;
};

// The trees of a DTM item from its functions document: tools, wizards, documents, then the commands.
bool BuildToolTree(CNetworkDtmItem* item);
bool BuildWizardTree(CNetworkDtmItem* item);
bool BuildDocumentTree(CNetworkDtmItem* item);
bool BuildCommandTree(CNetworkDtmItem* item);
// The command tree of a channel item from the channel's functions document.
bool BuildChannelCommandTree(CNetworkFdtChannelItem* item);
