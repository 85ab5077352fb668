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

CStdStr<WCHAR> ManagerLabel(const CParameterProcessBase& process) {
  const CParameterExportImportReportHandling* report = process.GetReportHandling();
  if (report == nullptr || report->GetManager() == nullptr) return CStdStr<WCHAR>();
  return report->GetManager()->GetLabel();
}

void CopyDictionary(const CParameterDictionary& from, CParameterDictionary& to) {
  to = from;
  to.ResolveReferences();
}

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

int CParameterDictionaryParameterExport::Work() {
  RunningFlag* running = GetRunningFlag();
  CParameterDictionary local;
  if (Running(running) && !m_pFile->ReadFromFile(this, GetDescriptionStream(), running)) return 0;
  if (Running(running) && !m_pFile->ReadDictionary(local)) return 0;
  m_pFile->GetFilter(local);
  int result = 1;
  if (Running(running) && !m_pParameterDevice->ReadParameterDictionary(local, this, running)) result = 0;
  korvel::exchange::CopyDictionary(local, m_dictionary);
  return result;
}

int CParameterDictionaryParameterImport::Work() {
  RunningFlag* running = GetRunningFlag();
  m_pFile->GetFilter(m_dictionary);
  if (!Running(running)) return 1;
  int result = 1;
  if (!m_pParameterDevice->WriteParameterDictionary(m_dictionary, this, running)) result = 0;
  // A failed write pass is not stored: the controller keeps what it had stored.
  if (result != 0 && !m_pParameterDevice->StoreParameters()) result = 0;
  if (!m_pParameterDevice->ResetDevice()) result = 0;
  return result;
}

template <class Base, class File, const char16_t* ClassName>
int CFlagsFileProcess<Base, File, ClassName>::Work() {
  RunningFlag* running = this->GetRunningFlag();
  if (!Running(running)) return 1;
  File& file = *this->m_pFile;
  if constexpr (!CProfileContainerProcess<Base, File>::kExport) {
    if (!file.Read(this, this->m_sPath, running)) return 0;
    return file.ReadDictionary(this->m_dictionary);
  } else {
    CEddFileInfo header;
    header.Reset();
    if (!file.ReadFromFile(this, this->GetDescriptionStream(), running) || !file.ReadFileHeader(header) ||
        !korvel::exchange::FillFileHeader(this, header, this->m_sPath, running)) {
      return 0;
    }
    int result = 1;
    if (!file.GetFilter(this->m_dictionary)) result = 0;
    if (!file.WriteFileHeader(header)) result = 0;
    if (!file.WriteActualValues(this->m_dictionary, running)) result = 0;
    if (!file.Write(this, this->m_sPath, running)) result = 0;
    return result;
  }
}

template class CFlagsFileProcess<CParameterExport, CBrcfParameterFile, kBrcfExportName>;
template class CFlagsFileProcess<CParameterExport, CBrafParameterFile, kBrafExportName>;
template class CFlagsFileProcess<CParameterImport, CBrcfParameterFile, kBrcfImportName>;
template class CFlagsFileProcess<CParameterImport, CBrafParameterFile, kBrafImportName>;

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

CVtcParameterExport::CVtcParameterExport() : CProfileContainerProcess(u"CVantraParameterDevice") {
  AddClassTag(u"CVtcParameterExport");
  CloseWithSummary();
}

int CVtcParameterExport::Work() {
  RunningFlag* running = GetRunningFlag();
  if (!Running(running)) return 1;
  CEddFileInfo header;
  header.Reset();
  CParameterDictionary local;
  if (!m_pFile->ReadTemplate(this, GetDescriptionStream(), true) || !m_pFile->GetDictionary(local, true) ||
      !m_pFile->ReadFileHeader(header) || !korvel::exchange::FillFileHeader(this, header, m_sPath, running)) {
    return 0;
  }
  int result = 1;
  if (Running(running) && !m_pParameterDevice->ReadParameterDictionary(local, this, running)) result = 0;
  if (Running(running)) {
    local.ClampAllValues();
    if (!m_pFile->WriteFileHeader(header)) result = 0;
    if (!m_pFile->WriteActualValues(local, running)) result = 0;
  }
  if (Running(running) && !m_pFile->Write(this, m_sPath, running)) result = 0;
  return result;
}

CVtcParameterImport::CVtcParameterImport() : CProfileContainerProcess(u"CVantraParameterDevice") {
  AddClassTag(u"CVtcParameterImport");
  CloseWithSummary();
}
CVtcParameterImport::~CVtcParameterImport() { CZubThread::Stop(); }

int CVtcParameterImport::RestoreDefaultParameters(bool showMessages) {
  return korvel::exchange::RestoreWithMessages(*this, m_pParameterDevice, showMessages);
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
