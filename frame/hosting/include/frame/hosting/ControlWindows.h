#pragma once
// DTM controls in MDI children of the main window. The FDT library's control wrapper asks the frame's
// control host (CDocManagerEx) for a site; the host opens one document per control through its template:
// the document (the site the wrapper talks to), an MDI child frame and, inside it, the view that creates the
// control by class and keeps it sized. Closing goes the other way: the wrapper closes the control, then asks
// the host to destroy the site, which closes the document with its frame and view.
//
// User-interface thread only.
#include <memory>
#include <vector>

#include "common/XmlReader.h"
#include "fdt/wrappers/HostInterfaces.h"
#include "platform/ui/frame.h"

class CControlContainerDoc;
class CControlContainerDocTemplate;

// What the control windows ask of the framework.
class IControlWindowFramework {
 public:
  // The main window whose MDI area holds the control windows; null while there is none.
  virtual CMDIFrameWnd* GetMdiFrame() = 0;
  // Whether the MDI children are shown as tabs: stored window positions are then not applied.
  virtual bool AreTabsEnabled() = 0;
  // The active language, as the DTMs receive it ("ActiveLanguage").
  virtual CStdStr<WCHAR> GetActiveLanguage() = 0;
  // The text of an option (group, name); empty when it has none.
  virtual CStdStr<WCHAR> GetOptionText(const CStdStr<WCHAR>& group, const CStdStr<WCHAR>& name) = 0;
  // The menu bar is rebuilt, and the developer items of menus and toolbars shown or hidden.
  virtual void RefreshMenuBar() = 0;
  virtual void ShowDeveloperItems(bool developer) = 0;

 protected:
  ~IControlWindowFramework() = default;
};

// Told whenever control windows open, close or change their order.
class IControlWindowsListener {
 public:
  virtual void OnControlWindowsChanged() = 0;

 protected:
  ~IControlWindowsListener() = default;
};

// Icons and texts of the control windows (the frame's resources).
inline constexpr UINT IDS_COULD_NOT_PLACE_CONTROL = 168;
inline constexpr WORD IDI_CONTROL_WINDOW = 332;
// The id of the control inside its view.
inline constexpr UINT kControlId = 5000;

// The icon of a control window of a function without a toolbox icon: 101 (parameter dictionary) 352, 102
// (controller monitor) 350, 104 (data recorder) 351, any other 332.
WORD ControlWindowIconId(LONG functionId);
// The window's small icon: the control class's toolbox icon, else the one of its function id.
HICON ControlWindowIcon(IControlWrapper* wrapper);
// The view's window text, from which the control takes its language: the three parts joined by ",".
CStdStr<WCHAR> JoinLanguageParts(const CStdStr<WCHAR>& language, const CStdStr<WCHAR>& folderFormat,
                                 const CStdStr<WCHAR>& extension);

// The window inside an MDI child that creates the control and keeps it at its own size.
class CControlContainerView : public CWnd {
 public:
  // Creates the view inside `frame`, sets its text to the language parts and creates the control of the
  // wrapper's class; false, after the message "Could not place control", when the control cannot be made.
  bool CreateView(CWnd* frame, IControlWrapper* wrapper, const CStdStr<WCHAR>& languageText);
  // The control's IUnknown (no reference added); null without a control.
  IUnknown* GetControl() const { return m_control.GetControlUnknown(); }
  CWnd& GetControlWindow() { return m_control; }

  void OnSize(UINT type, int cx, int cy);
  void OnDestroy();

 private:
  CWnd m_control;
  DECLARE_MESSAGE_MAP()
};

// The MDI child around one view; its close (the tab's close button) is the user's close of the control.
class CControlContainerFrame : public CWnd {
 public:
  explicit CControlContainerFrame(CControlContainerDoc* document) : m_pDocument(document) {}
  CControlContainerView& GetView() { return m_view; }

  void OnSize(UINT type, int cx, int cy);
  void OnClose();

 private:
  CControlContainerDoc* m_pDocument;
  CControlContainerView m_view;
  DECLARE_MESSAGE_MAP()
};

// One open control: the site the wrapper talks to. It refers to its wrapper (not owned) and owns its frame.
class CControlContainerDoc final : public IControlSite {
 public:
  CControlContainerDoc(IControlWrapper* wrapper, IControlWindowFramework* framework);
  ~CControlContainerDoc();
  CControlContainerDoc(const CControlContainerDoc&) = delete;
  CControlContainerDoc& operator=(const CControlContainerDoc&) = delete;

  // Creates the MDI child and its view with the control; false when either cannot be made.
  bool Create(CMDIFrameWnd* mdiFrame);
  IControlWrapper* GetWrapper() const { return m_pWrapper; }
  CControlContainerFrame* GetFrame() const { return m_pFrame.get(); }
  // The frame's small icon, and the title: the wrapper's name.
  void SetSmallIcon(HICON icon);
  HICON GetSmallIcon() const { return m_hIcon; }
  bool UpdateTitle();
  CStdStr<WCHAR> GetTitle() const { return m_sTitle; }
  // The user closes the window: the function is asked to close the control (which ends in the host's
  // destruction of this site); the window stays when the control does not close.
  void OnCloseDocument();
  // Destroys the frame with its view and control.
  void DestroyWindows();

  // IControlSite
  IUnknown* GetControl() override;
  void Activate() override;
  int CanClose() override { return 1; }
  void SetTitle(const CStdStr<WCHAR>& title) override;
  int IsExemptFromLimit() override { return 0; }
  CStdStr<WCHAR> GetText1() override { return m_sParts[0]; }
  CStdStr<WCHAR> GetText2() override { return m_sParts[1]; }
  CStdStr<WCHAR> GetText3() override { return m_sParts[2]; }

 private:
  IControlWrapper* m_pWrapper;
  IControlWindowFramework* m_pFramework;
  CMDIFrameWnd* m_pMdiFrame = nullptr;
  std::unique_ptr<CControlContainerFrame> m_pFrame;
  CStdStr<WCHAR> m_sParts[3];
  CStdStr<WCHAR> m_sTitle;
  HICON m_hIcon = nullptr;
};

// The documents of the open controls, in the order of their windows.
class CControlContainerDocTemplate {
 public:
  explicit CControlContainerDocTemplate(IControlWindowFramework* framework) : m_pFramework(framework) {}
  ~CControlContainerDocTemplate();
  CControlContainerDocTemplate(const CControlContainerDocTemplate&) = delete;
  CControlContainerDocTemplate& operator=(const CControlContainerDocTemplate&) = delete;

  bool IsOpen(const IControlWrapper* wrapper) const;
  // 1-based position of the first document showing the wrapper; 0 when none.
  int GetIndex(const IControlWrapper* wrapper) const;
  bool Activate(const IControlWrapper* wrapper);
  int GetViewCount(const IControlWrapper* wrapper) const;
  // The frames' rectangles in the MDI area's coordinates, one per view of the wrapper, in order.
  bool GetWindowRects(const IControlWrapper* wrapper, std::vector<CRect>& rects) const;
  bool SetWindowRects(const IControlWrapper* wrapper, const std::vector<CRect>& rects);
  // A new window for the wrapper; null when it is shown already (it is activated) or cannot be made.
  CControlContainerDoc* OpenControl(IControlWrapper* wrapper);
  // Closes the document in the slot when it is one of this template's and clears the slot.
  bool CloseDocument(CControlContainerDoc** slot);
  // Moves the document at `from` behind the one at `to` - 1 (to 0: to the front).
  bool MoveDocument(int from, int to);
  int GetDocumentCount() const { return static_cast<int>(m_Documents.size()); }
  CControlContainerDoc* GetDocument(int index) const;
  // The document of a site handed out; null for a site that is none of this template's.
  CControlContainerDoc* FindDocument(const IControlSite* site) const;

 private:
  IControlWindowFramework* m_pFramework;
  std::vector<std::unique_ptr<CControlContainerDoc>> m_Documents;
  // Closed documents whose windows are gone; deleted at the next change, since a close may run inside the
  // message of the document's own window.
  std::vector<std::unique_ptr<CControlContainerDoc>> m_Closed;
};

// A control window as the settings file keeps it.
struct ControlWindowRecord {
  CStdStr<WCHAR> name;
  CStdStr<WCHAR> systemTag;
  LONG functionId = 0;
  CStdStr<WCHAR> invokeId;
  std::vector<CRect> positions;
};

// The control host of the frame: opens and closes the control windows through the one template.
class CDocManagerEx final : public IControlHost {
 public:
  CDocManagerEx() = default;
  CDocManagerEx(const CDocManagerEx&) = delete;
  CDocManagerEx& operator=(const CDocManagerEx&) = delete;

  void SetFramework(IControlWindowFramework* framework) { m_pFramework = framework; }
  void SetChangeListener(IControlWindowsListener* listener) { m_pListener = listener; }
  // Creates the template once; 1.
  int CreateControlTemplate();
  CControlContainerDocTemplate* GetTemplate() const { return m_pTemplate.get(); }

  CControlContainerDoc* OpenControl(IControlWrapper* wrapper);
  bool CloseControl(CControlContainerDoc** slot);
  bool IsOpen(const IControlWrapper* wrapper) const;
  int GetIndex(const IControlWrapper* wrapper) const;
  int GetViewCount(const IControlWrapper* wrapper) const;
  bool GetWindowRects(const IControlWrapper* wrapper, std::vector<CRect>& rects) const;
  // Does nothing (but answers true) while the windows are shown as tabs.
  bool SetWindowRects(const IControlWrapper* wrapper, const std::vector<CRect>& rects);
  bool MoveDocument(int from, int to);
  // Appends one "ControlWindow" element per open window at the cursor; false when any window fails (the
  // others are still written).
  bool WriteWindowInformation(CXmlReader& cursor) const;

  // IControlHost
  int HostOperation1(IControlWrapper*) override { return 0; }
  int HostOperation2(IControlWrapper*) override { return 0; }
  int HostOperation3(IControlWrapper*, const VARIANT&) override { return 0; }
  int HostOperation4(IControlWrapper*, const VARIANT&) override { return 0; }
  IControlSite* CreateSite(IControlWrapper* wrapper) override;
  bool DestroySite(IControlSite** site) override;

 private:
  // After every open and close: the listener, pending events, the menu bar and the developer items.
  void AfterChange();

  IControlWindowFramework* m_pFramework = nullptr;
  IControlWindowsListener* m_pListener = nullptr;
  std::unique_ptr<CControlContainerDocTemplate> m_pTemplate;
};

// Reads the "ControlWindow" elements below the cursor (the "WindowInformation" element), each with its values
// as attributes (the form WriteWindowInformation writes) or as child elements' texts (the form of older files
// and of the shipped default settings); false, with the records read so far, at the first element that lacks
// one of its values or has a damaged position.
bool ReadWindowInformation(CXmlReader& cursor, std::vector<ControlWindowRecord>& windows);
