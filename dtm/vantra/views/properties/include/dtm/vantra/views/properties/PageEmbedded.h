#pragma once
// The properties view's topic pages whose body is a startup wizard page: the page makes the wizard page as
// an embedded panel of its own and lets it show, check and commit the topic exactly as in the wizard. The
// pages differ in their panel, their help topic and the forms of refreshing and applying below.
#include <memory>

#include "dtm/vantra/views/properties/PageBase.h"

namespace korvel::dtm_vantra {

struct EmbeddedPanel {
  enum class Refresh {
    kReserving,  // refilled; a full refresh reserves the panel's inputs again
    kRefill,     // refilled
    kShow,       // shown as it is
  };
  enum class Applicable {
    kAlways,             // the base's answer
    kWithInputsOutputs,  // the panel's answer when the working dictionary and I/O model exist
    kWithDictionary,     // the panel's answer when the working dictionary exists
  };
  int pageId;
  BYTE helpTopic;
  UINT dialog;  // the panel's
  int width, height;
  Refresh refresh;
  Applicable applicable;
  // The panel made embedded; it deletes itself once its window is gone.
  CStartupWizardPage* (*make)();
};

class CPageEmbedded : public CPageBase {
 public:
  CPageEmbedded(UINT templateId, CWnd* host, const EmbeddedPanel& panel);
  ~CPageEmbedded() override;

  int GetPageId() override { return m_Panel.pageId; }
  bool Refresh(bool full) override;
  bool IsApplicable() override;
  // The panel commits into the working dictionary and registers what it changed; hidden unless `keepShown`.
  bool Apply(bool keepShown) override;
  // The panel undoes what it changed.
  void OnRemovedFromTree() override;
  bool CanLeave() override;
  // The panel made, bound to the working copies and placed hidden at (24, 60).
  void CreateContent() override;
  bool IsFilled() const { return m_bFilled; }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnShowPage() override;
  void OnHidePage() override;
  bool PanelExists() const { return m_pEmbeddedPage != nullptr && m_pEmbeddedPage->m_hWnd != nullptr; }
  // The panel's answer for the working copies.
  bool PanelApplies();
  void DestroyPanel();

  EmbeddedPanel m_Panel;
  bool m_bFilled = false;
};

class CPageRotorPosition : public CPageEmbedded {
 public:
  explicit CPageRotorPosition(CWnd* host);
  // Only for a motor whose rotor position is detected (the panel's answer).
  bool IsAvailable() override;
  // The view forgets the sensor's change: it is not written.
  void OnRemovedFromTree() override;
};

class CPageSensorSpeed : public CPageEmbedded {
 public:
  explicit CPageSensorSpeed(CWnd* host);
  // The encoder pulse edit, while the panel exists.
  CWnd* GetRefocusControl() override;
};

class CPageModeOfOperation : public CPageEmbedded {
 public:
  explicit CPageModeOfOperation(CWnd* host);
  // Without a panel nothing can be applied.
  bool Apply(bool keepShown) override;
};

class CPageEnable : public CPageEmbedded {
 public:
  explicit CPageEnable(CWnd* host);
  // Only when some digital pin enabled the controller (input function 1, 2 or 3) as the view opened: the
  // panel, once made, gives a pin the enable function itself.
  bool IsAvailable() override;
  void CreateContent() override;

 private:
  bool HasEnablingPin() const;
  bool m_bContentMade = false;
  bool m_bAvailable = false;
};

class CPageSetValue : public CPageEmbedded {
 public:
  explicit CPageSetValue(CWnd* host);
  // Filled as soon as its panel is made.
  void CreateContent() override;
  // The set value type combo, while the panel exists.
  CWnd* GetRefocusControl() override;
};

class CPageCurrentLimit : public CPageEmbedded {
 public:
  explicit CPageCurrentLimit(CWnd* host);
};

class CPageSpeedRamp : public CPageEmbedded {
 public:
  explicit CPageSpeedRamp(CWnd* host);
};

class CPageMinimalSpeed : public CPageEmbedded {
 public:
  explicit CPageMinimalSpeed(CWnd* host);
};

class CPageOffset : public CPageEmbedded {
 public:
  explicit CPageOffset(CWnd* host);
};

}  // namespace korvel::dtm_vantra
