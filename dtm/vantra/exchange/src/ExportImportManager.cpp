#include "dtm/vantra/exchange/ExportImportManager.h"

#include <unistd.h>

#include "common/MessageDialog.h"
#include "dtm/vantra/exchange/CommunicationWrapper.h"
#include "dtm/vantra/exchange/ExchangeResources.h"
#include "dtm/vantra/exchange/ExportImportFactory.h"
#include "dtm/vantra/exchange/ParameterDevice.h"
#include "platform/process/per_process.h"
#include "platform/system/clock.h"

namespace {

constexpr std::size_t kFilterCapacity = 400;
constexpr std::size_t kExtensionCapacity = 10;
constexpr std::size_t kTitleCapacity = 200;
// How long a wait for a process's end goes before this thread answers the worker's questions.
constexpr DWORD kServeStep = 5;

void ShowOk(const CStdStr<WCHAR>& text) { ShowMessageDialog(0, text); }

// Yes/No with the information icon; true for Yes.
bool AskYes(unsigned textId) {
  return ShowMessageDialog(3, CStdStr<WCHAR>(textId), CStdStr<WCHAR>(), CStdStr<WCHAR>(),
                           CStdStr<WCHAR>(IDS_EXCHANGE_CONTINUE_QUESTION)) == korvel::common::IDYES;
}

std::size_t LastSeparator(const CStdStr<WCHAR>& path) {
  const std::size_t back = path.rfind(u'\\');
  const std::size_t slash = path.rfind(u'/');
  if (back == CStdStr<WCHAR>::npos) return slash;
  if (slash == CStdStr<WCHAR>::npos) return back;
  return std::max(back, slash);
}

}  // namespace

CParameterExportImportManager::CParameterExportImportManager() : m_pClock(&korvel::system::Clock::Process()) {
  m_pWrapper = std::make_unique<CExportImportCommunicationWrapper>();
  CreateFactory();
  m_pReportHandling = std::make_unique<CParameterExportImportReportHandling>();
  m_pReportHandling->SetManager(this);
  m_pFactory->AttachReport(m_pReportHandling.get());
}

CParameterExportImportManager::~CParameterExportImportManager() {
  // The processes stop (and are waited for) with the factory, before the report they write into goes.
  m_pFactory.reset();
  m_pReportHandling.reset();
  m_pWrapper.reset();
}

int CParameterExportImportManager::CreateFactory() {
  m_pFactory.reset();
  m_pFactory = std::make_unique<CParameterExportImportFactory>();
  m_pFactory->SetCommunicationWrapper(m_pWrapper.get());
  m_pFactory->SetContext(m_pContext);
  m_pFactory->AttachReport(m_pReportHandling.get());
  return 1;
}

CStdStr<WCHAR> CParameterExportImportManager::GetText(Text text) const {
  struct Row {
    const char16_t* builtIn;
    unsigned id;
  };
  static constexpr Row kRows[] = {
      {u"Process is running.\nParameter export can not be started.", IDS_EXCHANGE_UPLOAD_RUNNING},
      {u"Failed starting parameter export.", IDS_EXCHANGE_UPLOAD_NOT_STARTED},
      {u"Process is running.\nParameter Import can not be started.", IDS_EXCHANGE_DOWNLOAD_RUNNING},
      {u"Failed starting Parameter Import.", IDS_EXCHANGE_DOWNLOAD_NOT_STARTED},
  };
  const Row& row = kRows[static_cast<int>(text)];
  if (m_textMode == 0) return CStdStr<WCHAR>(row.builtIn);
  if (m_textMode == 1) return CStdStr<WCHAR>(row.id);
  return CStdStr<WCHAR>();
}

int CParameterExportImportManager::Begin(Kind kind, const CStdStr<WCHAR>& path, const CStdStr<WCHAR>& target,
                                         bool showMessages) {
  CParameterExportImportCallback* callback = m_pCallback;
  m_pCallback = nullptr;
  // The text of the situation for the kind: an export's and an import's by the text mode, a conversion's
  // from the string table.
  const auto textOf = [&](Text exportText, Text importText, unsigned conversionId) {
    if (kind == Kind::Conversion) return CStdStr<WCHAR>(conversionId);
    return GetText(kind == Kind::Export ? exportText : importText);
  };
  const auto runningText = [&] {
    return textOf(Text::ExportRunning, Text::ImportRunning, IDS_EXCHANGE_CONVERSION_RUNNING);
  };
  const auto failedText = [&] {
    return textOf(Text::ExportNotStarted, Text::ImportNotStarted, IDS_EXCHANGE_CONVERSION_NOT_STARTED);
  };
  if (IsProcessRunning()) {
    if (showMessages) ShowOk(runningText());
    return 0;
  }
  if (!m_pFactory) {
    if (showMessages) ShowOk(failedText());
    return 0;
  }
  if (kind != Kind::Conversion && m_pReportHandling) m_pReportHandling->Reset();
  int selected = 0;
  switch (kind) {
    case Kind::Export: selected = m_pFactory->SelectExport(path); break;
    case Kind::Import: selected = m_pFactory->SelectImport(path); break;
    case Kind::Conversion: selected = m_pFactory->SelectConversion(path, target); break;
  }
  if (!selected) {
    if (showMessages) ShowOk(CStdStr<WCHAR>(IDS_EXCHANGE_FORMAT_NOT_SUPPORTED));
    return 0;
  }
  CParameterDevice* device = m_pFactory->GetParameterDevice();
  CParameterProcessBase* process = m_pFactory->GetCurrentProcess();
  int ready = 0;
  if (CParameterExport* e = m_pFactory->GetCurrentExport(); e != nullptr) {
    ready = e->SetParameterDevice(device);
    e->SetPath(path);
  } else if (CParameterImport* i = m_pFactory->GetCurrentImport(); i != nullptr) {
    ready = i->SetParameterDevice(device);
    i->SetPath(path);
  } else if (CParameterConversion* c = m_pFactory->GetCurrentConversion(); c != nullptr) {
    ready = c->SetParameterDevice(device);
    c->SetPaths(path, target);
  }
  if (process != nullptr) process->SetCallback(callback);
  if (!ready || process == nullptr || !process->Prepare() || !process->Start()) {
    if (process != nullptr) process->SetCallback(nullptr);
    if (showMessages) ShowOk(failedText());
    return 0;
  }
  return 1;
}

int CParameterExportImportManager::StartExport(const CStdStr<WCHAR>& path, bool showMessages) {
  return Begin(Kind::Export, path, CStdStr<WCHAR>(), showMessages);
}
int CParameterExportImportManager::StartImport(const CStdStr<WCHAR>& path, bool showMessages) {
  return Begin(Kind::Import, path, CStdStr<WCHAR>(), showMessages);
}
int CParameterExportImportManager::StartConversion(const CStdStr<WCHAR>& source, const CStdStr<WCHAR>& target,
                                                   bool showMessages) {
  return Begin(Kind::Conversion, source, target, showMessages);
}
int CParameterExportImportManager::StartExport(const CStdStr<WCHAR>& path, CParameterExportImportCallback* callback,
                                               bool showMessages) {
  m_pCallback = callback;
  return Begin(Kind::Export, path, CStdStr<WCHAR>(), showMessages);
}
int CParameterExportImportManager::StartImport(const CStdStr<WCHAR>& path, CParameterExportImportCallback* callback,
                                               bool showMessages) {
  m_pCallback = callback;
  return Begin(Kind::Import, path, CStdStr<WCHAR>(), showMessages);
}
int CParameterExportImportManager::StartConversion(const CStdStr<WCHAR>& source, const CStdStr<WCHAR>& target,
                                                   CParameterExportImportCallback* callback, bool showMessages) {
  m_pCallback = callback;
  return Begin(Kind::Conversion, source, target, showMessages);
}

int CParameterExportImportManager::Stop(Kind kind) {
  if (!m_pFactory) return 0;
  CParameterProcessBase* process = nullptr;
  switch (kind) {
    case Kind::Export: process = m_pFactory->GetCurrentExport(); break;
    case Kind::Import: process = m_pFactory->GetCurrentImport(); break;
    case Kind::Conversion: process = m_pFactory->GetCurrentConversion(); break;
  }
  if (process == nullptr) return 0;
  std::int32_t state = IPEI_IDLE;
  process->GetState(state);
  if (state != IPEI_RUNNING) return 1;
  return process->Stop();
}
int CParameterExportImportManager::StopExport() { return Stop(Kind::Export); }
int CParameterExportImportManager::StopImport() { return Stop(Kind::Import); }
int CParameterExportImportManager::StopConversion() { return Stop(Kind::Conversion); }

int CParameterExportImportManager::IsProcessRunning() {
  if (!m_pFactory) return 0;
  std::int32_t state = IPEI_IDLE;
  m_pFactory->GetCurrentState(state);
  return state == IPEI_RUNNING ? 1 : 0;
}

int CParameterExportImportManager::WaitForResult(int& result) {
  if (!m_pFactory) return 0;
  std::int32_t state = IPEI_IDLE;
  for (;;) {
    m_pFactory->GetCurrentState(state);
    if (state != IPEI_RUNNING) break;
    // The process's end wakes the wait; between its steps this thread answers what the worker asks of it
    // meanwhile (a message box).
    CParameterProcessBase* process = m_pFactory->GetCurrentProcess();
    if (process != nullptr && process->AwaitEnd(*m_pClock, kServeStep)) continue;
    if (process == nullptr) m_pClock->Sleep(kServeStep);
    korvel::process::ServeWhileWaiting();
  }
  if (state == IPEI_IDLE) return 0;
  result = state == IPEI_SUCCEEDED ? 1 : 0;
  return 1;
}

int CParameterExportImportManager::RunWithoutDialog(Kind kind, const CStdStr<WCHAR>& path, bool showMessages) {
  if (!Begin(kind, path, CStdStr<WCHAR>(), showMessages)) return 0;
  int result = 0;
  WaitForResult(result);
  std::int32_t state = IPEI_IDLE;
  m_pFactory->GetCurrentState(state);
  return state == IPEI_SUCCEEDED ? 1 : 0;
}

int CParameterExportImportManager::Export(const CStdStr<WCHAR>& path, bool showDialog, bool showCommentDialog,
                                          bool commentEditable, bool showMessages) {
  if (!showDialog || m_pDialogs == nullptr) return RunWithoutDialog(Kind::Export, path, showMessages);
  bool confirmed = true;
  if (showCommentDialog && m_pFactory) {
    CStdStr<WCHAR> createdBy = m_pFactory->GetCreatedBy();
    CStdStr<WCHAR> description = m_pFactory->GetDescription();
    confirmed = m_pDialogs->RunCommentDialog(commentEditable, createdBy, description);
    if (confirmed) {
      m_pFactory->SetCreatedBy(createdBy);
      m_pFactory->SetDescription(description);
    }
  }
  if (m_pFactory) m_pFactory->SetAllStates(IPEI_IDLE);
  if (!confirmed) {
    if (m_pFactory) m_pFactory->SetAllStates(IPEI_STOPPED);
    return 1;
  }
  return m_pDialogs->RunProgressDialog(*this, IExportImportDialogs::ProcessKind::Export, path, CStdStr<WCHAR>(),
                                       showMessages)
             ? 1
             : 0;
}

int CParameterExportImportManager::Import(const CStdStr<WCHAR>& path, bool showDialog, bool showMessages,
                                          bool confirm) {
  if (confirm && !AskYes(IDS_EXCHANGE_IMPORT_QUESTION)) {
    if (m_pFactory) m_pFactory->SetAllStates(IPEI_STOPPED);
    return 0;
  }
  if (!showDialog || m_pDialogs == nullptr) return RunWithoutDialog(Kind::Import, path, showMessages);
  return m_pDialogs->RunProgressDialog(*this, IExportImportDialogs::ProcessKind::Import, path, CStdStr<WCHAR>(),
                                       showMessages)
             ? 1
             : 0;
}

int CParameterExportImportManager::RestoreDefault(bool showMessages, bool confirm) {
  if (confirm && !AskYes(IDS_EXCHANGE_RESTORE_QUESTION)) return 0;
  if (m_pFactory && !IsProcessRunning() && m_pFactory->SelectRestoreImport()) {
    CParameterImport* process = m_pFactory->GetCurrentImport();
    process->SetParameterDevice(m_pFactory->GetParameterDevice());
    return process->RestoreDefaultParameters(showMessages);
  }
  if (showMessages) ShowOk(CStdStr<WCHAR>(IDS_EXCHANGE_RESTORE_FAILED));
  return 0;
}

int CParameterExportImportManager::GetExportImportState(std::int32_t& state) {
  if (!m_pFactory) return 0;
  return m_pFactory->GetCurrentState(state);
}

int CParameterExportImportManager::GetExportImportProcessText(std::uint32_t id, CStdStr<WCHAR>& text) {
  if (!m_pFactory || id > 0xFFFF) return 0;
  for (CParameterProcessBase* process : {static_cast<CParameterProcessBase*>(m_pFactory->GetCurrentExport()),
                                         static_cast<CParameterProcessBase*>(m_pFactory->GetCurrentImport()),
                                         static_cast<CParameterProcessBase*>(m_pFactory->GetCurrentConversion())}) {
    if (process != nullptr && process->GetProcessText(id, text)) return 1;
  }
  return 0;
}

int CParameterExportImportManager::GetProcessMessageIds(std::vector<std::uint32_t>& ids) {
  ids.clear();
  CParameterProcessBase* process = m_pFactory ? m_pFactory->GetCurrentProcess() : nullptr;
  if (process != nullptr) process->GetProcessMessageIds(ids);
  return 1;
}

int CParameterExportImportManager::GetProcessMessage(std::uint32_t id, CStdStr<WCHAR>& text, bool& isError) {
  CParameterProcessBase* process = m_pFactory ? m_pFactory->GetCurrentProcess() : nullptr;
  return process != nullptr ? process->GetProcessMessage(id, text, isError) : 0;
}

int CParameterExportImportManager::ClearProcessMessages() {
  if (m_pFactory) {
    for (CParameterProcessBase* process : m_pFactory->GetAllProcesses()) process->ClearProcessMessages();
  }
  return 1;
}

int CParameterExportImportManager::HasReport() { return m_pReportHandling && m_pReportHandling->HasReport() ? 1 : 0; }

int CParameterExportImportManager::ShowReport() {
  if (!HasReport()) return 0;
  return m_pReportHandling->ShowReport() ? 1 : 0;
}

namespace {

// The call on the current export, then on the current import; the answer of the last one called (0 with
// neither).
template <class Call>
int OnCurrentFileProcesses(CParameterExportImportFactory* factory, Call call) {
  if (factory == nullptr) return 0;
  int result = 0;
  for (CParameterFileProcess* process : {static_cast<CParameterFileProcess*>(factory->GetCurrentExport()),
                                         static_cast<CParameterFileProcess*>(factory->GetCurrentImport())}) {
    if (process != nullptr) result = call(*process);
  }
  return result;
}

}  // namespace

int CParameterExportImportManager::GetExportImportParameterDictionary(CParameterDictionary* dictionary) {
  return OnCurrentFileProcesses(
      m_pFactory.get(), [dictionary](CParameterFileProcess& p) { return p.GetParameterDictionary(dictionary); });
}

int CParameterExportImportManager::SetExportImportParameterDictionary(CParameterDictionary* dictionary) {
  return OnCurrentFileProcesses(
      m_pFactory.get(), [dictionary](CParameterFileProcess& p) { return p.SetParameterDictionary(dictionary); });
}

int CParameterExportImportManager::SetOption(int mode) {
  m_textMode = mode;
  return 1;
}

int CParameterExportImportManager::SetReportKind(int kind) {
  if (!m_pReportHandling) return 0;
  m_pReportHandling->htmlDisplay = kind;
  return 1;
}

int CParameterExportImportManager::GetReportKind() const {
  return m_pReportHandling ? m_pReportHandling->htmlDisplay : 0;
}

int CParameterExportImportManager::SetReportOption(int flag) {
  if (!m_pReportHandling) return 0;
  m_pReportHandling->showIndexColumns = flag;
  return 1;
}

int CParameterExportImportManager::SetDeviceFamily(const CStdStr<WCHAR>& familyName) {
  if (!m_pFactory || IsProcessRunning()) return 0;
  return m_pFactory->SetDeviceFamily(familyName);
}

int CParameterExportImportManager::SetContext(CApplicationAdjustment* context) {
  m_pContext = context;
  if (m_pFactory) m_pFactory->SetContext(context);
  return 1;
}

int CParameterExportImportManager::SetDeviceOption(IExportImportCommunicationModel* model) {
  m_pDeviceOption = model;
  m_pWrapper->SetCommunicationModel(model);
  return 1;
}

int CParameterExportImportManager::SetLabel(const CStdStr<WCHAR>& label) {
  m_sLabel = label;
  return 1;
}

void CParameterExportImportManager::SetParameterDirectory(const CStdStr<WCHAR>& path) {
  if (path.empty()) return;
  const bool endsWithSeparator = path.back() == u'\\' || path.back() == u'/';
  const bool hasThreeCharacterEnding = path.size() >= 4 && path[path.size() - 4] == u'.';
  if (endsWithSeparator || !hasThreeCharacterEnding) {
    m_sParameterDirectory = path;
  } else {
    const std::size_t separator = LastSeparator(path);
    m_sParameterDirectory = separator == CStdStr<WCHAR>::npos ? CStdStr<WCHAR>() : path.substr(0, separator);
  }
  if (m_sParameterDirectory.empty()) return;
  CStdStr<char> narrow;
  AssignWideToNarrow(narrow, m_sParameterDirectory.c_str());
  if (chdir(narrow.c_str()) != 0) {
    // A folder that does not exist stays the initial folder of the next dialog only.
  }
}

int CParameterExportImportManager::GetParameterDirectory(CStdStr<WCHAR>& directory) {
  if (m_sParameterDirectory.empty()) return 0;
  directory = m_sParameterDirectory;
  return 1;
}

bool CParameterExportImportManager::IsAsciiFormat(const CStdStr<WCHAR>& ending) const {
  if (!m_pFactory) return false;
  const CStdStr<WCHAR> name = CStdStr<WCHAR>(u"Dummy.") + ending;
  CParameterFile* file = nullptr;
  if (!m_pFactory->FindFileClass(name, file) || file == nullptr) return false;
  // Only a three-character ending finds its own class.
  if (ending.size() != 3) return false;
  return file->IsAscii();
}

bool CParameterExportImportManager::BuildFilter(const std::vector<CStdStr<WCHAR>>& descriptions,
                                                const std::vector<CStdStr<WCHAR>>& endings, bool asciiOnly,
                                                CStdStr<WCHAR>& filter, CStdStr<WCHAR>& defaultExtension) {
  filter.clear();
  defaultExtension.clear();
  if (descriptions.size() != endings.size()) return false;
  bool any = false;
  for (std::size_t i = 0; i < endings.size(); ++i) {
    if (asciiOnly && !IsAsciiFormat(endings[i])) continue;
    if (!any) defaultExtension = endings[i].substr(0, kExtensionCapacity - 1);
    any = true;
    const CStdStr<WCHAR> pattern = CStdStr<WCHAR>(u"*.") + endings[i];
    CStdStr<WCHAR> entry = descriptions[i] + u" (" + pattern + u")";
    entry.push_back(u'\0');
    entry += pattern;
    entry.push_back(u'\0');
    // The entry, and the closing NUL after it, must fit the filter's 400 characters.
    if (filter.size() + entry.size() + 1 > kFilterCapacity) continue;
    filter += entry;
  }
  if (any) filter.push_back(u'\0');
  return any;
}

int CParameterExportImportManager::SelectFile(bool save, CStdStr<WCHAR>& path, const CStdStr<WCHAR>& title,
                                              bool asciiOnly) {
  SetParameterDirectory(path);
  if (!m_pFactory || m_pDialogs == nullptr) return 0;
  std::vector<CStdStr<WCHAR>> descriptions;
  std::vector<CStdStr<WCHAR>> endings;
  if (save) {
    m_pFactory->GetExportFormats(descriptions, endings);
  } else {
    m_pFactory->GetImportFormats(descriptions, endings);
  }
  const CStdStr<WCHAR> defaultEnding = endings.empty() ? CStdStr<WCHAR>() : endings.front();
  CStdStr<WCHAR> filter;
  CStdStr<WCHAR> extension;
  if (!BuildFilter(descriptions, endings, asciiOnly, filter, extension)) return 0;
  CStdStr<WCHAR> chosen = path;
  if (!m_pDialogs->ChooseFile(save, filter, title.substr(0, kTitleCapacity - 1), save ? extension : CStdStr<WCHAR>(),
                              m_sParameterDirectory, chosen)) {
    return 0;
  }
  if (save) {
    const std::size_t separator = LastSeparator(chosen);
    const CStdStr<WCHAR> name = separator == CStdStr<WCHAR>::npos ? chosen : chosen.substr(separator + 1);
    if (name.find(u'.') == CStdStr<WCHAR>::npos) chosen += CStdStr<WCHAR>(u".") + defaultEnding;
  }
  path = chosen;
  SetParameterDirectory(path);
  return 1;
}

int CParameterExportImportManager::SelectExportParameterFile(CStdStr<WCHAR>& path, const CStdStr<WCHAR>& title,
                                                             bool asciiOnly) {
  return SelectFile(true, path, title, asciiOnly);
}

int CParameterExportImportManager::SelectImportParameterFile(CStdStr<WCHAR>& path, const CStdStr<WCHAR>& title,
                                                             bool asciiOnly) {
  return SelectFile(false, path, title, asciiOnly);
}
