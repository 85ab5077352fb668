/*
 * Runs a parameter export, import or conversion on a worker thread, and reads or writes the
 * parameter file it works with. Start launches the thread, and Run takes it through notice of
 * start, report, Work, optional summary and notice of end, after which AwaitEnd can return. Texts
 * and messages are stored in maps under m_TextLock and the sink gets only their ids, which it
 * turns back into text through the getters. Parameter files wrap a subclass's ReadFromFile and
 * WriteToFile, so that an exception becomes a reported file error and a result of 0.
 */
#include "dtm/vantra/exchange/ParameterProcess.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

#include "common/FileVersion.h"
#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ExchangeResources.h"
#include "dtm/vantra/exchange/ExportImportFactory.h"
#include "platform/archive/DiskFile.h"
#include "platform/com/runtime.h"
#include "platform/system/clock.h"
#include "platform/system/folders.h"
#include "platform/text/codec.h"

namespace {

// Keeps the text ids, counted from 1, within 16 bits; a text or message beyond this number is
// refused.
constexpr std::size_t kMaxTexts = 65535;

}  // namespace

// Matches whole names only: "CParameterFile" is found in "-CParameterFile-" but not in
// "-CParameterFileX-". The class text must therefore have a dash on both sides of a name, at its
// ends too.
bool IsKindOfClassText(const CStdStr<WCHAR>& classText, const CStdStr<WCHAR>& className) {
  return classText.Find((u"-" + className + u"-").c_str()) >= 0;
}

// ---- CParameterProcessBase ---------------------------------------------------------------------------

CParameterProcessBase::CParameterProcessBase() { AddClassTag(u"CParameterProcessBase"); }

CParameterProcessBase::~CParameterProcessBase() { CZubThread::Stop(); }

// Returns 1 when the thread was started. Otherwise the state from before the call is put back and
// the result is 0.
int CParameterProcessBase::Start() {
  {
    // Cleared before the thread exists: a short run could end before Start returns, and clearing
    // the flag afterwards would wipe out its end and leave AwaitEnd waiting.
    std::lock_guard<std::mutex> lock(m_EndLock);
    m_bRunEnded = false;
  }
  std::int32_t previous = IPEI_IDLE;
  {
    korvel::CLockGuard<korvel::CMutex> guard(m_StateLock);
    previous = m_state;
    // Set ahead of the thread for the same reason: set later, it could overwrite the end state
    // that the worker has already stored.
    m_state = IPEI_RUNNING;
  }
  if (CZubThread::Start() != 0) return 1;
  korvel::CLockGuard<korvel::CMutex> guard(m_StateLock);
  m_state = previous;
  return 0;
}

// Each call makes a new description stream, even when it then fails, so the content of the former
// one is lost. Without a factory or a device version the result is 0; the GetDeviceVersion of this
// class gives none, so success needs a process that supplies one.
int CParameterProcessBase::Prepare() {
  m_pDescriptionStream = std::make_unique<CMemFile>(1024);
  std::uint16_t words[4] = {};
  if (m_pFactory == nullptr || !GetDeviceVersion(words[0], words[1], words[2], words[3])) return 0;
  return m_pFactory->FillDescription(words[0], words[1], words[2], words[3], *m_pDescriptionStream);
}

int CParameterProcessBase::GetProcessName(CStdStr<WCHAR>&) { return 0; }

int CParameterProcessBase::GetDeviceVersion(std::uint16_t&, std::uint16_t&, std::uint16_t&, std::uint16_t&) {
  return 0;
}

// A stop outranks the result: a stopped run ends as IPEI_STOPPED even if Work returned success.
int CParameterProcessBase::SetEndState(int result, int stopped) {
  korvel::CLockGuard<korvel::CMutex> guard(m_StateLock);
  m_state = stopped != 0 ? IPEI_STOPPED : (result != 0 ? IPEI_SUCCEEDED : IPEI_ERROR);
  return 0;
}

void CParameterProcessBase::ReportEnd(int result, int stopped) {
  if (m_pCallback != nullptr) m_pCallback->NotifyEnd(stopped != 0 ? 0 : result, stopped);
}

// Turns steps into thousandths of the total. With a total of 8, an offset of 2 and 3 steps, 5 / 8
// * 1000 gives 625.
void CParameterProcessBase::ReportProgress(std::uint32_t steps) {
  if (m_pCallback == nullptr) return;
  // A pass over nothing (a write pass over read-only objects) has a total of 0: no step is done yet.
  if (m_progressTotal == 0) {
    m_pCallback->NotifyProgress(0);
    return;
  }
  const std::uint32_t done = steps + m_progressOffset;
  // Computed in floating point, since an integer quotient would stay 0 until the total is reached.
  const double perMille = static_cast<double>(done) / static_cast<double>(m_progressTotal) * 1000.0;
  // Exceptions that count two steps per object (the axis data) go past the total: the sink's range ends
  // at 1000.
  m_pCallback->NotifyProgress(perMille > 1000.0 ? 1000u : static_cast<unsigned>(perMille));
}

// Without a sink nothing is stored, as nobody would learn the id. A process name, if there is one,
// is put in front, as in "name: text".
int CParameterProcessBase::AddProcessText(const CStdStr<WCHAR>& text) {
  if (m_pCallback == nullptr) return 0;
  CStdStr<WCHAR> name;
  CStdStr<WCHAR> stored = text;
  if (GetProcessName(name) && !name.empty()) stored.Format(u"%s: %s", name.c_str(), text.c_str());
  std::uint16_t id = 0;
  {
    korvel::CLockGuard<korvel::CMutex> guard(m_TextLock);
    if (m_processTexts.size() >= kMaxTexts) return 0;
    id = static_cast<std::uint16_t>(m_processTexts.size() + 1);
    m_processTexts[id] = stored;
  }
  // Called after the lock is released, so that a sink can fetch the text by its id during the
  // notice without meeting a held m_TextLock.
  return m_pCallback->NotifyProcessText(id);
}

// Unlike a process text, a message is stored even when no sink is set, and can be read later
// through GetProcessMessageIds; the result is then 0 all the same.
int CParameterProcessBase::AddProcessMessage(const CStdStr<WCHAR>& text, bool isError) {
  std::uint32_t id = 0;
  {
    korvel::CLockGuard<korvel::CMutex> guard(m_TextLock);
    // Errors and other messages share one sequence of ids: after one error and two others the next
    // id is 4, whichever map it goes into. This keeps ids unique only as long as both maps are
    // cleared together.
    const std::size_t count = m_errorMessages.size() + m_otherMessages.size();
    if (count >= kMaxTexts) return 0;
    id = static_cast<std::uint32_t>(count + 1);
    (isError ? m_errorMessages : m_otherMessages)[id] = text;
  }
  return m_pCallback != nullptr ? m_pCallback->NotifyMessage(id) : 0;
}

int CParameterProcessBase::GetState(std::int32_t& state) {
  korvel::CLockGuard<korvel::CMutex> guard(m_StateLock);
  // The stored state counts only once the thread no longer runs; until then the answer is
  // IPEI_RUNNING.
  state = IsRunning() ? IPEI_RUNNING : m_state;
  return 1;
}

void CParameterProcessBase::SetState(std::int32_t state) {
  korvel::CLockGuard<korvel::CMutex> guard(m_StateLock);
  m_state = state;
}

int CParameterProcessBase::GetProcessText(std::uint32_t id, CStdStr<WCHAR>& text) const {
  // Must come before the cast to 16 bits, which would turn 65537 into 1 and return another text.
  if (id > kMaxTexts) return 0;
  korvel::CLockGuard<korvel::CMutex> guard(m_TextLock);
  const auto found = m_processTexts.find(static_cast<std::uint16_t>(id));
  if (found == m_processTexts.end()) return 0;
  text = found->second;
  return 1;
}

int CParameterProcessBase::GetProcessMessage(std::uint32_t id, CStdStr<WCHAR>& text, bool& isError) const {
  if (id > kMaxTexts) return 0;
  korvel::CLockGuard<korvel::CMutex> guard(m_TextLock);
  if (const auto e = m_errorMessages.find(id); e != m_errorMessages.end()) {
    text = e->second;
    isError = true;
    return 1;
  }
  if (const auto o = m_otherMessages.find(id); o != m_otherMessages.end()) {
    text = o->second;
    isError = false;
    return 1;
  }
  return 0;
}

void CParameterProcessBase::GetProcessMessageIds(std::vector<std::uint32_t>& ids) const {
  korvel::CLockGuard<korvel::CMutex> guard(m_TextLock);
  // The map serves to sort: errors {2} and others {1, 3} come out as 1, 2, 3, the order in which
  // they were added. Its bool values are not read.
  std::map<std::uint32_t, bool> all;
  for (const auto& entry : m_errorMessages) all[entry.first] = true;
  for (const auto& entry : m_otherMessages) all[entry.first] = false;
  ids.clear();
  for (const auto& entry : all) ids.push_back(entry.first);
}

int CParameterProcessBase::ClearProcessTexts() {
  korvel::CLockGuard<korvel::CMutex> guard(m_TextLock);
  m_processTexts.clear();
  return 1;
}

int CParameterProcessBase::ClearProcessMessages() {
  korvel::CLockGuard<korvel::CMutex> guard(m_TextLock);
  m_errorMessages.clear();
  m_otherMessages.clear();
  return 1;
}

void CParameterProcessBase::GetReportTitle(CStdStr<WCHAR>& title) const {
  title.clear();
  if (m_pReportHandling == nullptr) return;
  const IParameterExportImportManagerView* manager = m_pReportHandling->GetManager();
  const int mode = manager != nullptr ? manager->GetTextMode() : 0;
  struct Titles {
    const char16_t* english;
    unsigned id;
  };
  static constexpr Titles kTitles[] = {{u"Parameter Export Report", IDS_EXCHANGE_UPLOAD_REPORT},
                                       {u"Parameter Import Report", IDS_EXCHANGE_DOWNLOAD_REPORT},
                                       {u"Parameter Conversion Report", IDS_EXCHANGE_CONVERSION_REPORT}};
  // The rows are picked by the numeric value of Kind, so their order must follow that enumeration.
  // A text mode other than 0 or 1 leaves the title empty.
  const Titles& row = kTitles[static_cast<int>(m_kind)];
  if (mode == 0) title = row.english;
  if (mode == 1) title = CStdStr<WCHAR>(row.id);
}

// Accepts both kinds of slash. A path without one gives an empty text, not the path itself.
CStdStr<WCHAR> CParameterProcessBase::GetFileName(const CStdStr<WCHAR>& path) {
  const auto last = path.find_last_of(u"/\\");
  if (last == CStdStr<WCHAR>::npos) return CStdStr<WCHAR>();
  return CStdStr<WCHAR>(path.substr(last + 1));
}

int CParameterProcessBase::GetModuleVersionText(CStdStr<WCHAR>& text) {
  const std::string path = korvel::system::OwnModulePath();
  if (path.empty()) return 0;
  const CStdStr<WCHAR> wide = Utf8ToWide(CStdStr<char>(path));
  text = GetFileDescription(wide) + u" " + GetFileVersionNumber(wide);
  return 1;
}

// The thread's body. A run that can't start still sends its start and end notices, so that a sink
// and AwaitEnd see it finish, here with the state IPEI_ERROR. Messages of earlier runs are cleared
// only when a summary is wanted, whereas BeginRun clears the process texts each time.
DWORD CParameterProcessBase::Run() {
  if (!CanRun()) {
    EndUnpreparedRun();
    RenewFiles();
    return 0;
  }
  BeginRun();
  if (m_bSummary) ClearProcessMessages();
  RenewFiles();
  SetProgressTotal(0);
  SetProgressOffset(0);
  OpenRunReport();
  const int result = Work();
  // The summary comes before the end notice: a stopped run has done nothing.
  if (m_bSummary) korvel::exchange::AddSummaryMessage(*this, m_bRunning.load() != FALSE ? result : 0);
  EndRunAndForget(result);
  AfterRun();
  RenewFiles();
  return 0;
}

void CParameterProcessBase::SetCurrentNetworkName(const CStdStr<WCHAR>& name) {
  m_sNetworkName = name;
  if (m_pReportHandling != nullptr) m_pReportHandling->SetCurrentNetworkName(name);
}

void CParameterProcessBase::BeginRun() {
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  // S_FALSE means COM was already initialised on this thread, and that call too must be matched by
  // CoUninitialize. After a failure there must be no such call, hence the flag.
  m_bComInitialised = hr == S_OK || hr == S_FALSE;
  if (m_pCallback != nullptr) m_pCallback->NotifyStart();
  ClearProcessTexts();
}

void CParameterProcessBase::EndUnpreparedRun() {
  BeginRun();
  EndRun(0, 0);
  m_pCallback = nullptr;
}

void CParameterProcessBase::EndRunAndForget(int result) {
  // A stop is recognised by m_bRunning having been cleared during the run. It has to be read here,
  // before EndRun clears the flag itself.
  EndRun(result, m_bRunning.load() == FALSE ? 1 : 0);
  // The sink serves one run only; the next one needs it set again.
  m_pCallback = nullptr;
}

void CParameterProcessBase::EndRun(int result, int stopped) {
  // The sink hears of the end before the state is stored, so it should take the outcome from the
  // notice's arguments, not from GetState.
  ReportEnd(result, stopped);
  SetEndState(result, stopped);
  if (m_bComInitialised) CoUninitialize();
  m_bComInitialised = false;
  m_bRunning.store(FALSE);
  {
    // Changed under the lock, so that a waiter which has just tested the flag can't miss the
    // wake-up that follows.
    std::lock_guard<std::mutex> lock(m_EndLock);
    m_bRunEnded = true;
  }
  m_Ended.notify_all();
}

// Returns false when the time runs out first, and the worker then goes on. After true the thread
// has been stopped as well.
bool CParameterProcessBase::AwaitEnd(korvel::system::Clock& clock, DWORD milliseconds) {
  {
    std::unique_lock<std::mutex> lock(m_EndLock);
    if (!clock.WaitFor(lock, m_Ended, milliseconds, [this] { return m_bRunEnded; })) return false;
  }
  // What the worker does after its end notice (building its files anew) takes no time to wait for.
  CZubThread::Stop();
  return true;
}

CParameterExport::CParameterExport() {
  m_kind = Kind::Export;
  AddClassTag(u"CParameterExport");
}

CParameterImport::CParameterImport() {
  m_kind = Kind::Import;
  AddClassTag(u"CParameterImport");
}

CParameterConversion::CParameterConversion() {
  m_kind = Kind::Conversion;
  AddClassTag(u"CParameterConversion");
}

// ---- CParameterFile ----------------------------------------------------------------------------------

CParameterFile::CParameterFile() { AddClassTag(u"CParameterFile"); }
CParameterFile::~CParameterFile() = default;

int CParameterFile::ReadFromFile(CParameterProcessBase*, CFile*, RunningFlag*) { return 0; }
int CParameterFile::WriteToFile(CParameterProcessBase*, CFile*, RunningFlag*) { return 0; }

namespace {

// The path Read or Write of a file works on, from the start of the call to its end.
class OpenPathScope {
 public:
  OpenPathScope(CStdStr<WCHAR>& slot, const CStdStr<WCHAR>& path) : m_slot(slot) { m_slot = path; }
  // Runs on every way out, so a later NameOf doesn't report a path that is no longer being worked
  // on.
  ~OpenPathScope() { m_slot.clear(); }
  OpenPathScope(const OpenPathScope&) = delete;
  OpenPathScope& operator=(const OpenPathScope&) = delete;

 private:
  CStdStr<WCHAR>& m_slot;
};

}  // namespace

int CParameterFile::Read(CParameterProcessBase* process, const CStdStr<WCHAR>& path, RunningFlag* running) {
  const OpenPathScope scope(m_sOpenPath, path);
  // Set before the file is opened and kept after the call, so that messages name this file even
  // when reading fails or when they are reported later.
  m_sLoadedName = path;
  CDiskFile file;
  if (!file.Open(korvel::text::Utf16ToUtf8(path), CDiskFile::modeRead)) {
    ReportFileError(1, path, CStdStr<WCHAR>(IDS_EXCHANGE_OPEN_FAILED));
    return 0;
  }
  PrepareDiskFile(file);
  try {
    return ReadFromFile(process, &file, running);
  } catch (...) {
    // No exception leaves Read; whatever the parser or a subclass throws is reported as a parse
    // failure.
    ReportFileError(1, path, CStdStr<WCHAR>(IDS_EXCHANGE_PARSE_FAILED));
    return 0;
  }
}

// Takes the path being read or written first, then the file's own name, then the description, so a
// file without a name can still be reported.
CStdStr<WCHAR> CParameterFile::NameOf(const CFile* file) const {
  if (!m_sOpenPath.empty()) return m_sOpenPath;
  if (file != nullptr) {
    CStdStr<WCHAR> name(file->GetFileName());
    if (!name.empty()) return name;
  }
  return m_sDescription;
}

CStdStr<WCHAR> CParameterFile::GetReportName() const { return m_sLoadedName.empty() ? m_sDescription : m_sLoadedName; }

namespace {

// Whether `path` lies straight in the user's personal folder (both as the system resolves them).
bool InPersonalFolder(const std::string& path) {
  // Compares resolved folders, so a path through a symbolic link matches too. Of
  // "/home/u/Documents/a.xml" the part "/home/u/Documents/" is resolved; a file in a subfolder
  // doesn't count. A folder that can't be resolved gives false.
  const std::string personal = korvel::system::DocumentsFolder();
  const auto slash = path.rfind('/');
  if (personal.empty() || slash == std::string::npos) return false;
  std::unique_ptr<char, decltype(&std::free)> folder(realpath(path.substr(0, slash + 1).c_str(), nullptr), &std::free);
  std::unique_ptr<char, decltype(&std::free)> home(realpath(personal.c_str(), nullptr), &std::free);
  return folder && home && std::strcmp(folder.get(), home.get()) == 0;
}

}  // namespace

int CParameterFile::Write(CParameterProcessBase* process, const CStdStr<WCHAR>& path, RunningFlag* running) {
  // The file is written under a new name beside the old one and takes its place (and its mode) only when
  // complete, so a failed or stopped write leaves what was stored before.
  const OpenPathScope scope(m_sOpenPath, path);
  const std::string target = korvel::text::Utf16ToUtf8(path);
  CDiskFile file;
  // Files straight in the personal folder are created with private access; elsewhere the user's
  // umask decides.
  const auto access = InPersonalFolder(target) ? CDiskFile::Access::Private : CDiskFile::Access::Umask;
  if (!file.CreateBeside(target, access)) {
    ReportFileError(2, path, CStdStr<WCHAR>(IDS_EXCHANGE_CREATE_FAILED));
    return 0;
  }
  PrepareDiskFile(file);
  int result = 0;
  // A full disk or a failing device ends the writing here, not the worker thread.
  try {
    result = WriteToFile(process, &file, running);
  } catch (...) {
    result = 0;
    ReportFileError(2, path, CStdStr<WCHAR>(IDS_EXCHANGE_ERROR_STORING_FILE));
  }
  // A plain 0 from WriteToFile gets no report here, so a subclass has to report its own reason.
  // The WriteToFile of this class returns 0, which means that without an override nothing is ever
  // stored.
  if (result == 0) {
    file.Discard();
    return 0;
  }
  if (!file.CommitOver(target)) {
    ReportFileError(2, path, CStdStr<WCHAR>(IDS_EXCHANGE_ERROR_STORING_FILE));
    return 0;
  }
  return 1;
}

int CParameterFile::ReportFileError(std::int32_t kind, const CStdStr<WCHAR>& path, const CStdStr<WCHAR>& text) {
  if (m_pReportHandling == nullptr) return 0;
  m_pReportHandling->SetFileError(kind, path, text);
  return 1;
}

int CParameterFile::ReportFileMessage(std::int32_t kind, const CStdStr<WCHAR>& place, std::uint16_t index,
                                      std::uint8_t subIndex, const CStdStr<WCHAR>& text) {
  if (m_pReportHandling == nullptr) return 0;
  m_pReportHandling->AddFileMessage(
      CParameterExportImportFileMessage{kind, GetReportName(), place, index, subIndex, text});
  return 1;
}

// For an error that belongs to no single entry: label and value stay empty and only the text says
// what happened.
int CParameterFile::ReportObjectError(const CStdStr<WCHAR>& text) {
  if (m_pReportHandling == nullptr) return 0;
  m_pReportHandling->AddObjectError(3, 0xFFFF, 0xFF, CStdStr<WCHAR>(), CStdStr<WCHAR>(), -1, text);
  return 1;
}

namespace korvel::exchange {

int AddSummaryMessage(CParameterProcessBase& process, int result) {
  CParameterExportImportReportHandling* report = process.GetReportHandling();
  if (report == nullptr || process.GetKind() == CParameterProcessBase::Kind::Conversion) return 0;
  const IParameterExportImportManagerView* manager = report->GetManager();
  const int mode = manager != nullptr ? manager->GetTextMode() : 0;
  // Each array is indexed by the text mode, 0 or 1. A failed import in mode 1 takes failed[1] of
  // kImport, IDS_EXCHANGE_DOWNLOAD_FAILED_MESSAGE, and is stored as an error.
  struct Row {
    unsigned succeeded[2];
    unsigned failed[2];
  };
  static constexpr Row kExport = {{IDS_EXCHANGE_EXPORTED, IDS_EXCHANGE_UPLOADED},
                                  {IDS_EXCHANGE_EXPORT_FAILED_MESSAGE, IDS_EXCHANGE_UPLOAD_FAILED_MESSAGE}};
  static constexpr Row kImport = {{IDS_EXCHANGE_IMPORTED, IDS_EXCHANGE_DOWNLOADED},
                                  {IDS_EXCHANGE_IMPORT_FAILED_MESSAGE, IDS_EXCHANGE_DOWNLOAD_FAILED_MESSAGE}};
  // Guards the array index below; with any other mode no summary is added.
  if (mode != 0 && mode != 1) return 0;
  const Row& row = process.GetKind() == CParameterProcessBase::Kind::Export ? kExport : kImport;
  const unsigned id = result != 0 ? row.succeeded[mode] : row.failed[mode];
  return process.AddProcessMessage(CStdStr<WCHAR>(id), result == 0);
}

}  // namespace korvel::exchange

// Having no process counts as success, so code that works without one need not treat the missing
// text as a failure.
int AddProcessTextTo(const CStdStr<WCHAR>& text, CParameterProcessBase* process) {
  return process == nullptr ? 1 : process->AddProcessText(text);
}
