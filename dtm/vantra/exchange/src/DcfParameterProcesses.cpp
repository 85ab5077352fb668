#include "dtm/vantra/exchange/DcfParameterProcesses.h"

#include "dtm/vantra/exchange/CommunicationWrapper.h"
#include "dtm/vantra/exchange/DcfParameterFile.h"
#include "dtm/vantra/exchange/DeviceFileSections.h"
#include "dtm/vantra/exchange/LrpParameterFile.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "dtm/vantra/exchange/ParameterDevice.h"
#include "platform/archive/archive.h"

namespace {

bool Going(const RunningFlag* running) { return korvel::exchange::IsRunning(running); }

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

}  // namespace

// ---- the DCF export -----------------------------------------------------------------------------------

CDcfParameterExport::CDcfParameterExport() {
  AddClassTag(u"CDcfParameterExport");
  m_pTarget = std::make_unique<CDcfParameterFile>();
}
CDcfParameterExport::~CDcfParameterExport() { CZubThread::Stop(); }

int CDcfParameterExport::GetFileFormat(CStdStr<WCHAR>& description, CStdStr<WCHAR>& ending) {
  return FormatOf(m_pTarget.get(), description, ending);
}

int CDcfParameterExport::GetDeviceVersion(std::uint16_t& s, std::uint16_t& h, std::uint16_t& n, std::uint16_t& v) {
  return VersionOf(m_pParameterDevice, s, h, n, v);
}

DWORD CDcfParameterExport::Run() {
  if (m_pParameterDevice == nullptr || !m_pParameterFile || !m_pTarget || GetDescriptionStream() == nullptr) {
    EndUnpreparedRun();
    m_pTarget = std::make_unique<CDcfParameterFile>();
    return 0;
  }
  BeginRun();
  m_pTarget = std::make_unique<CDcfParameterFile>();
  SetProgressTotal(0);
  SetProgressOffset(0);
  korvel::exchange::OpenProcessReport(*this, m_pParameterDevice, {m_pTarget.get(), m_pParameterFile.get()}, m_sPath,
                                      korvel::exchange::ReportDeviceText::DeviceText, true);
  const int result = Work(IsKindOfClassText(m_pParameterFile->GetClassText(), u"CDcfParameterFile"));
  EndRunAndForget(result);
  m_pTarget = std::make_unique<CDcfParameterFile>();
  return 0;
}

int CDcfParameterExport::Work(bool updatePath) {
  RunningFlag* running = GetRunningFlag();
  CMemFile* stream = GetDescriptionStream();
  CFileInfo fileInfo;
  CToolInfos toolInfos;
  CDummyUsage dummy;
  CDeviceInfo deviceInfo;
  CComments comments;
  CDeviceCommissioning commissioning;
  CObjectDictionary dictionary;
  dictionary.filter.allowInternal = 1;
  if (Going(running)) {
    if (!m_pParameterFile->ReadFromFile(this, stream, running)) return 0;
    // On the update path the target is the same template, loaded into a file of its own.
    if (updatePath && !m_pTarget->ReadFromFile(this, stream, running)) return 0;
  }
  CCANopenParameterFile& source = *m_pParameterFile;
  if (Going(running) && !source.ReadFileInfo(this, &fileInfo, running)) return 0;
  if (Going(running) && !source.ReadObjectDictionary(this, &dictionary, running)) return 0;
  if (Going(running) && !source.ReadDeviceInfo(this, &deviceInfo, running)) return 0;
  if (Going(running) && !source.ReadComments(this, &comments, running)) return 0;
  if (Going(running) && !FillFileInfo(this, m_sPath, &fileInfo, running)) return 0;
  if (Going(running) && !FillToolInfos(running, &toolInfos)) return 0;
  if (Going(running) && !FillDeviceCommissioning(this, running, &commissioning)) return 0;
  int result = 1;
  if (Going(running) && !m_pParameterDevice->ReadObjectDictionary(dictionary, this, running)) result = 0;
  if (updatePath) {
    if (Going(running) && !m_pTarget->WriteFileInfo(this, &fileInfo, running)) result = 0;
    if (Going(running) && !m_pTarget->WriteToolInfos(this, &toolInfos, running)) result = 0;
    if (Going(running) && !m_pTarget->WriteDeviceCommissioning(this, &commissioning, running)) result = 0;
    if (Going(running) && !m_pTarget->WriteObjectDictionary(this, &dictionary, running)) result = 0;
  } else if (Going(running) && !m_pTarget->BuildNewFile(&fileInfo, &toolInfos, &commissioning, &comments, &deviceInfo,
                                                        &dummy, &dictionary, running)) {
    result = 0;
  }
  if (Going(running) && !m_pTarget->Write(this, m_sPath, running)) result = 0;
  return result;
}

// ---- the imports --------------------------------------------------------------------------------------

int CObjectFileParameterImport::GetDeviceVersion(std::uint16_t& s, std::uint16_t& h, std::uint16_t& n,
                                                 std::uint16_t& v) {
  return VersionOf(m_pParameterDevice, s, h, n, v);
}

int CObjectFileParameterImport::WriteIntoController(CObjectDictionary& dictionary, const std::uint16_t words[4]) {
  RunningFlag* running = GetRunningFlag();
  CCANopenParameterDevice& device = *m_pParameterDevice;
  int result = 1;
  if (Going(running)) {
    // A file that cannot be brought to the controller's version writes nothing and resets nothing.
    if (!device.ConvertParameters(dictionary, words)) return 0;
  }
  if (Going(running) && !device.WriteObjectDictionary(dictionary, this, running)) result = 0;
  if (Going(running) && result != 0) {
    if (!device.StoreAndResetDevice()) result = 0;
  } else if (!device.ResetDevice()) {
    // Stopped, or the write pass failed: the controller comes back with what it had stored.
    result = 0;
  }
  return result;
}

CDcfParameterImport::CDcfParameterImport() {
  AddClassTag(u"CDcfParameterImport");
  m_pFile = std::make_unique<CDcfParameterFile>();
}
CDcfParameterImport::~CDcfParameterImport() { CZubThread::Stop(); }
int CDcfParameterImport::GetFileFormat(CStdStr<WCHAR>& description, CStdStr<WCHAR>& ending) {
  return FormatOf(m_pFile.get(), description, ending);
}

DWORD CDcfParameterImport::Run() {
  if (m_pParameterDevice == nullptr || !m_pFile) {
    EndUnpreparedRun();
    m_pFile = std::make_unique<CDcfParameterFile>();
    return 0;
  }
  BeginRun();
  m_pFile = std::make_unique<CDcfParameterFile>();
  SetProgressTotal(0);
  SetProgressOffset(0);
  OpenReport(m_pFile.get());
  RunningFlag* running = GetRunningFlag();
  CObjectDictionary dictionary;
  std::uint16_t words[4] = {};
  int result = 1;
  if (Going(running) && !m_pFile->Read(this, m_sPath, running)) result = 0;
  if (result != 0 && Going(running) && !m_pFile->ReadObjectDictionary(this, &dictionary, running)) result = 0;
  if (result != 0 && Going(running) && !m_pFile->GetFirmwareVersion(words[0], words[1], words[2], words[3])) {
    result = 0;
  }
  if (result != 0) result = WriteIntoController(dictionary, words);
  EndRunAndForget(result);
  m_pFile = std::make_unique<CDcfParameterFile>();
  return 0;
}

CLrpParameterImport::CLrpParameterImport() {
  AddClassTag(u"CLrpParameterImport");
  m_pFile = std::make_unique<CLrpParameterFile>();
}
CLrpParameterImport::~CLrpParameterImport() { CZubThread::Stop(); }
int CLrpParameterImport::GetFileFormat(CStdStr<WCHAR>& description, CStdStr<WCHAR>& ending) {
  const CLrpParameterFile file;
  return FormatOf(&file, description, ending);
}

DWORD CLrpParameterImport::Run() {
  if (m_pParameterDevice == nullptr || !m_pFile || GetDescriptionStream() == nullptr) {
    EndUnpreparedRun();
    m_pFile = std::make_unique<CLrpParameterFile>();
    return 0;
  }
  BeginRun();
  m_pFile = std::make_unique<CLrpParameterFile>();
  SetProgressTotal(0);
  SetProgressOffset(0);
  OpenReport(m_pFile.get());
  const int result = Work();
  EndRunAndForget(result);
  m_pFile = std::make_unique<CLrpParameterFile>();
  return 0;
}

int CLrpParameterImport::Work() {
  RunningFlag* running = GetRunningFlag();
  CDcfParameterFile description;
  CObjectDictionary dictionary;
  std::uint16_t words[4] = {};
  if (Going(running) && !m_pFile->Read(this, m_sPath, running)) return 0;
  if (Going(running) && !description.ReadFromFile(this, GetDescriptionStream(), running)) return 0;
  if (Going(running) && !m_pFile->ReadObjectDictionary(this, &dictionary, running)) return 0;
  if (Going(running) && !description.WriteObjectDictionary(this, &dictionary, running)) return 0;
  if (Going(running) && !description.ReadObjectDictionary(this, &dictionary, running)) return 0;
  if (Going(running) && !description.GetFirmwareVersion(words[0], words[1], words[2], words[3])) return 0;
  return WriteIntoController(dictionary, words);
}
