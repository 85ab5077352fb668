#include "dtm/vantra/views/properties/PageEmbedded.h"

#include "dtm/vantra/startup/StartupChoicePages.h"
#include "dtm/vantra/startup/StartupResources.h"
#include "dtm/vantra/startup/StartupValuePages.h"
#include "dtm/vantra/startup/StartupWizardEnable.h"
#include "dtm/vantra/views/properties/PropertiesResources.h"

namespace korvel::dtm_vantra {

namespace {

// Where a panel sits in its page, in pixels.
constexpr int kPanelLeft = 24;
constexpr int kPanelTop = 60;

template <class Panel>
CStartupWizardPage* MakePanel() {
  return new Panel(true);
}

using R = EmbeddedPanel::Refresh;
using A = EmbeddedPanel::Applicable;

constexpr EmbeddedPanel kRotorPosition = {kPageRotorPosition,
                                          8,
                                          IDD_STARTUP_SENSOR_ROTOR,
                                          400,
                                          240,
                                          R::kRefill,
                                          A::kWithDictionary,
                                          &MakePanel<CStartupWizardSensorRotor>};
constexpr EmbeddedPanel kSpeedSensor = {kPageSpeedSensor,
                                        9,
                                        IDD_STARTUP_SENSOR_SPEED,
                                        400,
                                        240,
                                        R::kReserving,
                                        A::kWithDictionary,
                                        &MakePanel<CStartupWizardSensorSpeed>};
constexpr EmbeddedPanel kModeOfOperation = {kPageModeOfOperation,
                                            10,
                                            IDD_STARTUP_OPERATION_MODE,
                                            400,
                                            200,
                                            R::kRefill,
                                            A::kWithDictionary,
                                            &MakePanel<CStartupWizardOperationMode>};

constexpr EmbeddedPanel kEnable = {
    kPageEnable, 11, IDD_STARTUP_ENABLE, 400, 240, R::kReserving, A::kAlways, &MakePanel<CStartupWizardEnable>};
constexpr EmbeddedPanel kSetValue = {
    kPageSetValue, 12, IDD_STARTUP_SET_VALUE, 400, 200, R::kReserving, A::kAlways, &MakePanel<CStartupWizardSetValue>};
constexpr EmbeddedPanel kCurrentLimit = {kPageCurrentLimit,
                                         13,
                                         IDD_STARTUP_CURRENT_LIMIT,
                                         400,
                                         200,
                                         R::kReserving,
                                         A::kWithInputsOutputs,
                                         &MakePanel<CStartupWizardCurrentLimit>};
constexpr EmbeddedPanel kSpeedRamp = {kPageSpeedRamp,
                                      15,
                                      IDD_STARTUP_RAMP,
                                      400,
                                      200,
                                      R::kReserving,
                                      A::kWithInputsOutputs,
                                      &MakePanel<CStartupWizardRamp>};
constexpr EmbeddedPanel kMinimalSpeed = {kPageMinimalSpeed,
                                         35,
                                         IDD_STARTUP_MINIMAL_SPEED,
                                         400,
                                         200,
                                         R::kShow,
                                         A::kWithDictionary,
                                         &MakePanel<CStartupWizardMinimalSpeed>};
constexpr EmbeddedPanel kOffset = {kPageOffset,
                                   14,
                                   IDD_STARTUP_OFFSET,
                                   400,
                                   200,
                                   R::kReserving,
                                   A::kWithInputsOutputs,
                                   &MakePanel<CStartupWizardOffset>};

}  // namespace

CPageEmbedded::CPageEmbedded(UINT templateId, CWnd* host, const EmbeddedPanel& panel)
    : CPageBase(templateId, host), m_Panel(panel) {}

CPageEmbedded::~CPageEmbedded() {
  DestroyPanel();
  if (m_hWnd != nullptr) DestroyWindow();
}

BOOL CPageEmbedded::OnInitDialog() {
  CPageBase::OnInitDialog();
  AttachHelpButton(48, 1, m_Panel.helpTopic, 0);
  return TRUE;
}

void CPageEmbedded::CreateContent() {
  if (m_pEmbeddedPage == nullptr) m_pEmbeddedPage = m_Panel.make();
  if (m_pEmbeddedPage->m_hWnd == nullptr) {
    const bool bound =
        m_pDictionary != nullptr && (m_pInputsOutputs != nullptr || m_Panel.applicable == A::kWithDictionary);
    if (bound) m_pEmbeddedPage->Applies(m_pHostWindow, m_pDictionary, m_pInputsOutputs, 0);
    if (m_pEmbeddedPage->Create(m_Panel.dialog, this)) {
      m_pEmbeddedPage->ModifyStyleEx(0, WS_EX_CONTROLPARENT);
      if (m_pHost != nullptr) m_pEmbeddedPage->SetHelpSink(m_pHost->GetHelpSink());
    }
  }
  if (PanelExists()) {
    m_pEmbeddedPage->MoveWindow(kPanelLeft, kPanelTop, m_Panel.width, m_Panel.height, FALSE);
    m_pEmbeddedPage->ShowWindow(SW_HIDE);
  }
  Invalidate();
}

void CPageEmbedded::DestroyPanel() { DestroyEmbedded(m_pEmbeddedPage); }

bool CPageEmbedded::Refresh(bool full) {
  if (m_pEmbeddedPage == nullptr) return true;
  m_pEmbeddedPage->Initialize(m_Panel.refresh != R::kShow);
  m_bFilled = true;
  if (full && m_Panel.refresh == R::kReserving) m_pEmbeddedPage->FixInputs(true);
  return true;
}

bool CPageEmbedded::PanelApplies() {
  return m_pEmbeddedPage != nullptr && m_pEmbeddedPage->Applies(m_pHostWindow, m_pDictionary, m_pInputsOutputs, 0);
}

bool CPageEmbedded::IsApplicable() {
  if (m_Panel.applicable == A::kAlways) return true;
  const bool bound =
      m_pDictionary != nullptr && (m_pInputsOutputs != nullptr || m_Panel.applicable == A::kWithDictionary);
  if (bound && PanelApplies()) return true;
  if (m_hWnd != nullptr && IsWindowVisible() && PanelExists()) m_pEmbeddedPage->ShowWindow(SW_HIDE);
  return false;
}

bool CPageEmbedded::Apply(bool keepShown) {
  if (!m_bFilled || !PanelExists()) return true;
  CommitEmbedded(m_pEmbeddedPage);
  if (!keepShown) m_pEmbeddedPage->ShowWindow(SW_HIDE);
  return true;
}

void CPageEmbedded::OnRemovedFromTree() {
  if (m_pEmbeddedPage != nullptr) static_cast<CPropertyPage*>(m_pEmbeddedPage)->OnWizardBack();
}

bool CPageEmbedded::CanLeave() { return m_pEmbeddedPage == nullptr || m_pEmbeddedPage->Validate(m_bReportErrors); }

void CPageEmbedded::OnShowPage() {
  if (!m_bFilled || !PanelExists()) return;
  // The inputs the panel reserved are released before it shows them anew.
  if (m_Panel.refresh == R::kReserving) m_pEmbeddedPage->FixInputs(false);
  m_pEmbeddedPage->Initialize(true);
  m_pEmbeddedPage->ShowWindow(SW_SHOW);
}

void CPageEmbedded::OnHidePage() {
  if (m_bFilled) Apply(false);
}

BOOL CPageEmbedded::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_DESTROY) DestroyPanel();
  return CPageBase::OnWndMsg(message, wParam, lParam, result);
}

// --- the pages --------------------------------------------------------------------------------------------

CPageRotorPosition::CPageRotorPosition(CWnd* host) : CPageEmbedded(IDD_PAGE_ROTOR_POSITION, host, kRotorPosition) {}

bool CPageRotorPosition::IsAvailable() {
  if (m_pDictionary == nullptr || m_pHost == nullptr) return true;
  return PanelApplies();
}

void CPageRotorPosition::OnRemovedFromTree() {
  if (m_pHost != nullptr && m_pDictionary != nullptr) m_pHost->UnregisterEntry(m_pDictionary->FindEntry(0x4010, 1));
}

CPageSensorSpeed::CPageSensorSpeed(CWnd* host) : CPageEmbedded(IDD_PAGE_SPEED_SENSOR, host, kSpeedSensor) {}

CWnd* CPageSensorSpeed::GetRefocusControl() {
  if (!PanelExists()) return nullptr;
  return &static_cast<CStartupWizardSensorSpeed*>(m_pEmbeddedPage)->PulseEdit();
}

CPageModeOfOperation::CPageModeOfOperation(CWnd* host)
    : CPageEmbedded(IDD_PAGE_MODE_OF_OPERATION, host, kModeOfOperation) {}

bool CPageModeOfOperation::Apply(bool keepShown) {
  if (m_bFilled && !PanelExists()) return false;
  return CPageEmbedded::Apply(keepShown);
}

CPageEnable::CPageEnable(CWnd* host) : CPageEmbedded(IDD_PAGE_ENABLE, host, kEnable) {}

bool CPageEnable::HasEnablingPin() const {
  if (m_pInputsOutputs == nullptr) return false;
  for (const auto& pin : m_pInputsOutputs->GetDigitalInputOutputs()) {
    std::int64_t function = 0;
    if (pin->GetInputDirection().GetParameter().GetValue(function) && function >= 1 && function <= 3) return true;
  }
  return false;
}

bool CPageEnable::IsAvailable() { return m_bContentMade ? m_bAvailable : HasEnablingPin(); }

void CPageEnable::CreateContent() {
  if (!m_bContentMade) m_bAvailable = HasEnablingPin();
  m_bContentMade = true;
  CPageEmbedded::CreateContent();
}

CPageSetValue::CPageSetValue(CWnd* host) : CPageEmbedded(IDD_PAGE_SET_VALUE, host, kSetValue) {}

void CPageSetValue::CreateContent() {
  CPageEmbedded::CreateContent();
  m_bFilled = true;
}

CWnd* CPageSetValue::GetRefocusControl() {
  if (!PanelExists()) return nullptr;
  return static_cast<CStartupWizardSetValue*>(m_pEmbeddedPage)->GetTypeCombo();
}

CPageCurrentLimit::CPageCurrentLimit(CWnd* host) : CPageEmbedded(IDD_PAGE_CURRENT_LIMIT, host, kCurrentLimit) {}

CPageSpeedRamp::CPageSpeedRamp(CWnd* host) : CPageEmbedded(IDD_PAGE_SPEED_RAMP, host, kSpeedRamp) {}

CPageMinimalSpeed::CPageMinimalSpeed(CWnd* host) : CPageEmbedded(IDD_PAGE_MINIMAL_SPEED, host, kMinimalSpeed) {}

CPageOffset::CPageOffset(CWnd* host) : CPageEmbedded(IDD_PAGE_OFFSET, host, kOffset) {}

}  // namespace korvel::dtm_vantra
