#include "dtm/vantra/exchange/DcfParameterProcesses.h"

#include "ReaderMessages.h"
#include "dtm/vantra/exchange/DeviceFileSections.h"
#include "dtm/vantra/exchange/EsiParameterFile.h"
#include "dtm/vantra/exchange/ExchangeResources.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "dtm/vantra/exchange/ParameterDevice.h"
#include "platform/archive/archive.h"

namespace {

bool Going(const RunningFlag* running) { return korvel::exchange::IsRunning(running); }

}  // namespace

// ---- the DCF export -----------------------------------------------------------------------------------

CDcfParameterExport::CDcfParameterExport() { AddClassTag(u"CDcfParameterExport"); }

int CDcfParameterExport::Work() {
  const bool updatePath = IsKindOfClassText(m_pParameterFile->GetClassText(), u"CDcfParameterFile");
  RunningFlag* running = GetRunningFlag();
  CMemFile* stream = GetDescriptionStream();
  CDcfParameterFile& target = *m_pFile;
  CDeviceFileRecords r;
  if (Going(running)) {
    if (!m_pParameterFile->ReadFromFile(this, stream, running)) return 0;
    // On the update path the target is the same template, loaded into a file of its own.
    if (updatePath && !target.ReadFromFile(this, stream, running)) return 0;
  }
  CCANopenParameterFile& source = *m_pParameterFile;
  korvel::exchange::ChooseTheControllersDevice(source, m_pParameterDevice);
  if (Going(running) && !source.ReadFileInfo(this, &r.fileInfo, running)) return 0;
  if (Going(running) && !source.ReadObjectDictionary(this, &r.dictionary, running)) return 0;
  if (Going(running) && !source.ReadDeviceInfo(this, &r.deviceInfo, running)) return 0;
  if (Going(running) && !source.ReadComments(this, &r.comments, running)) return 0;
  if (Going(running) && !FillFileInfo(this, m_sPath, &r.fileInfo, running)) return 0;
  if (Going(running) && !FillToolInfos(running, &r.toolInfos)) return 0;
  if (Going(running) && !FillDeviceCommissioning(this, running, &r.commissioning)) return 0;
  int result = 1;
  if (Going(running) && !m_pParameterDevice->ReadObjectDictionary(r.dictionary, this, running)) result = 0;
  if (updatePath) {
    if (Going(running) && !target.WriteFileInfo(this, &r.fileInfo, running)) result = 0;
    if (Going(running) && !target.WriteToolInfos(this, &r.toolInfos, running)) result = 0;
    if (Going(running) && !target.WriteDeviceCommissioning(this, &r.commissioning, running)) result = 0;
    if (Going(running) && !target.WriteObjectDictionary(this, &r.dictionary, running)) result = 0;
  } else if (Going(running) && !target.BuildNewFile(&r.fileInfo, &r.toolInfos, &r.commissioning, &r.comments,
                                                    &r.deviceInfo, &r.dummy, &r.dictionary, running)) {
    result = 0;
  }
  if (Going(running) && !target.Write(this, m_sPath, running)) result = 0;
  return result;
}

// ---- the imports --------------------------------------------------------------------------------------

template <class File>
int CObjectFileParameterImport<File>::WriteIntoController(CObjectDictionary& dictionary, const std::uint16_t words[4]) {
  RunningFlag* running = this->GetRunningFlag();
  CCANopenParameterDevice& device = *this->m_pParameterDevice;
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

template class CObjectFileParameterImport<CDcfParameterFile>;
template class CObjectFileParameterImport<CLrpParameterFile>;

CDcfParameterImport::CDcfParameterImport() { AddClassTag(u"CDcfParameterImport"); }

int CDcfParameterImport::Work() {
  RunningFlag* running = GetRunningFlag();
  CObjectDictionary dictionary;
  std::uint16_t words[4] = {};
  // The user's file may come from another tool; its values relative to the node id fall back on the
  // controller's node id.
  m_pFile->SetOutsideFile(true);
  std::uint8_t nodeId = 0;
  if (GetNodeId(nodeId)) m_pFile->SetTargetNodeId(nodeId);
  if (Going(running) && !m_pFile->Read(this, m_sPath, running)) return 0;
  if (Going(running) && !m_pFile->ReadObjectDictionary(this, &dictionary, running)) return 0;
  // A file that does not tell its firmware version is taken as one of the controller's version; without
  // that version nothing is written.
  const auto controller = [this](std::uint16_t current[4]) {
    if (GetDeviceVersion(current[0], current[1], current[2], current[3])) return true;
    m_pParameterDevice->ReportGeneralError(CStdStr<WCHAR>(IDS_EXCHANGE_CONVERTING_FAILED));
    return false;
  };
  if (Going(running) && !m_pFile->GetImportFirmwareVersion(words, controller)) return 0;
  return WriteIntoController(dictionary, words);
}

CLrpParameterImport::CLrpParameterImport() { AddClassTag(u"CLrpParameterImport"); }

bool CLrpParameterImport::CanRun() { return CObjectFileParameterImport::CanRun() && GetDescriptionStream() != nullptr; }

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
