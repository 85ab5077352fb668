/*
 * Moves parameter values between a controller and an XDC file in both directions: the export fills
 * a description with values read from the device and writes it out, the import reads the file and
 * writes its values to the device. Both treat the main device first and then the networks numbered
 * from 0, with a fresh object dictionary in each pass carrying the values across. Two results
 * travel side by side: a return value of 0 records a failure, while `proceed` set to 0 also ends
 * the remaining passes. The routing of the device is shared state, cleared before the main device,
 * switched per network and cleared again at the end. The running flag is polled between steps, so
 * a stop skips the steps that remain.
 */
#include "dtm/vantra/exchange/XdcParameterProcesses.h"

#include "ReaderMessages.h"
#include "dtm/vantra/exchange/CommunicationWrapper.h"
#include "dtm/vantra/exchange/DeviceFileSections.h"
#include "dtm/vantra/exchange/EsiParameterFile.h"
#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ExchangeResources.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "dtm/vantra/exchange/ParameterDevice.h"
#include "dtm/vantra/exchange/XdcParameterFile.h"
#include "platform/archive/archive.h"

namespace {

bool Going(const RunningFlag* running) { return korvel::exchange::IsRunning(running); }

// The device's name of the network it is routed to names the texts and report records that follow.
void NameRoutedNetwork(CCANopenParameterDevice* device, CParameterProcessBase& process) {
  CStdStr<WCHAR> name;
  // Without a device or a name the current name stays as it was, so a pass calls this after the
  // routing has changed and sets an empty name when it ends.
  if (device != nullptr && device->GetNetworkName(name)) process.SetCurrentNetworkName(name);
}

// A missing device or wrapper counts as a failed clearing. The main device passes give up on that,
// while the final clearing in both Work methods ignores the answer.
bool ClearRouting(CCANopenParameterDevice* device) {
  CExportImportCommunicationWrapper* wrapper = device != nullptr ? device->GetCommunicationWrapper() : nullptr;
  return wrapper != nullptr && wrapper->ClearRoutingParameters();
}

}  // namespace

// ---- the XDC export -----------------------------------------------------------------------------------

CXdcParameterExport::CXdcParameterExport() { AddClassTag(u"CXdcParameterExport"); }

// Returns 1 when no step failed. A stop by itself does not turn the result to 0: the guarded steps
// are skipped, the file is not written, and the result stays what it was.
int CXdcParameterExport::Work() {
  RunningFlag* running = GetRunningFlag();
  CMemFile* stream = GetDescriptionStream();
  if (Going(running) && !m_pParameterFile->ReadFromFile(this, stream, running)) return 0;
  korvel::exchange::ChooseTheControllersDevice(*m_pParameterFile, m_pParameterDevice);
  if (IsKindOfClassText(m_pParameterFile->GetClassText(), u"CXdcParameterFile")) {
    // The description is the document to write: the target loads it too, the parameter file stays.
    if (Going(running) && !m_pFile->ReadFromFile(this, stream, running)) return 0;
  } else {
    m_pFile->LoadSkeleton(this);
  }
  int result = 1;
  int proceed = 1;
  CDeviceInfo info;
  if (Going(running)) {
    // The write is not tried when the read failed. A failure here costs only the result; `proceed`
    // stays 1 and the parameters are still exported.
    if (!m_pParameterFile->ReadDeviceInfo(this, &info, running) || !m_pFile->WriteDeviceInfo(this, &info, running)) {
      result = 0;
    }
  }
  if (Going(running) && !ExportMainDevice(proceed)) result = 0;
  std::int32_t count = 0;
  if (proceed != 0 && Going(running) && m_pParameterFile->GetNodeCount(&count)) {
    for (int node = 0; node < count && Going(running) && proceed != 0; ++node) {
      if (!ExportNetwork(node, proceed)) result = 0;
    }
  }
  SetCurrentNetworkName(CStdStr<WCHAR>());
  ClearRouting(m_pParameterDevice);
  // `proceed` decides about the file, not `result`. If reading the values of network 0 from the
  // device fails, `result` is 0 but network 1 is still exported and the file written, and the
  // caller gets 0 for an export with gaps.
  if (proceed != 0 && Going(running) && !m_pFile->Write(this, m_sPath, running)) result = 0;
  return result;
}

// Failures come in two grades: without cleared routing, file information, dictionary or
// commissioning data there is nothing to build on and `proceed` becomes 0; a failed device read or
// a failed write into the document leaves it at 1.
int CXdcParameterExport::ExportMainDevice(int& proceed) {
  RunningFlag* running = GetRunningFlag();
  CFileInfo fileInfo;
  CDeviceCommissioning commissioning;
  CObjectDictionary dictionary;
  int result = ClearRouting(m_pParameterDevice) ? 1 : 0;
  NameRoutedNetwork(m_pParameterDevice, *this);
  const bool xdcParameterFile = IsKindOfClassText(m_pParameterFile->GetClassText(), u"CXdcParameterFile");
  // Passes the outcome of a preparing step through, so that the && chain below ends at the first
  // failure. After a stop the `!Going` side makes each link true without a call, and `proceed`
  // stays 1.
  const auto reading = [&](bool ok) {
    if (!ok) {
      result = 0;
      proceed = 0;
    }
    return ok;
  };
  if (result == 0) {
    proceed = 0;
  } else if ((!Going(running) || reading(m_pParameterFile->ReadFileInfo(this, &fileInfo, running) != 0)) &&
             (!Going(running) || reading(m_pParameterFile->ReadObjectDictionary(this, &dictionary, running) != 0)) &&
             (!Going(running) || reading(FillFileInfo(this, m_sPath, &fileInfo, running) != 0)) &&
             (!Going(running) || reading(FillDeviceCommissioning(this, running, &commissioning) != 0))) {
    // The dictionary read from the description names the objects; the device read has to come
    // before the dictionary is written into the document below.
    if (Going(running) && !m_pParameterDevice->ReadObjectDictionary(dictionary, this, running)) result = 0;
    // Only a document started from the skeleton needs its entries created; one loaded from an XDC
    // description was read from the same stream as the dictionary. The entries must exist before
    // WriteObjectDictionary.
    if (Going(running) && !xdcParameterFile && !m_pFile->CreateObjectEntries(&dictionary, this)) result = 0;
    if (Going(running) && !m_pFile->WriteFileInfo(this, &fileInfo, running)) result = 0;
    if (Going(running) && !m_pFile->WriteDeviceCommissioning(this, &commissioning, running)) result = 0;
    if (Going(running) && !m_pFile->WriteObjectDictionary(this, &dictionary, running)) result = 0;
  }
  SetCurrentNetworkName(CStdStr<WCHAR>());
  return result;
}

// Same grades of failure as for the main device. The device stays routed to this network on
// return; the next pass selects its own, and Work clears the routing after the last.
int CXdcParameterExport::ExportNetwork(int node, int& proceed) {
  RunningFlag* running = GetRunningFlag();
  CFileInfo fileInfo;
  CDeviceCommissioning commissioning;
  CObjectDictionary dictionary;
  int result = 1;
  if (Going(running) && !m_pParameterDevice->SelectRemoteNetwork(static_cast<std::uint8_t>(node))) result = 0;
  // Has to follow SelectRemoteNetwork, since the name asked for is that of the network now routed
  // to.
  NameRoutedNetwork(m_pParameterDevice, *this);
  auto* source = m_pParameterFile.get();
  if (result == 0) {
    proceed = 0;
  } else if (Going(running) && (!source->ReadNodeFileInfo(this, node, &fileInfo, running) ||
                                !source->ReadNodeObjectDictionary(this, node, &dictionary, running) ||
                                !FillFileInfo(this, m_sPath, &fileInfo, running))) {
    result = 0;
    proceed = 0;
  } else if (Going(running)) {
    FillDeviceCommissioning(this, running, &commissioning);
    if (!m_pParameterDevice->ReadObjectDictionary(dictionary, this, running)) result = 0;
    if (Going(running) && !m_pFile->WriteNodeFileInfo(node, &fileInfo, running)) result = 0;
    if (Going(running) && !m_pFile->WriteNodeDeviceCommissioning(node, &commissioning, running)) result = 0;
    if (Going(running) && !m_pFile->WriteNodeObjectDictionary(this, node, &dictionary, running)) result = 0;
  }
  SetCurrentNetworkName(CStdStr<WCHAR>());
  return result;
}

// ---- the XDC import -----------------------------------------------------------------------------------

CXdcParameterImport::CXdcParameterImport() { AddClassTag(u"CXdcParameterImport"); }

// From here on every path ends in a reset of the device, with or without storing, even when no
// value was written.
int CXdcParameterImport::Work() {
  RunningFlag* running = GetRunningFlag();
  // The whole file is read before anything reaches the controller.
  if (Going(running) && !m_pFile->Read(this, m_sPath, running)) return 0;
  int result = 1;
  int proceed = 1;
  if (!ImportMainDevice(proceed)) result = 0;
  std::int32_t count = 0;
  if (proceed != 0 && m_pFile->GetNodeCount(&count)) {
    for (int node = 0; node < count && Going(running) && proceed != 0; ++node) {
      if (!ImportNetwork(node, proceed)) result = 0;
    }
  }
  SetCurrentNetworkName(CStdStr<WCHAR>());
  ClearRouting(m_pParameterDevice);
  // A failed write pass or a stop is not stored: the controller comes back with what it had stored.
  if (Going(running) && proceed != 0 && result != 0) {
    if (!m_pParameterDevice->StoreAndResetDevice()) result = 0;
  } else if (!m_pParameterDevice->ResetDevice()) {
    result = 0;
  }
  return result;
}

int CXdcParameterImport::ImportMainDevice(int& proceed) {
  RunningFlag* running = GetRunningFlag();
  CObjectDictionary dictionary;
  std::uint16_t words[4] = {};
  // Values must go to the controller itself here, so a routing that cannot be cleared ends the
  // import before any write.
  int answer = ClearRouting(m_pParameterDevice) ? 1 : 0;
  NameRoutedNetwork(m_pParameterDevice, *this);
  if (answer != 0 && Going(running)) {
    if (!m_pFile->ReadObjectDictionary(this, &dictionary, running)) {
      answer = 0;
    } else if (!m_pFile->GetFirmwareVersion(words[0], words[1], words[2], words[3])) {
      // Without the device identity the version comes from, the file is taken as one of the controller's
      // own version: nothing is converted.
      if (korvel::exchange::ControllerVersion(m_pParameterDevice, words[0], words[1], words[2], words[3])) {
        korvel::exchange::ReportFileNote(*m_pFile, m_pFile->GetMessageFileName(),
                                         u"no complete device identity in the file: its firmware version is "
                                         u"unknown, and its values are imported as they are for the controller's "
                                         u"firmware version");
      } else {
        m_pParameterDevice->ReportGeneralError(CStdStr<WCHAR>(IDS_EXCHANGE_CONVERTING_FAILED));
        answer = 0;
      }
    }
  }
  if (answer == 0) {
    proceed = 0;
  } else if (Going(running)) {
    // Conversion changes the dictionary before it is written, and its failure ends the whole
    // import. A failed write leaves `proceed` at 1, so the networks still get their turn.
    if (!m_pParameterDevice->ConvertParameters(dictionary, words)) {
      answer = 0;
      proceed = 0;
    } else if (!m_pParameterDevice->WriteObjectDictionary(dictionary, this, running)) {
      answer = 0;
    }
  }
  SetCurrentNetworkName(CStdStr<WCHAR>());
  return answer;
}

// Network values are written as read from the file; there is no conversion step as for the main
// device. A failed selection or read ends the import, a failed write only marks it as failed.
int CXdcParameterImport::ImportNetwork(int node, int& proceed) {
  RunningFlag* running = GetRunningFlag();
  CObjectDictionary dictionary;
  // Set before the dictionary is handed to the file and the device, so that both calls see the
  // same filter. The main device pass keeps the default.
  dictionary.filter.allowInternal = 1;
  int answer = m_pParameterDevice->SelectRemoteNetwork(static_cast<std::uint8_t>(node)) ? 1 : 0;
  NameRoutedNetwork(m_pParameterDevice, *this);
  if (answer == 0) {
    proceed = 0;
  } else if (!m_pFile->ReadNodeObjectDictionary(this, node, &dictionary, running)) {
    answer = 0;
    proceed = 0;
  } else if (Going(running) && !m_pParameterDevice->WriteObjectDictionary(dictionary, this, running)) {
    answer = 0;
  }
  SetCurrentNetworkName(CStdStr<WCHAR>());
  return answer;
}
