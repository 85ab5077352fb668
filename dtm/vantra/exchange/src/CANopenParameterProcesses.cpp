#include "dtm/vantra/exchange/CANopenParameterProcesses.h"

#include "dtm/vantra/exchange/CommunicationWrapper.h"
#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ExchangeResources.h"
#include "dtm/vantra/exchange/ExportImportFactory.h"
#include "dtm/vantra/exchange/ParameterDevice.h"

using korvel::exchange::IsRunning;
using korvel::exchange::ReportDeviceText;

namespace {

CExportImportCommunicationWrapper* WrapperOf(CCANopenParameterDevice* device) {
  return device != nullptr ? device->GetCommunicationWrapper() : nullptr;
}

CCANopenParameterDevice* AsCANopenDevice(CParameterDevice* device) {
  return CParameterDevice::IsKindOf(device, u"CCANopenParameterDevice") ? static_cast<CCANopenParameterDevice*>(device)
                                                                        : nullptr;
}

int FillFileInfoOf(CParameterProcessBase& owner, const CStdStr<WCHAR>& path, CFileInfo* info, RunningFlag* running) {
  CParameterExportImportFactory* factory = owner.GetFactory();
  if (factory == nullptr || info == nullptr) return 0;
  if (!IsRunning(running)) return 1;
  info->FileName = CParameterProcessBase::GetFileName(path);
  if (!IsRunning(running)) return 1;
  info->Description = factory->GetDescription();
  if (!IsRunning(running)) return 1;
  const korvel::exchange::TimeValue now = korvel::exchange::CurrentTime();
  info->SetCreationTime(&now);
  info->SetCreationDate(&now);
  if (!IsRunning(running)) return 1;
  info->CreatedBy = factory->GetCreatedBy();
  if (!IsRunning(running)) return 1;
  info->SetModificationTime(&now);
  info->SetModificationDate(&now);
  info->ModifiedBy = factory->GetCreatedBy();
  return 1;
}

int FillToolInfosOf(RunningFlag* running, CToolInfos* infos) {
  if (infos != nullptr && IsRunning(running)) {
    CStdStr<WCHAR> text;
    if (CParameterProcessBase::GetModuleVersionText(text)) infos->ToolVersion = text;
  }
  return 1;
}

// The commissioning values from the process's own operations (an export's or a conversion's).
template <class Process>
int FillCommissioningOf(Process& process, RunningFlag* running, CDeviceCommissioning* commissioning) {
  if (commissioning == nullptr) return 1;
  std::uint8_t node = 0;
  if (IsRunning(running) && process.GetNodeId(node)) commissioning->NodeID = node;
  CStdStr<WCHAR> text;
  if (IsRunning(running) && process.GetNodeName(text)) commissioning->NodeName = text;
  std::uint32_t number = 0;
  if (IsRunning(running) && process.GetBaudrate(number)) commissioning->Baudrate = number;
  number = 0;
  if (IsRunning(running) && process.GetNetNumber(number)) commissioning->NetNumber = number;
  text.clear();
  if (IsRunning(running)) {
    if (process.GetNetworkName(text)) commissioning->NetworkName = text;
    commissioning->CANopenManager = 0;
    commissioning->LSS_SerialNumber = 0;
  }
  return 1;
}

}  // namespace

namespace korvel::exchange {

int OpenProcessReport(CParameterProcessBase& process, CParameterDevice* device,
                      std::initializer_list<CParameterFile*> files, const CStdStr<WCHAR>& fileText,
                      ReportDeviceText deviceText, bool giveDevice) {
  CParameterExportImportReportHandling* report = process.GetReportHandling();
  if (report == nullptr || device == nullptr) return 0;
  for (CParameterFile* file : files) {
    if (file == nullptr) return 0;
  }
  if (!report->Reset()) return 0;
  CStdStr<WCHAR> deviceLine;
  if (deviceText == ReportDeviceText::DeviceText) {
    device->GetDeviceText(deviceLine);
  } else {
    device->GetDeviceName(deviceLine);
  }
  CStdStr<WCHAR> title;
  process.GetReportTitle(title);
  report->SetHeader(fileText, deviceLine, title);
  if (giveDevice) device->SetReportHandling(report);
  for (CParameterFile* file : files) file->SetReportHandling(report);
  return 1;
}

int ControllerVersion(CParameterDevice* device, std::uint16_t& s, std::uint16_t& h, std::uint16_t& n,
                      std::uint16_t& v) {
  CExportImportCommunicationWrapper* wrapper = device != nullptr ? device->GetCommunicationWrapper() : nullptr;
  return wrapper != nullptr && wrapper->GetVersion(&s, &h, &n, &v, nullptr) ? 1 : 0;
}

int FileFormatOf(const CParameterFile* file, CStdStr<WCHAR>& description, CStdStr<WCHAR>& ending) {
  if (file == nullptr) return 0;
  description = file->GetDescription();
  ending = file->GetFileEnding();
  return 1;
}

}  // namespace korvel::exchange

// ---- what the CANopen processes share -----------------------------------------------------------------

template <class Base>
int CCANopenProcess<Base>::SetParameterDevice(CParameterDevice* device) {
  CCANopenParameterDevice* canopen = AsCANopenDevice(device);
  if (canopen == nullptr) return 0;
  m_pParameterDevice = canopen;
  return 1;
}

template <class Base>
int CCANopenProcess<Base>::GetNodeId(std::uint8_t& nodeId) {
  std::uint16_t node = 0;
  CExportImportCommunicationWrapper* wrapper = WrapperOf(m_pParameterDevice);
  if (wrapper == nullptr || !wrapper->GetNodeId(node)) return 0;
  nodeId = static_cast<std::uint8_t>(node);
  return 1;
}

template <class Base>
int CCANopenProcess<Base>::GetNodeName(CStdStr<WCHAR>& name) {
  CExportImportCommunicationWrapper* wrapper = WrapperOf(m_pParameterDevice);
  return wrapper != nullptr && wrapper->GetDeviceName(name) ? 1 : 0;
}

template <class Base>
int CCANopenProcess<Base>::GetBaudrate(std::uint32_t& rate) {
  CExportImportCommunicationWrapper* wrapper = WrapperOf(m_pParameterDevice);
  return wrapper != nullptr && wrapper->GetTransferRate(rate) ? 1 : 0;
}

template <class Base>
int CCANopenProcess<Base>::GetNetNumber(std::uint32_t& number) {
  CExportImportCommunicationWrapper* wrapper = WrapperOf(m_pParameterDevice);
  if (wrapper == nullptr) return 0;
  std::uint16_t network = 0;
  const bool found = wrapper->GetRemoteNetworkId(network);
  number = network;
  return found ? 1 : 0;
}

template <class Base>
int CCANopenProcess<Base>::GetNetworkName(CStdStr<WCHAR>& name) {
  return m_pParameterDevice != nullptr && m_pParameterDevice->GetNetworkName(name) ? 1 : 0;
}

template <class Base>
int CCANopenProcess<Base>::OpenReport(CParameterFile* file) {
  if constexpr (std::is_base_of_v<CParameterFileProcess, Base>) {
    return korvel::exchange::OpenProcessReport(*this, m_pParameterDevice, {file}, this->m_sPath,
                                               ReportDeviceText::DeviceText, true);
  } else {
    return korvel::exchange::OpenProcessReport(*this, m_pParameterDevice, {file}, this->m_sSourcePath,
                                               ReportDeviceText::DeviceText, true);
  }
}

template <class Base>
int CCANopenProcess<Base>::FillFileInfo(CParameterProcessBase*, const CStdStr<WCHAR>& path, CFileInfo* info,
                                        RunningFlag* running) {
  return FillFileInfoOf(*this, path, info, running);
}

template <class Base>
int CCANopenProcess<Base>::FillToolInfos(RunningFlag* running, CToolInfos* infos) {
  return FillToolInfosOf(running, infos);
}

template <class Base>
int CCANopenProcess<Base>::FillDeviceCommissioning(CParameterProcessBase*, RunningFlag* running,
                                                   CDeviceCommissioning* commissioning) {
  return FillCommissioningOf(*this, running, commissioning);
}

template class CCANopenProcess<CParameterExport>;
template class CCANopenProcess<CParameterImport>;
template class CCANopenProcess<CParameterConversion>;

// ---- the bases ---------------------------------------------------------------------------------------

CCANopenParameterExport::CCANopenParameterExport() { AddClassTag(u"CCANopenParameterExport"); }
CCANopenParameterExport::~CCANopenParameterExport() = default;

int CCANopenParameterExport::SetParameterFile(CParameterFile* file) {
  if (file == nullptr || !IsKindOfClassText(file->GetClassText(), u"CCANopenParameterFile")) return 0;
  m_pParameterFile.reset(static_cast<CCANopenParameterFile*>(file));
  return 1;
}

CCANopenParameterImport::CCANopenParameterImport() { AddClassTag(u"CCANopenParameterImport"); }

int CCANopenParameterImport::RestoreDefaultParameters(bool showMessages) {
  if (m_pParameterDevice == nullptr) return 0;
  return m_pParameterDevice->RestoreDefaultParameters(this, showMessages) ? 1 : 0;
}

CCANopenParameterConversion::CCANopenParameterConversion() { AddClassTag(u"CCANopenParameterConversion"); }

int CCANopenParameterConversion::OpenReport(CParameterFile* source, CParameterFile* target) {
  return korvel::exchange::OpenProcessReport(*this, m_pParameterDevice, {source, target}, m_sSourcePath,
                                             ReportDeviceText::DeviceText, false);
}
