#include "simulator/app/SimulatorDialog.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <cstdio>
#include <string>

#include "common/about/ApplicationInformation.h"
#include "platform/resources/resources.h"
#include "platform/text/codec.h"
#include "platform/ui/frame.h"
#include "resource.h"

namespace korvel::simulator {

namespace {

// Icon 128 of the program's resources, every size it holds.
QIcon ProgramIcon() {
  const korvel::resources::FileResource* file =
      korvel::resources::FindFile(korvel::resources::kTypeIcon, korvel::resources::ResId(IDR_MAINFRAME));
  QIcon icon;
  if (file == nullptr || file->data.empty()) return icon;
  QImage image;
  if (image.loadFromData(file->data.data(), static_cast<int>(file->data.size()), "ICO"))
    icon.addPixmap(QPixmap::fromImage(image));
  return icon;
}

// What goes wrong with the simulation file goes to standard error as one line, from any thread.
void ReportProblem(const std::string& problem) { std::fprintf(stderr, "VantraSimulator: %s\n", problem.c_str()); }

}  // namespace

CAboutDlg::CAboutDlg(CWnd* parent) : CDialog(IDD_ABOUTBOX, parent), m_Link(nullptr, false) {}

BOOL CAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CApplicationInformation information(u"VantraSimulator.exe", u"Vantra Simulator");
  if (CWnd* version = GetDlgItem(IDC_VERSION)) version->SetWindowText(information.GetVersionText(true, false));
  if (CWnd* legal = GetDlgItem(IDC_LEGAL)) {
    legal->SetWindowText(information.GetLegalText());
  }
  m_Link.SetTarget(kProductPageUrl);
  m_Link.SubclassDlgItem(IDC_PRODUCT_LINK, this);
  if (QWidget* widget = GetWidget()) widget->setWindowIcon(ProgramIcon());
  return TRUE;
}

BEGIN_MESSAGE_MAP(CVantraSimulatorDlg, CDialog)
ON_MESSAGE(WM_SYSCOMMAND, &CVantraSimulatorDlg::OnSysCommand)
ON_WM_CONTEXTMENU()
ON_WM_CLOSE()
END_MESSAGE_MAP()

CVantraSimulatorDlg::CVantraSimulatorDlg(CWnd* parent) : CDialog(IDD_VANTRASIMULATOR_DIALOG, parent) {
  // Bold, 30 units high, the dialog face of the swiss family; default character set and qualities.
  constexpr BYTE kDefaultCharSet = 1, kDefaultPrecision = 0, kDefaultQuality = 0, kSwissFamily = 0x20;
  m_BoldFont.CreateFont(30, 0, 0, 0, FW_BOLD, FALSE, FALSE, 0, kDefaultCharSet, kDefaultPrecision, kDefaultPrecision,
                        kDefaultQuality, kSwissFamily, reinterpret_cast<LPCWSTR>(u"MS Shell Dlg 2"));
}

CVantraSimulatorDlg::~CVantraSimulatorDlg() {
  // The controller goes before the file it stores into.
  m_Simulator.reset();
  m_File.reset();
}

void CVantraSimulatorDlg::SetConnection(std::string pipePath, std::string simulationFile) {
  m_PipePath = std::move(pipePath);
  m_SimulationFile = std::move(simulationFile);
}

BOOL CVantraSimulatorDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetProgramIcon();
  if (QWidget* widget = GetWidget(); widget != nullptr && m_StartMinimised) {
    ModifyStyleEx(0, WS_EX_NOACTIVATE);
    widget->setAttribute(Qt::WA_ShowWithoutActivating);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect space = screen->availableGeometry();
      const QRect frame = widget->frameGeometry();
      widget->move(space.right() + 1 - frame.width(), space.top());
    }
    widget->setWindowState(widget->windowState() | Qt::WindowMinimized);
  }

  m_Simulator = std::make_unique<CSimulator>();
  m_File = std::make_unique<CSimulationFile>(m_SimulationFile);
  m_File->SetProblemReport(ReportProblem);
  // A file that does not load leaves the controller without objects; it still runs, and says why.
  std::string problem;
  OpenSimulationFile(m_Simulator->Device(), *m_File, m_Language, m_Identity, &problem);
  if (!problem.empty()) {
    ReportProblem(problem);
    SetDlgItemText(IDC_STATUS, reinterpret_cast<LPCWSTR>(korvel::text::Utf8ToUtf16(problem).c_str()));
  }
  // A name that is not a plain pipe name leaves the pipe uncreated: the dialog still runs, nobody connects.
  const korvel::system::Status serving = m_Simulator->Start(m_PipePath);
  m_Serving = serving == korvel::system::Status::Ok;
  if (serving == korvel::system::Status::AlreadyExists) {
    // Another program serves the name: it is not taken over, and this controller is reached by nobody.
    const std::string inUse = "the pipe " + m_PipePath + " is in use by another program";
    ReportProblem(inUse);
    SetDlgItemText(IDC_STATUS, reinterpret_cast<LPCWSTR>(korvel::text::Utf8ToUtf16(inUse).c_str()));
  }
  if (m_Serving) ShowDeviceInfo();
  return TRUE;
}

void CVantraSimulatorDlg::ShowDeviceInfo() {
  if (CWnd* product = GetDlgItem(IDC_PRODUCT)) {
    product->SetFont(&m_BoldFont);
    product->SetWindowText(m_Identity.productName);
  }
  SetDlgItemText(IDC_PORT, reinterpret_cast<LPCWSTR>(korvel::text::Utf8ToUtf16(m_PipePath).c_str()));
  SetDlgItemText(IDC_FILE, reinterpret_cast<LPCWSTR>(korvel::text::Utf8ToUtf16(m_SimulationFile).c_str()));
  if (m_Picture.GetSafeHwnd() == nullptr) m_Picture.SubclassDlgItem(IDC_PICTURE, this);
  m_Picture.SetImageFile(m_Identity.productPicture, RGB(255, 255, 255), 0, 0, 255);
  m_Picture.Refresh();
}

void CVantraSimulatorDlg::SetProgramIcon() {
  if (QWidget* widget = GetWidget()) widget->setWindowIcon(ProgramIcon());
}

LRESULT CVantraSimulatorDlg::OnSysCommand(WPARAM command, LPARAM) {
  std::u16string aboutText;
  if ((command & 0xFFF0) == kAboutCommand && korvel::resources::LoadString(IDS_ABOUTBOX, aboutText) &&
      !aboutText.empty()) {
    CAboutDlg about(this);
    about.DoModal();
    return 0;
  }
  return Default();
}

void CVantraSimulatorDlg::OnContextMenu(CWnd*, CPoint point) {
  std::u16string aboutText;
  if (!korvel::resources::LoadString(IDS_ABOUTBOX, aboutText) || aboutText.empty()) return;
  CMenu menu;
  if (!menu.CreatePopupMenu() ||
      !menu.AppendMenu(MF_STRING, kAboutCommand, reinterpret_cast<LPCWSTR>(aboutText.c_str()))) {
    return;
  }
  // A system command, not a WM_COMMAND: no window is asked whether it is enabled.
  if (const UINT command = menu.TrackPopupMenuCommand(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, nullptr))
    SendMessage(WM_SYSCOMMAND, command);
}

// The close box and Alt+F4 reach the dialog as this one close request; it ends the dialog as Alt+F4 does.
void CVantraSimulatorDlg::OnClose() { EndDialog(IDOK); }

void CVantraSimulatorDlg::RequestClose() { SendMessage(WM_CLOSE); }

}  // namespace korvel::simulator
