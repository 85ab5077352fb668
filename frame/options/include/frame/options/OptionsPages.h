#pragma once
// The options pages of the options dialog: Program Start, Online, Controller, Virtual Controller,
// Language and Advanced. Each shows a group of options as check boxes, a slider with a numeric edit or
// combo boxes; it reads them when the dialog hands itself to the page and writes them when OK applies it.
// Choosing a user level and restoring the default options (page Advanced) take effect at once.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dtm/vantra/support_ui/ZubExtEdit.h"
#include "frame/options/OptionsDialog.h"
#include "platform/ui/controls.h"
#include "platform/ui/dc.h"

// A page of check boxes, each bound to one boolean option.
class CCheckBoxPage : public CPageBase {
 public:
  struct Binding {
    int controlId;
    const char16_t* group;
    const char16_t* name;
  };
  CCheckBoxPage(UINT templateId, UINT titleId, std::vector<Binding> bindings);

  bool ApplyOptions() override;
  std::u16string GetPageTitle() const override;
  void DoDataExchange(CDataExchange* dx) override;

 protected:
  bool ReadOptions() override;
  bool IsChecked(int controlId) const;

  std::vector<Binding> m_Bindings;
  std::vector<int> m_Values;  // one per binding, 0 or 1
  UINT m_TitleId;
};

class CPageOptionsProgramStart : public CCheckBoxPage {
 public:
  CPageOptionsProgramStart();
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;

 protected:
  void OnShowStartPage();
  void EnableCheckNews();
  DECLARE_MESSAGE_MAP()
};

class CPageOptionsOnline : public CCheckBoxPage {
 public:
  static constexpr std::int64_t kMinimumRate = 100;
  static constexpr std::int64_t kMaximumRate = 2000;

  CPageOptionsOnline();
  bool ApplyOptions() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;

 protected:
  bool ReadOptions() override;
  void OnRateTyped();
  void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
  DECLARE_MESSAGE_MAP()

 private:
  void ShowRate();
  CSliderCtrl m_Slider;
  CZubExtEdit m_RateEdit;
  std::int64_t m_nRefreshRate = 0;
};

class CPageOptionsController : public CCheckBoxPage {
 public:
  CPageOptionsController();
};

class CPageOptionsVirtualController : public CCheckBoxPage {
 public:
  CPageOptionsVirtualController();
};

// The language page's restart notice: red text on a see-through background, hidden until the choice
// differs from the language the dialog started with.
class CLangInfoText : public CStatic {
 public:
  void SetNotice(const std::u16string& text);
  const std::u16string& GetNotice() const { return m_Notice; }

 protected:
  void PreSubclassWindow() override;

 private:
  std::u16string m_Notice;
};

class CPageOptionsLanguage : public CPageBase {
 public:
  CPageOptionsLanguage();
  bool ApplyOptions() override;
  std::u16string GetPageTitle() const override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;

  const std::u16string& GetSelectedCode() const { return m_SelectedCode; }
  // The display name and the restart notice of a language code; a code outside the seven known ones is
  // shown as itself with the English notice.
  static std::u16string DisplayName(const std::u16string& code);
  static std::u16string RestartNotice(const std::u16string& code);

 protected:
  bool ReadOptions() override;
  void OnLanguageChosen();
  void FillLanguageList();
  DECLARE_MESSAGE_MAP()

 private:
  CComboBox m_Languages;
  CLangInfoText m_Notice;
  std::u16string m_SelectedCode;
  std::u16string m_StartingCode;
  std::vector<std::u16string> m_Codes;
  std::map<std::u16string, std::u16string> m_NameToCode;
};

class CPageOptionsAdvanced : public CPageBase {
 public:
  CPageOptionsAdvanced();
  bool ApplyOptions() override;
  std::u16string GetPageTitle() const override;
  void DoDataExchange(CDataExchange* dx) override;

 protected:
  bool ReadOptions() override;
  void FillUserLevels();
  void OnUserLevelChosen();
  void OnRestoreDefaults();
  DECLARE_MESSAGE_MAP()

 private:
  CComboBox m_Levels;
  std::vector<std::u16string> m_LevelNames;
  int m_bBlackBackground = 0;
};
