/*
 * Shows three modal dialogs that move a motor from a worker thread while the user reports what the
 * shaft did. ShowMovementDialog passes the work to the user interface thread, where ShowModal
 * gives a dialog its experiment, attaches it for aborts and runs it. StartMovement leads through
 * Run to the dialog's own Move, which writes speeds or commutation steps through the experiment
 * and sleeps in Dwell. Both threads share m_bRunning, and the DC dialog also its speed and slider
 * position; the worker reaches the controls by posted messages. Closing ends the thread first and
 * the window after it.
 */
#include "dtm/vantra/diagnostics/ui/MovementDialogs.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "dtm/vantra/diagnostics/DiagnosticsResources.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "platform/com/runtime.h"
#include "platform/resources/resources.h"
#include "platform/ui/controls.h"
#include "platform/ui/msgbox.h"

using korvel::dtm_vantra::diagnostics::Text;

namespace {

constexpr UINT kSpeedMovedMessage = 0x0400 + 101;     // the DC thread moved the speed (WM_USER + 101)
constexpr UINT kMovementEndedMessage = 0x0400 + 102;  // the 360° thread has ended its steps

// The value of an entry of the data's copy; false when the entry is missing.
bool EntryValue(CDiagnosticsData* data, std::uint16_t index, std::uint8_t subIndex, std::int64_t& value) {
  CParameterEntry* entry = data != nullptr ? data->FindEntry(index, subIndex) : nullptr;
  return entry != nullptr && entry->GetValue(value);
}

// A text with its "%s" place filled by `gear`.
std::u16string WithGear(unsigned id, const std::u16string& gear) {
  std::u16string text = Text(id);
  // Just the first place is filled; a text without one comes back unchanged.
  if (const std::size_t at = text.find(u"%s"); at != std::u16string::npos) text.replace(at, 2, gear);
  return text;
}

// The dwell's floor for a gear ratio above 1: the larger the ratio, the faster the steps may come.
std::uint32_t FloorForRatio(double ratio) {
  // The bounds belong to the slower side: a ratio of exactly 1000 gives 10, and exactly 100 gives
  // 100.
  if (ratio > 1000.0) return 1;
  if (ratio > 100.0) return 10;
  return 100;
}

}  // namespace

// Takes a fifth off the dwell per step, so the movement speeds up gradually: from 1000 with floor
// 100 it runs 1000, 800, 640, 512, 410 and so on, until 109 would become 88 and is held at 100. A
// dwell at or below the floor is returned as it is, which is how callers get a constant pace by
// setting both to the same value.
std::uint32_t ShrinkDwell(std::uint32_t dwell, std::uint32_t floor) {
  if (dwell <= floor) return dwell;
  // Below 5 the division gives 0, so at least 1 is taken off; otherwise a dwell of 4 would stay
  // there and not reach a floor of 1.
  dwell -= std::max<std::uint32_t>(dwell / 5, 1);
  return std::max(dwell, floor);
}

// --- the common dialog ------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMovementDialog, CDialog)
ON_BN_CLICKED(IDC_MOVEMENT_ABORT_TESTS, &CMovementDialog::OnAbortTests)
ON_BN_CLICKED(IDC_MOVEMENT_OK, &CMovementDialog::OnOK)
END_MESSAGE_MAP()

CMovementDialog::CMovementDialog(UINT templateId, std::int64_t initialAnswer)
    : CDialog(templateId), m_nAnswer(initialAnswer) {}

// The derived destructors make this call as well, and need to: by the time this one runs, the
// derived members and the Move override that the thread uses are already gone.
CMovementDialog::~CMovementDialog() { EndMovement(); }

BOOL CMovementDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // An abort that came before the window was there closes it at once.
  if (m_pExperiment != nullptr && m_pExperiment->IsAbortRequested()) CloseAsOk();
  return TRUE;
}

// Presses OK by message rather than by a direct call, so another thread can ask for it without
// waiting for the window. The message goes to the dialog itself and therefore works while the OK
// button is disabled. Without a window it does nothing; OnInitDialog then picks up the abort
// request.
void CMovementDialog::CloseAsOk() {
  const HWND window = GetSafeHwnd();
  if (window == nullptr) return;
  CWnd* ok = GetDlgItem(IDC_MOVEMENT_OK);
  ::PostMessage(window, WM_COMMAND, MAKEWPARAM(IDC_MOVEMENT_OK, BN_CLICKED),
                reinterpret_cast<LPARAM>(ok != nullptr ? ok->GetSafeHwnd() : nullptr));
}

// 1 is clockwise, 2 counterclockwise, and 0 stands for no movement or nothing checked.
std::int64_t CMovementDialog::ChosenAnswer() {
  if (IsDlgButtonChecked(IDC_MOVEMENT_CLOCKWISE) == BST_CHECKED) return 1;
  if (IsDlgButtonChecked(IDC_MOVEMENT_COUNTERCLOCKWISE) == BST_CHECKED) return 2;
  return 0;
}

void CMovementDialog::OnOK() {
  m_nAnswer = ChosenAnswer();
  Close();
}

// The answer given to the constructor stands: 1 for the two direction dialogs, 0 for the 360° one.
void CMovementDialog::OnCancel() { Close(); }

void CMovementDialog::OnAbortTests() {
  // The owner of the data is told before Close, which may have to wait for the movement thread.
  if (CDiagnosticsData* data = Data()) data->Notify(kNotifyAbortTests);
  Close();
}

void CMovementDialog::Close() {
  // The window goes only once its thread has ended: the thread still writes through the experiment.
  EndMovement();
  EndDialog(IDOK);
}

// Move and Dwell use Data() without a check, so no thread may start when there is none.
void CMovementDialog::StartMovement() {
  if (Data() != nullptr) Start();
}

void CMovementDialog::EndMovement() {
  {
    // The flag changes under the mutex that Dwell waits with. Otherwise the change and its
    // notification could fall between Dwell's test of the flag and its sleep, and the thread would
    // sleep out its full time. The lock is released before Stop, because the thread needs it to
    // wake up.
    std::lock_guard<std::mutex> guard(m_WakeMutex);
    m_bRunning.store(FALSE);
  }
  m_Wake.notify_all();
  CThreadBase::Stop();
}

// Sleeps for the given time, but wakes at once when EndMovement clears the flag. True means the
// time ran out with the movement still wanted, false that the caller should leave.
bool CMovementDialog::Dwell(std::uint32_t milliseconds) {
  std::unique_lock<std::mutex> lock(m_WakeMutex);
  return !Data()->GetClock().WaitFor(lock, m_Wake, milliseconds, [this] { return m_bRunning.load() == FALSE; });
}

DWORD CMovementDialog::Run() {
  // Without COM nothing moves; the window still waits for the answer.
  if (SUCCEEDED(CoInitializeEx(nullptr, 0x2 /* apartment-threaded */))) {
    Move();
    // Balances a successful CoInitializeEx, on the same thread; a failed one must not be balanced.
    CoUninitialize();
  }
  m_bRunning.store(FALSE);
  return 0;
}

void ShowBitmap(CWnd* control, WORD bitmap) {
  auto* picture = dynamic_cast<CStatic*>(control);
  const auto* file = korvel::resources::FindFile(korvel::resources::ResId(korvel::resources::kTypeBitmap),
                                                 korvel::resources::ResId(bitmap));
  // A missing control or bitmap leaves the dialog without the picture but otherwise usable.
  if (picture != nullptr && file != nullptr) picture->SetImageData(file->data.data(), file->data.size());
}

void CMovementDialog::ShowPicture(WORD bitmap) { ShowBitmap(GetDlgItem(IDC_MOVEMENT_PICTURE), bitmap); }

// --- DC direction ---------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDcDirectionOfRotation, CMovementDialog)
ON_WM_HSCROLL()
ON_MESSAGE(kSpeedMovedMessage, &CDcDirectionOfRotation::OnSpeedMoved)
END_MESSAGE_MAP()

CDcDirectionOfRotation::CDcDirectionOfRotation() : CMovementDialog(IDD_DC_DIRECTION_OF_ROTATION, 1) {}

CDcDirectionOfRotation::~CDcDirectionOfRotation() { EndMovement(); }

// Must run before DoModal, because OnInitDialog places the slider from m_nSpeed. Speed and slider
// position start out equal, so the thread sees no change until the user moves the slider or the
// gear ratio is applied.
bool CDcDirectionOfRotation::SetExperiment(CMovementExperiment* experiment) {
  if (experiment == nullptr) return true;
  m_pExperiment = experiment;
  if (CDiagnosticsData* data = Data()) {
    m_nSpeed = data->GetSpeedSetting();
    m_nSliderPosition = static_cast<int>(m_nSpeed.load());
  }
  return true;
}

BOOL CDcDirectionOfRotation::OnInitDialog() {
  CMovementDialog::OnInitDialog();
  ShowPicture(IDB_MOTOR_DIRECTION);
  CheckRadioButton(IDC_MOVEMENT_CLOCKWISE, IDC_MOVEMENT_NO_MOVEMENT, IDC_MOVEMENT_CLOCKWISE);
  if (auto* slider = dynamic_cast<CSliderCtrl*>(GetDlgItem(IDC_MOVEMENT_SPEED))) {
    // The upper end matches the 4000 at which Move caps the geared speed; change them together.
    slider->SetRange(0, 4000);
    slider->SetTicFreq(200);
    slider->SetPos(static_cast<int>(m_nSpeed.load()));
  }
  StartMovement();
  return TRUE;
}

// Just notes the position. Move polls it about every 20 ms and does the writing, so dragging the
// slider does not wait for the device.
void CDcDirectionOfRotation::OnHScroll(UINT /*code*/, UINT /*pos*/, CScrollBar* /*bar*/) {
  if (auto* slider = dynamic_cast<CSliderCtrl*>(GetDlgItem(IDC_MOVEMENT_SPEED))) m_nSliderPosition = slider->GetPos();
}

LRESULT CDcDirectionOfRotation::OnSpeedMoved(WPARAM speed, LPARAM) {
  if (auto* slider = dynamic_cast<CSliderCtrl*>(GetDlgItem(IDC_MOVEMENT_SPEED)))
    slider->SetPos(static_cast<int>(speed));
  return 0;
}

// Writes the start speed, then follows the slider until the dialog ends the movement or a write
// fails. Nothing is written when entry 0x4001/0x0B is missing.
void CDcDirectionOfRotation::Move() {
  CDiagnosticsData* data = Data();
  if (data->FindEntry(0x4001, 0x0B) == nullptr) return;
  std::int64_t speed = m_nSpeed.load();
  if (data->GetGearheadMounted() && data->GetGearRatioValue() > 1.0) {
    // The ratio is cut to a whole number before multiplying: speed 500 with ratio 3.7 gives 1500,
    // and with ratio 12 the 6000 is capped at 4000.
    speed = std::min<std::int64_t>(speed * static_cast<std::int64_t>(data->GetGearRatioValue()), 4000);
    m_nSpeed = speed;
    // Without this the loop would take the old slider position for a user's change and drop back
    // to the ungeared speed.
    m_nSliderPosition = static_cast<int>(speed);
    ::PostMessage(GetSafeHwnd(), kSpeedMovedMessage, static_cast<WPARAM>(speed), 0);
  }
  bool written = m_pExperiment->SetDiagnosticSetValue(static_cast<double>(speed));
  while (m_bRunning.load() && written) {
    const int position = m_nSliderPosition.load();
    if (position != speed) {
      speed = position;
      m_nSpeed = speed;
      written = m_pExperiment->SetDiagnosticSetValue(static_cast<double>(speed));
    }
    Dwell(20);
  }
  // Reached from both ends of the loop, so the set value goes back to zero after a failed write
  // too.
  m_pExperiment->SetDiagnosticSetValue(0.0);
}

// --- EC direction ---------------------------------------------------------------------------------------------

CEcDirectionOfRotation::CEcDirectionOfRotation() : CMovementDialog(IDD_EC_DIRECTION_OF_ROTATION, 1) {}

CEcDirectionOfRotation::~CEcDirectionOfRotation() { EndMovement(); }

bool CEcDirectionOfRotation::SetExperiment(CMovementExperiment* experiment) {
  if (experiment != nullptr) m_pExperiment = experiment;
  return true;
}

BOOL CEcDirectionOfRotation::OnInitDialog() {
  CMovementDialog::OnInitDialog();
  ShowPicture(IDB_MOTOR_DIRECTION);
  CheckRadioButton(IDC_MOVEMENT_CLOCKWISE, IDC_MOVEMENT_NO_MOVEMENT, IDC_MOVEMENT_CLOCKWISE);
  StartMovement();
  return TRUE;
}

// Turns the motor through the six commutation steps, round after round, until the window closes.
// The direction is chosen so that the user should see the same sense of rotation with or without a
// reversing gearhead.
void CEcDirectionOfRotation::Move() {
  CDiagnosticsData* data = Data();
  std::int64_t polarity = 0;
  // A missing polarity entry counts as not reversed here, whereas the 360° movement does not run
  // without it.
  const bool reverse = EntryValue(data, 0x4001, 0x0B, polarity) && polarity != 0;
  std::uint32_t dwell = 1000, floor = 100;
  bool equal = true;
  if (data->GetGearheadMounted()) {
    equal = data->GetSameSenseOfRotation();
    const double ratio = data->GetGearRatioValue();
    if (ratio < 1.0) {
      // A ratio below 1 keeps a constant pace: 0.5 gives dwell and floor 500, which ShrinkDwell
      // leaves alone.
      dwell = floor = static_cast<std::uint32_t>(ratio * 1000.0);
    } else {
      floor = FloorForRatio(ratio);
    }
  }
  // Two reversals cancel out: with a reversing gearhead and a reversed polarity the steps run
  // forwards again.
  const bool backwards = (!equal) != reverse;
  while (m_bRunning.load()) {
    for (int n = 0; n < 6; ++n) {
      if (!m_bRunning.load()) return;
      // Forwards this gives 1 to 6, backwards 6 to 1.
      m_pExperiment->SetCommutationStep(backwards ? 6 - n : n + 1);
      if (!Dwell(dwell)) return;
      dwell = ShrinkDwell(dwell, floor);
    }
  }
}

// --- 360° -----------------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMovement360Degree, CMovementDialog)
ON_BN_CLICKED(IDC_MOVEMENT_MORE, &CMovement360Degree::OnMore)
ON_MESSAGE(kMovementEndedMessage, &CMovement360Degree::OnMovementEnded)
END_MESSAGE_MAP()

CMovement360Degree::CMovement360Degree() : CMovementDialog(IDD_MOVEMENT_360_DEGREE, 0) {}

CMovement360Degree::~CMovement360Degree() { EndMovement(); }

bool CMovement360Degree::SetExperiment(CMovementExperiment* experiment) {
  if (experiment == nullptr) return true;
  m_pExperiment = experiment;
  const auto second = static_cast<std::uint16_t>(Data()->GetGearRatioSecondValue());
  // A second value of 3 gives " 3 x " for the texts' "%s" place. The digits are plain ASCII, so
  // they can be widened one by one.
  if (second > 1) {
    const std::string digits = std::to_string(second);
    m_sGear = u" " + std::u16string(digits.begin(), digits.end()) + u" x ";
  }
  return true;
}

void CMovement360Degree::CloseAsOk() {
  // The posted press closes the window instead of starting the movement.
  m_bNotYetStarted = false;
  CMovementDialog::CloseAsOk();
}

BOOL CMovement360Degree::OnInitDialog() {
  CMovementDialog::OnInitDialog();
  ShowPicture(IDB_MOTOR_360_DEGREE);
  CheckRadioButton(IDC_MOVEMENT_EXACT, IDC_MOVEMENT_MORE, IDC_MOVEMENT_EXACT);
  SetDlgItemText(IDC_MOVEMENT_TEXT, WithGear(IDS_MOVEMENT_360_INTRODUCTION, m_sGear).c_str());
  SetDlgItemText(IDC_MOVEMENT_EXACT, WithGear(IDS_MOVEMENT_EXACT, m_sGear).c_str());
  SetDlgItemText(IDC_MOVEMENT_LESS, WithGear(IDS_MOVEMENT_LESS, m_sGear).c_str());
  SetDlgItemText(IDC_MOVEMENT_MORE, WithGear(IDS_MOVEMENT_MORE, m_sGear).c_str());
  for (const int id : {IDC_MOVEMENT_EXACT, IDC_MOVEMENT_LESS, IDC_MOVEMENT_MORE}) {
    // The choices stay hidden until the first OK starts the movement and UpdateControls shows
    // them.
    if (CWnd* radio = GetDlgItem(id)) radio->ShowWindow(SW_HIDE);
  }
  return TRUE;
}

void CMovement360Degree::OnOK() {
  // The first press starts the movement, the next one answers. Test and clear are one operation,
  // so an abort from another thread cannot slip in between: whichever comes first, the press
  // posted by CloseAsOk finds the flag cleared and closes the window.
  if (m_bNotYetStarted.exchange(false)) {
    StartMovement();
    UpdateControls();
    return;
  }
  CMovementDialog::OnOK();
}

// 0 is exactly a turn, 1 less, and 2 more, which is also the result when nothing is checked.
std::int64_t CMovement360Degree::ChosenAnswer() {
  if (IsDlgButtonChecked(IDC_MOVEMENT_EXACT) == BST_CHECKED) return 0;
  if (IsDlgButtonChecked(IDC_MOVEMENT_LESS) == BST_CHECKED) return 1;
  return 2;
}

// Runs once after the start and again when the movement has ended. While the motor moves, "exact"
// and "less" cannot be judged yet, so they and OK are disabled; "more" is left enabled.
void CMovement360Degree::UpdateControls() {
  SetDlgItemText(IDC_MOVEMENT_TEXT, WithGear(IDS_MOVEMENT_360_OBSERVE, m_sGear).c_str());
  if (CWnd* mark = GetDlgItem(IDC_MOVEMENT_MARK_TEXT)) mark->ShowWindow(SW_HIDE);
  for (const int id : {IDC_MOVEMENT_EXACT, IDC_MOVEMENT_LESS, IDC_MOVEMENT_MORE}) {
    if (CWnd* radio = GetDlgItem(id)) radio->ShowWindow(SW_SHOW);
  }
  const BOOL ended = IsMoving() ? FALSE : TRUE;
  for (const int id : {IDC_MOVEMENT_EXACT, IDC_MOVEMENT_LESS, IDC_MOVEMENT_OK}) {
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(ended);
  }
}

void CMovement360Degree::OnMore() {
  // More than a turn can be told before the movement ends.
  if (IsMoving()) {
    // ChosenAnswer tests these two first, so the check left from OnInitDialog must not outlive an
    // early "more".
    CheckDlgButton(IDC_MOVEMENT_EXACT, BST_UNCHECKED);
    CheckDlgButton(IDC_MOVEMENT_LESS, BST_UNCHECKED);
  }
  if (CWnd* ok = GetDlgItem(IDC_MOVEMENT_OK)) ok->EnableWindow(TRUE);
}

LRESULT CMovement360Degree::OnMovementEnded(WPARAM, LPARAM) {
  if (!IsEnding()) UpdateControls();
  return 0;
}

// Makes the number of steps that should turn the output shaft once, then reports the end. The end
// is posted even when an entry is missing and no step was made, so the controls do not stay
// disabled.
void CMovement360Degree::Move() {
  CDiagnosticsData* data = Data();
  std::int64_t polarity = 0, pairs = 0;
  if (EntryValue(data, 0x4001, 0x0B, polarity) && EntryValue(data, 0x4001, 3, pairs)) {
    double ratio = 1.0;
    std::uint32_t dwell = 1000, floor = 100;
    bool equal = true;
    if (data->GetGearheadMounted()) {
      equal = data->GetSameSenseOfRotation();
      ratio = data->GetGearRatioValue();
      if (ratio <= 1.0) {
        // Here a ratio of exactly 1 also gets the constant pace; a second value of 2 gives 2000 ms
        // per step.
        dwell = floor = 1000u * static_cast<std::uint16_t>(data->GetGearRatioSecondValue());
      } else {
        floor = FloorForRatio(ratio);
      }
    }
    // Six steps per pole pair, times the ratio, cut to a whole number: ratio 4.4 with 2 pairs
    // gives 52.8, so 52 steps.
    const auto steps = static_cast<std::int64_t>(ratio * static_cast<double>(pairs) * 6.0);
    const bool backwards = (!equal) != (polarity != 0);
    // Forwards runs 2, 3, 4, 5, 6, 1 and backwards 6, 5, 4, 3, 2, 1, so a full round ends on step
    // 1 either way.
    std::int64_t step = backwards ? 6 : 2;
    for (std::int64_t n = 0; n < steps && m_bRunning.load(); ++n) {
      m_pExperiment->SetCommutationStep(step);
      if (!Dwell(dwell)) break;
      dwell = ShrinkDwell(dwell, floor);
      step += backwards ? -1 : 1;
      if (step < 1) step = 6;
      if (step > 6) step = 1;
    }
  }
  // Ended before the window hears of it, so that its controls come back enabled.
  m_bRunning.store(FALSE);
  ::PostMessage(GetSafeHwnd(), kMovementEndedMessage, 0, 0);
}

// --- the window's dialogs -------------------------------------------------------------------------------------

namespace {

// The order matters: the dialog needs its experiment before it is attached, and must be attached
// before DoModal so that an abort can close it. The result of DoModal is not used, as Close passes
// IDOK for a cancel too; the answer comes from the dialog itself.
template <typename Dialog>
void ShowModal(CMovementExperiment& experiment, std::int64_t& answer, std::int64_t* speed) {
  Dialog dialog;
  dialog.SetExperiment(&experiment);
  experiment.AttachDialog(&dialog);
  dialog.DoModal();
  // Detached before it goes: an abort meanwhile waits for this and then finds no dialog.
  experiment.AttachDialog(nullptr);
  answer = dialog.GetAnswer();
  if constexpr (std::is_same_v<Dialog, CDcDirectionOfRotation>) {
    if (speed != nullptr) *speed = dialog.GetSpeed();
  }
}

}  // namespace

// The speed is written for the DC dialog alone; for the other kinds the caller's value stays. The
// returned flag is that of AskUserInterfaceThread and says nothing about the user's answer.
bool CMovementDialogs::ShowMovementDialog(EMovementDialog kind, CMovementExperiment& experiment, std::int64_t& answer,
                                          std::int64_t& speed) {
  return korvel::ui::AskUserInterfaceThread([&] {
    ++m_nOpen;
    switch (kind) {
      case EMovementDialog::kDcDirection: ShowModal<CDcDirectionOfRotation>(experiment, answer, &speed); break;
      case EMovementDialog::kEcDirection: ShowModal<CEcDirectionOfRotation>(experiment, answer, nullptr); break;
      case EMovementDialog::kMovement360: ShowModal<CMovement360Degree>(experiment, answer, nullptr); break;
    }
    --m_nOpen;
  });
}
