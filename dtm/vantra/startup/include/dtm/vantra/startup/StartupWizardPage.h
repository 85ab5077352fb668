#pragma once
// The base of the startup wizard's pages and the numeric edit they use. A page finds its host (the wizard
// sheet, or the properties view that embeds it) among its ancestor windows, says in Applies whether it has
// anything to do for the controller's configuration, binds its controls to entries of the host's working
// dictionary, and on Next stores them, registers the changed entries with the host and lets the host pick
// the next page; Back restores the snapshot the host took when the page became active. Pages never write to
// the controller.
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "dtm/vantra/description/InputsOutputs.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "dtm/vantra/support_ui/GuiParameter.h"
#include "dtm/vantra/support_ui/HelpProviders.h"
#include "dtm/vantra/views/host/PropertiesManagerBase.h"

namespace korvel::dtm_vantra {

// From an edit to its page when the user finished an entry (Enter, or the focus left): lParam the edit. The
// number is the property sheet's PSM_SETCURSEL too, which the sheet takes: it goes to the page only.
inline constexpr UINT WM_WIZARD_EDIT_COMMIT = WM_USER + 101;

// The pages' numeric edit: Enter and the loss of the focus post the commit to the parent; Enter goes no
// further (it neither presses the default button nor closes anything).
class CStartupWizardEdit : public CExtEditHelpContextMenuProvider {
 public:
  void PostCommit();

 protected:
  // The edit's keys and focus are watched where the user's input arrives, before the dialog sees Enter.
  void PreSubclassWindow() override;
};

class CStartupWizardPage : public CExtPropertyPageHelpProvider, public CParameterEntryCallback {
 public:
  // An embedded page (the body of a property page) deletes itself once its window is gone.
  CStartupWizardPage(UINT templateId, bool embedded);
  ~CStartupWizardPage() override;

  // Before the page is shown: finds the host from `hostWindow`, keeps what the page needs and answers
  // whether the page applies (kept as `applies`). A page that does not apply may hand the navigation on
  // itself (the host's NextFrom with itself).
  virtual bool Applies(CWnd* hostWindow, CParameterDictionary* dictionary, CInputsOutputs* inputsOutputs, int key) = 0;
  // The page's input: with edit bindings, every invalid one makes it false and, with `report`, shows
  // "Range check error" once; true outside the wizard.
  virtual bool Validate(bool report);
  virtual bool Initialize(bool /*refill*/) { return true; }
  virtual bool FixInputs(bool /*fix*/) { return true; }
  // The title static's text into the title; the side picture shown.
  virtual void ReadTitle();
  // An entry shown changed: its first edit binding shows it anew.
  bool ValueChanged(CParameterEntry* entry) override;

  // From `start` (null: the page's parent) up the parent chain: the first window that is a host. The
  // properties view clears `inWizard`. Stored through `host` too; null without one.
  static CPropertiesManagerBase* FindHost(CWnd* page, CPropertiesManagerBase** host, bool* inWizard, CWnd* start);
  // Whether the wizard sheet is the page's first host upwards.
  static bool IsInStartupWizard(CWnd* page);
  // The title static moved to the host's title rectangle.
  void PlaceTitle();
  // The module's bitmap `bitmap` on the picture static `control`; false without either.
  bool ShowBitmap(int control, WORD bitmap);
  std::u16string GetTitle() const { return m_sTitle; }
  CPropertiesManagerBase* GetHost() const { return m_pHost; }
  bool DoesApply() const { return m_bApplies; }
  bool IsInWizard() const { return m_bInWizard; }
  // Whether Next and leaving the page report invalid input (a host clears it for silent checks).
  void SetReportErrors(bool report) { m_bReportErrors = report; }

 protected:
  // The standard forms.
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  LRESULT OnWizardBack() override;
  void OnCancel() override;
  void PostNcDestroy() override;

  // What a page gives the standard forms: its context-help topic, the (index, subindex) pairs it shows in the
  // order of its bindings, the bindings, and whether it changes the working dictionary (then the host takes
  // a snapshot when the page becomes active).
  virtual BYTE HelpTopic() const { return 0; }
  virtual std::vector<std::pair<std::uint16_t, std::uint8_t>> ShownEntries() { return {}; }
  virtual std::vector<CGuiParameter*> Bindings() { return {}; }
  virtual bool ChangesDictionary() const { return true; }
  // The controls into their entries, each changed entry registered with the host.
  virtual void StoreControls();
  // The controls refilled from the working dictionary, once after each activation that asks for it.
  void RefillControls();
  // The buttons of an ordinary page: Next, and Back unless it is the first step.
  void SetStandardButtons(DWORD last = PSWIZB_NEXT);
  LRESULT OnEditCommit(WPARAM wParam, LPARAM lParam);
  // An embedded page as a panel, once: the frame (picture, group box, title) hidden, the `content` controls
  // moved by the offset that brings `anchor` to the panel's top left (`top` pixels down). False when nothing
  // was done.
  bool LayOutAsPanel(int anchor, std::span<const int> content, int top = 8);

  CPropertiesManagerBase* m_pHost = nullptr;
  CParameterDictionary* m_pDictionary = nullptr;
  std::u16string m_sTitle;
  bool m_bApplies = false;
  bool m_bRefillPending = true;
  bool m_bInWizard = true;
  bool m_bReportErrors = true;
  bool m_bEmbedded = false;
  bool m_bLaidOut = false;

  DECLARE_MESSAGE_MAP()
};

}  // namespace korvel::dtm_vantra
