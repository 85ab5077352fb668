#include "frame/shell/PlandekApp.h"

#include <iostream>

#include "fdt/typelib/PrivateInterfaces.h"
#include "frame/hosting/FdtContainer.h"
#include "frame/shell/SettingsCleanUp.h"
#include "frame/shell/SplashWnd.h"
#include "platform/com/atl.h"
#include "platform/com/runtime.h"
#include "platform/registry/registry.h"
#include "platform/text/codec.h"
#include "platform/ui/app.h"
#include "resource.h"

namespace {

// The maker's name: the registry key of the profile.
constexpr char16_t kCompanyName[] = u"Korvel";

HRESULT CreateContainer(void* outer, REFIID iid, void** object) {
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  return korvel::com::CComCreator<korvel::com::CComObject<CFdtContainer>>::CreateInstance(nullptr, iid, object);
}

bool IsSwitchDelimiter(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

namespace {
// A text value below HKEY_CLASSES_ROOT equals `expected`.
bool ClassesTextIs(const std::u16string& key, const char16_t* name, const std::u16string& expected) {
  WCHAR text[64] = {};
  DWORD size = sizeof(text);
  return RegGetValueW(HKEY_CLASSES_ROOT, reinterpret_cast<LPCWSTR>(key.c_str()), reinterpret_cast<LPCWSTR>(name),
                      RRF_RT_REG_SZ, nullptr, text, &size) == ERROR_SUCCESS &&
         std::u16string(reinterpret_cast<const char16_t*>(text)) == expected;
}
}  // namespace

HRESULT RegisterAppId(bool registering) {
  // An installation's classes are the machine's: the program's start never changes them (whoever starts it).
  if (registering && !korvel::registry::MachineDirectory().empty()) return S_FALSE;
  // Each write stores the registry again; a start finding the keys in place leaves them alone.
  const std::u16string appId = korvel::com::GuidToString(kPlandekAppId);
  if (registering && ClassesTextIs(u"AppID\\" + appId, nullptr, u"VantraPlandek") &&
      ClassesTextIs(u"AppID\\VantraPlandek.EXE", u"AppID", appId)) {
    return S_OK;
  }
  korvel::com::ModuleRegistration module;
  module.appId = &kPlandekAppId;
  module.appIdName = u"VantraPlandek";
  module.appIdModuleKey = u"VantraPlandek.EXE";
  korvel::com::RegistrationBuilder builder;
  builder.AddModule(module);
  return builder.Apply(registering);
}

bool NamesLocalServerSwitch(const std::u16string& commandLine) {
  std::size_t i = 0;
  while (i < commandLine.size()) {
    while (i < commandLine.size() && IsSwitchDelimiter(commandLine[i])) ++i;
    std::size_t end = i;
    while (end < commandLine.size() && !IsSwitchDelimiter(commandLine[end])) ++end;
    const std::u16string word = commandLine.substr(i, end - i);
    if (word.size() > 1 && (word[0] == u'-' || word[0] == u'/')) {
      std::u16string name = word.substr(1);
      for (char16_t& c : name) c = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
      if (name == u"embedding" || name == u"automation") return true;
    }
    i = end;
  }
  return false;
}

CVantraPlandekApp::CVantraPlandekApp() : CWinApp(reinterpret_cast<LPCWSTR>(u"VantraPlandek")) {}

CVantraPlandekApp::~CVantraPlandekApp() {
  m_pMainWnd = nullptr;
  m_pFrame.reset();
  m_pLoader.reset();
  CPlandekSplashWnd::DiscardPreparedPicture();
}

bool CVantraPlandekApp::StartComServer() {
  m_bComStarted = true;
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    m_bComStarted = false;
    return false;
  }
  IUnknown* factory = nullptr;
  HRESULT hr = korvel::com::CreateClassObject<korvel::com::CComClassFactory>(&CreateContainer, IID_IUnknown,
                                                                             reinterpret_cast<void**>(&factory));
  if (SUCCEEDED(hr)) {
    hr = CoRegisterClassObject(CLSID_FDTContainer, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &m_dwClassCookie);
    factory->Release();
  }
  if (FAILED(hr)) {
    m_bComStarted = false;
    CoUninitialize();
    return false;
  }
  return true;
}

BOOL CVantraPlandekApp::InitInstance() {
  korvel::ui::InitApplication();
  // What the start waits for later is done on threads of their own while the settings and the main window
  // are made: the splash picture is decoded, the font database (which the first bar measuring its texts
  // would fill) is filled and the image plug-ins are loaded.
  CPlandekSplashWnd::PreparePicture(IDB_SPLASH);
  if (!m_pLoader) m_pLoader = std::make_unique<korvel::ui::StartUpLoader>();
  if (!StartComServer()) return FALSE;
  SetRegistryKey(reinterpret_cast<LPCWSTR>(kCompanyName));
  m_pszProfileName = ProgramProfileName();
  // The profile's key is made (kept on disk) before any module runs: a module that makes a key of its own
  // below Software as one that is not kept would otherwise make Software such a key, and nothing of the
  // profile could be kept below it for the rest of the run.
  CRegKey profile;
  profile.Create(HKEY_CURRENT_USER, ProfileKey(reinterpret_cast<LPCWSTR>(u"")).c_str());
  m_pFrame = std::make_unique<CMainFrame>();
  // A start without arguments goes on to the catalog: its DTM modules load while the settings, the main window
  // and its bars are made, and the catalog waits for them. A command line may end the program before.
  CFdtContainerManager* containers = nullptr;
  if (m_CommandLine.empty() && m_pFrame->GetFramework().GetFdtContainerManager(containers)) {
    containers->LoadCatalogModulesAhead();
  }
  const bool settingsExisted = m_pFrame->SettingsFileExists();
  // Settings that do not load have been reported (and a damaged file kept beside): the program goes on
  // with the options it has.
  if (m_CommandLine.empty()) m_pFrame->LoadSettings(true);
  if (!m_pFrame->LoadFrame(IDR_MAINFRAME)) return FALSE;
  m_pMainWnd = m_pFrame.get();
  m_pFrame->SetCommandLine(m_CommandLine);
  bool endProgram = false;
  m_pFrame->ProcessCommandLine(&endProgram);
  if (endProgram) return FALSE;
  if (!m_pFrame->Start()) return FALSE;
  if (NamesLocalServerSwitch(m_CommandLine)) {
    // No other process can reach this process's class table: a hidden server would wait for ever.
    std::cerr << "VantraPlandek: started as a local server, which no client can reach; ending." << std::endl;
    m_pFrame->SendMessage(WM_CLOSE);
    return FALSE;
  }
  // The AppID as data; whether it could be written changes nothing here.
  (void)RegisterAppId(true);
  // The placement kept from the last run, else the first start's.
  if (!m_pFrame->GetFramework().GetFrameLayout().ApplyLoadedPlacement()) {
    m_pFrame->ShowWindow(settingsExisted ? SW_SHOW : SW_SHOWMAXIMIZED);
  }
  m_pFrame->UpdateWindow();
  m_pFrame->RunPostStartActions();
  return TRUE;
}

void CVantraPlandekApp::Run() {
  const auto gone = [this] { return !m_pFrame || m_pFrame->GetSafeHwnd() == nullptr; };
  while (!gone()) korvel::ui::ProcessEventsUntil(gone, 60000);
}

int CVantraPlandekApp::ExitInstance() {
  m_pLoader.reset();
  CPlandekSplashWnd::DiscardPreparedPicture();
  if (m_bComStarted) {
    CoRevokeClassObject(m_dwClassCookie);
    m_dwClassCookie = 0;
    CoUninitialize();
    m_bComStarted = false;
  }
  return CWinApp::ExitInstance();
}

void CVantraPlandekApp::OnAppAbout() {
  if (m_pFrame) m_pFrame->ShowAbout();
}

namespace {
korvel::frame::HelpProduct HelpProductOf(std::u16string product, std::u16string version, int number1, int number2,
                                         int number3, int number4, int internal) {
  korvel::frame::HelpProduct request;
  request.name = product;
  request.version = version;
  const int numbers[] = {number1, number2, number3, number4};
  for (int index = 0; index < 4; ++index) request.numbers[index] = static_cast<WORD>(numbers[index]);
  request.internal = internal != 0;
  return request;
}
}  // namespace

int CVantraPlandekApp::ShowHelp(DWORD helpId, std::u16string product, std::u16string version, int number1, int number2,
                                int number3, int number4, int internal, int command) {
  if (!m_pFrame) return 0;
  return m_pFrame->GetFramework().ForwardHelp(
      helpId, HelpProductOf(std::move(product), std::move(version), number1, number2, number3, number4, internal),
      command);
}

int CVantraPlandekApp::ShowHelpTopic(DWORD helpId, std::u16string product, std::u16string version, int number1,
                                     int number2, int number3, int number4, int internal) {
  if (!m_pFrame) return 0;
  return m_pFrame->GetFramework().ForwardHelpTopic(
      helpId, HelpProductOf(std::move(product), std::move(version), number1, number2, number3, number4, internal));
}
