#include "dtm/vantra/exchange/ProfileContainerProcesses.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "common/MessageDialog.h"
#include "dtm/vantra/exchange/BrafParameterFile.h"
#include "dtm/vantra/exchange/BrcfParameterFile.h"
#include "dtm/vantra/exchange/CANopenParameterProcesses.h"
#include "dtm/vantra/exchange/CommunicationWrapper.h"
#include "dtm/vantra/exchange/DeviceFileSections.h"
#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ExchangeResources.h"
#include "dtm/vantra/exchange/ExchangeTime.h"
#include "dtm/vantra/exchange/ParameterDevice.h"
#include "dtm/vantra/exchange/ParameterDictionaryParameterFile.h"
#include "dtm/vantra/exchange/VtcParameterFile.h"
#include "dtm/vantra/parameters/Labels.h"
#include "dtm/vantra/parameters/ParameterAccess.h"
#include "dtm/vantra/parameters/ParameterDataType.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "dtm/vantra/parameters/ParameterValue.h"
#include "platform/archive/archive.h"

using korvel::exchange::ReportDeviceText;

namespace {

// The objects of the Vantra controller that the digital input check uses.
constexpr std::uint16_t kEnableIndex = 0x4122;
constexpr std::uint8_t kEnableSub = 2;
constexpr std::uint16_t kInputStates = 0x3012;
constexpr std::uint16_t kControlWord = 0x2000;
constexpr std::uint16_t kStatusIndex = 0x2003;
constexpr std::uint16_t kInputPolarity = 0x4120;
constexpr std::uint16_t kInputFunction = 0x4121;

bool Running(RunningFlag* running) { return running != nullptr && running->load() != FALSE; }

CStdStr<WCHAR> LabelOf(const CParameterProcessBase& process) {
  const CParameterExportImportReportHandling* report = process.GetReportHandling();
  if (report == nullptr || report->GetManager() == nullptr) return CStdStr<WCHAR>();
  return report->GetManager()->GetLabel();
}

int VersionOf(CParameterDevice* device, std::uint16_t& s, std::uint16_t& h, std::uint16_t& n, std::uint16_t& v) {
  CExportImportCommunicationWrapper* wrapper = device != nullptr ? device->GetCommunicationWrapper() : nullptr;
  if (wrapper == nullptr) return 0;
  return wrapper->GetVersion(&s, &h, &n, &v, nullptr) ? 1 : 0;
}

int FormatOf(const CParameterFile* file, CStdStr<WCHAR>& description, CStdStr<WCHAR>& ending) {
  if (file == nullptr) return 0;
  description = file->GetDescription();
  ending = file->GetFileEnding();
  return 1;
}

void CopyDictionary(const CParameterDictionary& from, CParameterDictionary& to) {
  to = from;
  to.ResolveReferences();
}

// A temporary one-byte parameter entry for a single object of the controller.
class CByteEntry {
 public:
  CByteEntry() { m_type.SetFromTypeName(u"BYTE"); }
  CParameterEntry& For(std::uint16_t index, std::uint8_t subIndex, std::int64_t value) {
    CParameterValue defaults;
    defaults.SetPlainText(u"0", u"");
    defaults.SetDataType(&m_type);
    CParameterEntry::Description record;
    record.uniqueId = u"InputCheck";
    record.persistentText = u"false";
    record.debugOnlyText = u"false";
    record.index = index;
    record.subIndex = subIndex;
    record.dataType = &m_type;
    record.access = CParameterAccess(korvel::parameters::kAccessReadWrite);
    record.defaultValue = &defaults;
    m_entry = CParameterEntry();
    m_entry.InitFromDescription(CLabels(), record);
    m_entry.SetActualValue(m_entry.DefaultValue());
    m_entry.SetValue(value);
    return m_entry;
  }

 private:
  CParameterSimpleDataType m_type;
  CParameterEntry m_entry;
};

}  // namespace

namespace korvel::exchange {

CStdStr<WCHAR> GetLogonUserName() {
  constexpr std::size_t kMaxName = 256;
  std::string name;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr) {
    name = found->pw_name;
  } else if (const char* user = std::getenv("USER"); user != nullptr) {
    name = user;
  }
  CStdStr<WCHAR> text;
  text.AssignNarrow(name.c_str());
  if (text.size() > kMaxName) text.resize(kMaxName);
  return text;
}

int FillFileHeader(CParameterProcessBase* process, CEddFileInfo& header, const CStdStr<WCHAR>& path,
                   RunningFlag* running) {
  if (process == nullptr || process->GetFactory() == nullptr) return 0;
  if (!Running(running)) return 1;
  header.FileName = CParameterProcessBase::GetFileName(path);
  const TimeValue now = CurrentTime();
  header.SetCreationDate(&now);
  header.FileCreator = GetLogonUserName();
  return 1;
}

int HighestInputNumber(std::uint32_t bits) {
  int number = 0;
  while (bits != 0) {
    ++number;
    bits >>= 1;
  }
  return number;
}

}  // namespace korvel::exchange

// ---- the Brontal processes -----------------------------------------------------------------------------

template <class Base>
CFlagsParameterProcess<Base>::~CFlagsParameterProcess() {
  CZubThread::Stop();
}

template <class Base>
int CFlagsParameterProcess<Base>::SetParameterDevice(CParameterDevice* device) {
  if (!CParameterDevice::IsKindOf(device, u"CBrontalParameterDevice")) return 0;
  m_pParameterDevice = device;
  return 1;
}

template <class Base>
int CFlagsParameterProcess<Base>::GetFileFormat(CStdStr<WCHAR>& description, CStdStr<WCHAR>& ending) {
  return FormatOf(m_pFile.get(), description, ending);
}

template <class Base>
int CFlagsParameterProcess<Base>::GetParameterDictionary(CParameterDictionary* dictionary) {
  if (dictionary == nullptr) return 0;
  CopyDictionary(m_dictionary, *dictionary);
  return 1;
}

template <class Base>
int CFlagsParameterProcess<Base>::SetParameterFilter(CParameterFilter* filter) {
  if (filter == nullptr) return 0;
  m_filter = *filter;
  return 1;
}

template <class Base>
int CFlagsParameterProcess<Base>::CopyDictionaryIn(CParameterDictionary* dictionary) {
  if (dictionary == nullptr) return 0;
  CopyDictionary(*dictionary, m_dictionary);
  return 1;
}

template <class Base>
void CFlagsParameterProcess<Base>::RebuildFile(bool withFilter) {
  m_pFile = NewFile();
  m_pFile->SetLabelLanguage(LabelOf(*this));
  if (withFilter) m_pFile->SetFilter(m_filter);
}

template <class Base>
int CFlagsParameterProcess<Base>::OpenReport(bool dictionaryText) {
  return korvel::exchange::OpenProcessReport(*this, m_pParameterDevice, {m_pFile.get()},
                                             dictionaryText ? CStdStr<WCHAR>(u"Parameter Dictionary") : this->m_sPath,
                                             ReportDeviceText::DeviceName, true);
}

template class CFlagsParameterProcess<CParameterExport>;
template class CFlagsParameterProcess<CParameterImport>;

CParameterDictionaryParameterExport::CParameterDictionaryParameterExport() {
  AddClassTag(u"CParameterDictionaryParameterExport");
  RebuildFile(true);
}
std::unique_ptr<CFlagsParameterFile> CParameterDictionaryParameterExport::NewFile() const {
  return std::make_unique<CParameterDictionaryParameterFile>();
}
int CParameterDictionaryParameterExport::GetDeviceVersion(std::uint16_t& s, std::uint16_t& h, std::uint16_t& n,
                                                          std::uint16_t& v) {
  return VersionOf(m_pParameterDevice, s, h, n, v);
}

DWORD CParameterDictionaryParameterExport::Run() {
  if (m_pParameterDevice == nullptr || !m_pFile || GetDescriptionStream() == nullptr) {
    EndUnpreparedRun();
    RebuildFile(true);
    return 0;
  }
  BeginRun();
  ClearProcessMessages();
  RebuildFile(true);
  SetProgressTotal(0);
  SetProgressOffset(0);
  OpenReport(true);
  RunningFlag* running = GetRunningFlag();
  int result = 1;
  CParameterDictionary local;
  if (Running(running) && !m_pFile->ReadFromFile(this, GetDescriptionStream(), running)) {
    result = 0;
  } else if (Running(running) && !m_pFile->ReadDictionary(local)) {
    result = 0;
  } else {
    m_pFile->GetFilter(local);
    if (Running(running) && !m_pParameterDevice->ReadParameterDictionary(local, this, running)) result = 0;
    CopyDictionary(local, m_dictionary);
  }
  korvel::exchange::AddSummaryMessage(*this, Running(GetRunningFlag()) ? result : 0);
  EndRunAndForget(result);
  RebuildFile(true);
  return 0;
}

int CFlagsFileParameterExport::GetDeviceVersion(std::uint16_t& s, std::uint16_t& h, std::uint16_t& n,
                                                std::uint16_t& v) {
  return VersionOf(m_pParameterDevice, s, h, n, v);
}

DWORD CFlagsFileParameterExport::Run() {
  if (m_pParameterDevice == nullptr || !m_pFile || GetDescriptionStream() == nullptr) {
    EndUnpreparedRun();
    RebuildFile(true);
    return 0;
  }
  BeginRun();
  ClearProcessMessages();
  RebuildFile(true);
  SetProgressTotal(0);
  SetProgressOffset(0);
  OpenReport(false);
  RunningFlag* running = GetRunningFlag();
  int result = 1;
  CEddFileInfo header;
  header.Reset();
  if (Running(running)) {
    if (!m_pFile->ReadFromFile(this, GetDescriptionStream(), running) || !m_pFile->ReadFileHeader(header) ||
        !korvel::exchange::FillFileHeader(this, header, m_sPath, running)) {
      result = 0;
    } else {
      if (!m_pFile->GetFilter(m_dictionary)) result = 0;
      if (!m_pFile->WriteFileHeader(header)) result = 0;
      if (!m_pFile->WriteActualValues(m_dictionary, running)) result = 0;
      if (!m_pFile->Write(this, m_sPath, running)) result = 0;
    }
  }
  korvel::exchange::AddSummaryMessage(*this, Running(GetRunningFlag()) ? result : 0);
  EndRunAndForget(result);
  RebuildFile(true);
  return 0;
}

CBrcfParameterExport::CBrcfParameterExport() {
  AddClassTag(u"CBrcfParameterExport");
  RebuildFile(true);
}
std::unique_ptr<CFlagsParameterFile> CBrcfParameterExport::NewFile() const {
  return std::make_unique<CBrcfParameterFile>();
}

CBrafParameterExport::CBrafParameterExport() {
  AddClassTag(u"CBrafParameterExport");
  RebuildFile(true);
}
std::unique_ptr<CFlagsParameterFile> CBrafParameterExport::NewFile() const {
  return std::make_unique<CBrafParameterFile>();
}

CParameterDictionaryParameterImport::CParameterDictionaryParameterImport() {
  AddClassTag(u"CParameterDictionaryParameterImport");
  RebuildFile(true);
}
std::unique_ptr<CFlagsParameterFile> CParameterDictionaryParameterImport::NewFile() const {
  return std::make_unique<CParameterDictionaryParameterFile>();
}

DWORD CParameterDictionaryParameterImport::Run() {
  if (m_pParameterDevice == nullptr || !m_pFile) {
    EndUnpreparedRun();
    RebuildFile(true);
    return 0;
  }
  BeginRun();
  ClearProcessMessages();
  RebuildFile(true);
  SetProgressTotal(0);
  SetProgressOffset(0);
  OpenReport(true);
  RunningFlag* running = GetRunningFlag();
  m_pFile->GetFilter(m_dictionary);
  int result = 1;
  if (Running(running)) {
    if (!m_pParameterDevice->WriteParameterDictionary(m_dictionary, this, running)) result = 0;
    // A failed write pass is not stored: the controller keeps what it had stored.
    if (result != 0 && !m_pParameterDevice->StoreParameters()) result = 0;
    if (!m_pParameterDevice->ResetDevice()) result = 0;
  }
  // The summary follows the end notice: a stopped run has imported nothing.
  korvel::exchange::AddSummaryMessage(*this, Running(GetRunningFlag()) ? result : 0);
  EndRunAndForget(result);
  RebuildFile(true);
  return 0;
}

DWORD CFlagsFileParameterImport::Run() {
  if (m_pParameterDevice == nullptr || !m_pFile) {
    EndUnpreparedRun();
    RebuildFile(false);
    return 0;
  }
  BeginRun();
  ClearProcessMessages();
  RebuildFile(false);
  SetProgressTotal(0);
  SetProgressOffset(0);
  OpenReport(false);
  RunningFlag* running = GetRunningFlag();
  int result = 1;
  if (Running(running)) {
    if (!m_pFile->Read(this, m_sPath, running)) {
      result = 0;
    } else {
      result = m_pFile->ReadDictionary(m_dictionary);
    }
  }
  korvel::exchange::AddSummaryMessage(*this, Running(GetRunningFlag()) ? result : 0);
  EndRunAndForget(result);
  RebuildFile(false);
  return 0;
}

CBrcfParameterImport::CBrcfParameterImport() {
  AddClassTag(u"CBrcfParameterImport");
  RebuildFile(false);
}
std::unique_ptr<CFlagsParameterFile> CBrcfParameterImport::NewFile() const {
  return std::make_unique<CBrcfParameterFile>();
}

CBrafParameterImport::CBrafParameterImport() {
  AddClassTag(u"CBrafParameterImport");
  RebuildFile(false);
}
std::unique_ptr<CFlagsParameterFile> CBrafParameterImport::NewFile() const {
  return std::make_unique<CBrafParameterFile>();
}
int CBrafParameterImport::RestoreDefaultParameters(bool showMessages) {
  return korvel::exchange::RestoreWithMessages(*this, m_pParameterDevice, showMessages);
}

// ---- the vtc processes ---------------------------------------------------------------------------------

namespace korvel::exchange {

int RestoreWithMessages(CParameterProcessBase& process, CParameterDevice* device, bool showMessages) {
  if (device == nullptr) return 0;
  const bool restored = device->RestoreDefaultParameters(&process, showMessages);
  if (restored) {
    process.AddProcessMessage(CStdStr<WCHAR>(IDS_EXCHANGE_DEFAULTS_RESTORED), false);
  } else {
    process.AddProcessMessage(CStdStr<WCHAR>(IDS_EXCHANGE_RESTORE_FAILED), true);
  }
  return restored ? 1 : 0;
}

}  // namespace korvel::exchange

CVtcParameterExport::CVtcParameterExport() {
  AddClassTag(u"CVtcParameterExport");
  m_pFile = std::make_unique<CVtcParameterFile>();
}
CVtcParameterExport::~CVtcParameterExport() { CZubThread::Stop(); }

int CVtcParameterExport::SetParameterDevice(CParameterDevice* device) {
  if (!CParameterDevice::IsKindOf(device, u"CVantraParameterDevice")) return 0;
  m_pParameterDevice = device;
  return 1;
}
int CVtcParameterExport::GetFileFormat(CStdStr<WCHAR>& description, CStdStr<WCHAR>& ending) {
  return FormatOf(m_pFile.get(), description, ending);
}
int CVtcParameterExport::GetDeviceVersion(std::uint16_t& s, std::uint16_t& h, std::uint16_t& n, std::uint16_t& v) {
  return VersionOf(m_pParameterDevice, s, h, n, v);
}

DWORD CVtcParameterExport::Run() {
  auto rebuild = [this] {
    m_pFile = std::make_unique<CVtcParameterFile>();
    m_pFile->SetLabelLanguage(LabelOf(*this));
  };
  if (m_pParameterDevice == nullptr || !m_pFile || GetDescriptionStream() == nullptr) {
    EndUnpreparedRun();
    rebuild();
    return 0;
  }
  BeginRun();
  ClearProcessMessages();
  rebuild();
  SetProgressTotal(0);
  SetProgressOffset(0);
  korvel::exchange::OpenProcessReport(*this, m_pParameterDevice, {m_pFile.get()}, m_sPath, ReportDeviceText::DeviceName,
                                      true);
  RunningFlag* running = GetRunningFlag();
  int result = 1;
  CEddFileInfo header;
  header.Reset();
  CParameterDictionary local;
  if (Running(running)) {
    if (!m_pFile->ReadTemplate(this, GetDescriptionStream(), true) || !m_pFile->GetDictionary(local, true) ||
        !m_pFile->ReadFileHeader(header) || !korvel::exchange::FillFileHeader(this, header, m_sPath, running)) {
      result = 0;
    } else {
      if (Running(running) && !m_pParameterDevice->ReadParameterDictionary(local, this, running)) result = 0;
      if (Running(running)) {
        local.ClampAllValues();
        if (!m_pFile->WriteFileHeader(header)) result = 0;
        if (!m_pFile->WriteActualValues(local, running)) result = 0;
      }
      if (Running(running) && !m_pFile->Write(this, m_sPath, running)) result = 0;
    }
  }
  korvel::exchange::AddSummaryMessage(*this, Running(GetRunningFlag()) ? result : 0);
  EndRunAndForget(result);
  rebuild();
  return 0;
}

CVtcParameterImport::CVtcParameterImport() {
  AddClassTag(u"CVtcParameterImport");
  m_pFile = std::make_unique<CVtcParameterFile>();
}
CVtcParameterImport::~CVtcParameterImport() { CZubThread::Stop(); }

int CVtcParameterImport::SetParameterDevice(CParameterDevice* device) {
  if (!CParameterDevice::IsKindOf(device, u"CVantraParameterDevice")) return 0;
  m_pParameterDevice = device;
  return 1;
}
int CVtcParameterImport::GetFileFormat(CStdStr<WCHAR>& description, CStdStr<WCHAR>& ending) {
  return FormatOf(m_pFile.get(), description, ending);
}
int CVtcParameterImport::RestoreDefaultParameters(bool showMessages) {
  return korvel::exchange::RestoreWithMessages(*this, m_pParameterDevice, showMessages);
}

DWORD CVtcParameterImport::Run() {
  auto rebuild = [this] {
    m_pFile = std::make_unique<CVtcParameterFile>();
    m_pFile->SetLabelLanguage(LabelOf(*this));
  };
  if (m_pParameterDevice == nullptr || !m_pFile) {
    EndUnpreparedRun();
    rebuild();
    return 0;
  }
  BeginRun();
  ClearProcessMessages();
  rebuild();
  SetProgressTotal(0);
  SetProgressOffset(0);
  korvel::exchange::OpenProcessReport(*this, m_pParameterDevice, {m_pFile.get()}, m_sPath, ReportDeviceText::DeviceName,
                                      true);
  const int result = Work();
  korvel::exchange::AddSummaryMessage(*this, Running(GetRunningFlag()) ? result : 0);
  EndRunAndForget(result);
  rebuild();
  return 0;
}

int CVtcParameterImport::Work() {
  RunningFlag* running = GetRunningFlag();
  CParameterDictionary dictionary;
  std::uint16_t words[4] = {};
  // The whole file is read and checked before anything reaches the controller.
  if (Running(running) && !m_pFile->Read(this, m_sPath, running)) return 0;
  if (Running(running) && !m_pFile->GetDictionary(dictionary, false)) return 0;
  if (Running(running) && !m_pFile->ReadDeviceVersions(words[0], words[1], words[2], words[3])) return 0;
  if (!Running(running)) return 1;
  if (!m_pParameterDevice->ConvertParameterDictionary(dictionary, words)) return 0;
  if (!SafeguardDigitalInputs(dictionary)) return 0;
  int result = m_pParameterDevice->RestoreDefaultParameters(this, false) ? 1 : 0;
  if (result != 0) result = WriteEnableOff(dictionary);
  if (result != 0 && !m_pParameterDevice->WriteParameterDictionary(dictionary, this, running)) result = 0;
  if (result == 0 || !Running(running)) {
    // Storing now would replace the controller's stored parameters with defaults or a half-written set.
    m_pParameterDevice->ReportGeneralError(CStdStr<WCHAR>(IDS_EXCHANGE_NOT_STORED));
    return result;
  }
  return m_pParameterDevice->StoreParameters() ? 1 : 0;
}

int CVtcParameterImport::WriteEnableOff(CParameterDictionary& dictionary) {
  CParameterEntry* entry = dictionary.FindEntry(kEnableIndex, kEnableSub);
  if (entry == nullptr || m_pParameterDevice == nullptr) return 0;
  entry->SetValue(0);
  bool deferred = false;
  const bool written = m_pParameterDevice->WriteParameter(entry, deferred);
  entry->SetValue(m_savedFileValue);
  return written ? 1 : 0;
}

void CVtcParameterImport::SaveEnableValue(CParameterDictionary& dictionary) {
  CParameterEntry* entry = dictionary.FindEntry(kEnableIndex, kEnableSub);
  if (m_pParameterDevice == nullptr || entry == nullptr) return;
  std::int64_t value = 0;
  entry->GetValue(value);
  m_savedFileValue = static_cast<std::uint16_t>(value);
  m_pParameterDevice->ReadParameter(entry);
  value = 0;
  entry->GetValue(value);
  m_savedControllerValue = static_cast<std::uint16_t>(value);
  entry->SetValue(m_savedFileValue);
}

int CVtcParameterImport::SafeguardDigitalInputs(CParameterDictionary& dictionary) {
  SaveEnableValue(dictionary);
  if (m_pParameterDevice == nullptr) return 0;
  if (!WriteEnableOff(dictionary)) return 0;
  CStdStr<WCHAR> text;
  if (CheckDigitalInputs(dictionary, text)) return 1;
  for (;;) {
    int answer = 0;
    if (m_question) {
      answer = m_question(text);
    } else {
      answer = ShowMessageDialog(1, CStdStr<WCHAR>(IDS_EXCHANGE_INPUTS_ENABLE), text,
                                 CStdStr<WCHAR>(IDS_EXCHANGE_INPUTS_HINT));
    }
    if (CheckDigitalInputs(dictionary, text)) return 1;
    if (answer == 2) return RestoreEnableValue(dictionary);
  }
}

int CVtcParameterImport::CheckDigitalInputs(CParameterDictionary& dictionary, CStdStr<WCHAR>& text) {
  if (m_pParameterDevice == nullptr) return 1;
  CByteEntry temporary;
  CParameterEntry& states = temporary.For(kInputStates, 0, 0);
  if (!m_pParameterDevice->ReadParameter(&states)) return 1;
  std::int64_t value = 0;
  states.GetValue(value);
  const std::uint8_t s = static_cast<std::uint8_t>(value & 0xFF);
  bool deferred = false;
  m_pParameterDevice->WriteParameter(&temporary.For(kControlWord, 0, 0), deferred);
  m_pParameterDevice->WriteParameter(&temporary.For(kControlWord, 0, 8), deferred);
  CParameterEntry& status = temporary.For(kStatusIndex, 1, 0);
  if (!m_pParameterDevice->ReadParameter(&status)) return 1;
  value = 0;
  status.GetValue(value);
  if ((value & 0x02) != 0) return 1;
  auto valueOf = [&dictionary](std::uint16_t index) -> std::uint32_t {
    CParameterEntry* entry = dictionary.FindEntry(index, 0);
    std::uint64_t number = 0;
    if (entry == nullptr || !entry->GetValueUInt64(number)) return 0;
    return static_cast<std::uint32_t>(number);
  };
  const std::uint32_t p = valueOf(kInputPolarity);
  const std::uint32_t f = valueOf(kInputFunction);
  std::uint8_t m = 0;
  std::uint8_t q = 0;
  for (int k = 7; k >= 0; --k) {
    const unsigned shift = 4u * static_cast<unsigned>(k);
    const std::uint32_t nibble = (f >> shift) & 0xF;
    if (nibble >= 1 && nibble <= 3) m = static_cast<std::uint8_t>(m | (1u << k));
    if (((p >> shift) & 0x2) != 0) q = static_cast<std::uint8_t>(q | (1u << k));
  }
  const std::uint8_t h = static_cast<std::uint8_t>((q ^ s) & m);
  if (h == 0) return 1;
  CStdStr<WCHAR> number;
  number.Format(u" %i", korvel::exchange::HighestInputNumber(h));
  text = CStdStr<WCHAR>(u"- ") + CStdStr<WCHAR>(IDS_EXCHANGE_DIGITAL_INPUT) + number;
  return 0;
}

int CVtcParameterImport::RestoreEnableValue(CParameterDictionary& dictionary) {
  CParameterEntry* entry = dictionary.FindEntry(kEnableIndex, kEnableSub);
  if (entry == nullptr) return 0;
  entry->SetValue(m_savedControllerValue);
  if (m_pParameterDevice != nullptr) {
    bool deferred = false;
    m_pParameterDevice->WriteParameter(entry, deferred);
  }
  return 0;
}
