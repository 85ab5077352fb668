#pragma once
// The options dialog (template 485, "Vantra Plandek Options"): a menu-like page list on the left and, in
// the frame on the right, one page at a time. The page "Online" is listed only while the current user
// level has the role "developer"; the list follows level changes while the dialog is open. OK applies the
// listed pages; Cancel writes nothing the pages hold (what a page does at once, such as choosing a user
// level or restoring the defaults, stays). The settings file is not saved here.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <QIcon>

#include "dtm/vantra/support_ui/HelpProviders.h"
#include "fdt/option_keys/Observer.h"
#include "platform/ui/controls.h"
#include "platform/ui/dc.h"

class COptionsProvider;
class CPlandekOptionsDlg;
class IPlandekFramework;

// Keeps child windows placed relative to their parent's client size: each corner of a window follows
// the parent's growth by a percentage (0 stays, 100 follows the right or bottom edge).
class CResizeAnchors {
 public:
  struct Anchor {
    int left, top, right, bottom;  // percentages of the parent's growth
  };
  static constexpr Anchor kFixed{0, 0, 0, 0};
  static constexpr Anchor kStretchHorizontally{0, 0, 100, 0};
  static constexpr Anchor kStretchBoth{0, 0, 100, 100};
  static constexpr Anchor kStretchDown{0, 0, 0, 100};
  static constexpr Anchor kFollowBottomRight{100, 100, 100, 100};
  static constexpr Anchor kFollowRight{100, 0, 100, 0};
  static constexpr Anchor kFollowBottom{0, 100, 0, 100};

  // Starts over with the parent's current client size as the base.
  void Reset(CWnd* parent);
  // Anchors `window` (a child of the parent) at its current place; a window anchored before is re-based.
  void Add(CWnd* window, Anchor anchor);
  void Add(int controlId, Anchor anchor);
  // Moves every anchored window for the parent's new client size.
  void Arrange(int width, int height);

 private:
  struct Entry {
    HWND window;
    CRect start;
    Anchor anchor;
  };
  CWnd* m_pParent = nullptr;
  CSize m_Base;
  std::vector<Entry> m_Entries;
};

// The page list: owner-drawn rows with a 16 x 16 icon column and the page title, drawn like menu items
// (the selected row in the highlight colour, a focus rectangle right of the icon column).
class CListBoxMenuLike : public CListBox {
 public:
  struct ITEM_DATA {
    std::u16string text;
    QIcon icon;
    DWORD_PTR value = 0;
  };

  void AddItem(const QIcon& icon, const std::u16string& text, DWORD_PTR value);
  void InsertItem(int index, const QIcon& icon, const std::u16string& text, DWORD_PTR value);
  void RemoveItem(int index);
  void RemoveAll();
  int GetItemCount() const { return static_cast<int>(m_Items.size()); }
  const ITEM_DATA* GetItem(int index) const;

  void DrawItem(LPDRAWITEMSTRUCT item) override;
  void MeasureItem(LPMEASUREITEMSTRUCT item) override;

  // The widest icon among the items + 10.
  int IconColumnWidth() const;

 private:
  std::vector<ITEM_DATA> m_Items;
};

// The base of the options pages: a child dialog from a template that deletes itself when its window is
// destroyed. Attach reads the page's options into its controls, Apply writes them back.
class CPageBase : public CExtStandaloneResizableDialogHelpProvider {
 public:
  explicit CPageBase(UINT templateId) : CExtStandaloneResizableDialogHelpProvider(templateId) {}

  // Takes the dialog, its framework and the options provider, sets the fonts and reads the options.
  virtual bool SetOptionsDialog(CPlandekOptionsDlg* dialog);
  // Writes the controls' values into the options; stops at the first write that fails.
  virtual bool ApplyOptions() = 0;
  virtual std::u16string GetPageTitle() const = 0;
  // Called after the page was put into the list; nothing here.
  virtual void OnPageListed() {}

  BOOL OnInitDialog() override;
  void OnSize(UINT type, int cx, int cy);
  // Places the controls for the page's present size (a hidden page hears of its size only when shown).
  void ArrangeControls();

 protected:
  // Reads the page's options into its members; false stops at the first option that cannot be read.
  virtual bool ReadOptions() = 0;
  void PostNcDestroy() override { delete this; }
  // Separators stretch horizontally, the frame 1118 in both directions; titles and controls stay.
  virtual void AnchorControls();
  // Whether the window exists.
  bool HasWindow() const { return GetSafeHwnd() != nullptr; }

  CPlandekOptionsDlg* m_pDialog = nullptr;
  IPlandekFramework* m_pFramework = nullptr;
  COptionsProvider* m_pOptions = nullptr;
  CResizeAnchors m_Anchors;
  DECLARE_MESSAGE_MAP()
};

class CPageOptionsProgramStart;
class CPageOptionsOnline;
class CPageOptionsFirmwareRegistration;
class CPageOptionsController;
class CPageOptionsVirtualController;
class CPageOptionsLanguage;
class CPageOptionsAdvanced;

class CPlandekOptionsDlg : public CExtStandaloneResizableDialogHelpProvider, public CObserver {
 public:
  // The pages in list order.
  enum Page { kProgramStart, kOnline, kFirmwareRegistration, kController, kVirtualController, kLanguage, kAdvanced };
  static constexpr int kPageCount = 7;

  explicit CPlandekOptionsDlg(CWnd* parent = nullptr);
  ~CPlandekOptionsDlg() override;

  // Stores the framework and asks it for the options provider; answers that request.
  bool SetFramework(IPlandekFramework* framework);
  bool GetFramework(IPlandekFramework*& framework) const;
  // Hands the dialog to every page in list order; stops at the first page that fails.
  bool ReloadPages();
  // The user level changed: lists or removes the page "Online" by the current role.
  void OnOptionChanged() override;

  CFont& GetTitleFont() { return m_TitleFont; }
  CFont& GetHeadingFont() { return m_HeadingFont; }

  // For tests and the pages: the page object (null until created), the list and the shown page.
  CPageBase* GetPage(Page page) const;
  CListBoxMenuLike& GetPageList() { return m_PageList; }
  int GetCurrentPage() const { return m_nCurrentPage; }
  const std::u16string& GetUserRole() const { return m_UserRole; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* dx) override;

 protected:
  void OnSelectionChange();
  void OnSize(UINT type, int cx, int cy);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  struct PageDescriptor {
    std::uint32_t iconId = 0;
    std::uint16_t iconWidth = 0;
    std::uint16_t iconHeight = 0;
    std::uint32_t loadFlags = 0;
    CPageBase* window = nullptr;
    std::u16string title;
    bool hidden = true;
  };
  bool CreatePages();
  void FillPageTable();
  void FillPageList();
  // Moves the page onto the frame's rectangle, anchors it and gives it the tab-stop style.
  void PlacePage(CPageBase* page, const CRect& frame);
  bool IsListed(const CPageBase* page) const;
  void ShowCurrentPage();

  CListBoxMenuLike m_PageList;
  std::array<CPageBase*, kPageCount> m_Pages{};
  CFont m_HeadingFont;
  CFont m_TitleFont;
  QIcon m_SmallIcon;
  int m_nCurrentPage = 0;
  IPlandekFramework* m_pFramework = nullptr;
  COptionsProvider* m_pOptions = nullptr;
  std::u16string m_UserRole = u"developer";
  std::array<PageDescriptor, kPageCount> m_PageTable{};
  CResizeAnchors m_Anchors;
  bool m_bObserving = false;
};

// Icon resource `id` of the program's resources (every size it holds); empty when there is none.
QIcon LoadFrameIcon(UINT id);
