#include "dtm/vantra/exchange/ExportImportFactory.h"

#include "dtm/vantra/exchange/ParameterDevice.h"
#include "dtm/vantra/exchange/ParameterProcess.h"
#include "dtm/vantra/support/ApplicationAdjustment.h"

CParameterExportImportFactory::CParameterExportImportFactory() = default;
CParameterExportImportFactory::~CParameterExportImportFactory() = default;

void CParameterExportImportFactory::SetParameterDevice(std::unique_ptr<CParameterDevice> device) {
  m_pDevice = std::move(device);
}

int CParameterExportImportFactory::FillDescription(std::uint16_t softwareVersion, std::uint16_t hardwareVersion,
                                                   std::uint16_t applicationNumber, std::uint16_t applicationVersion,
                                                   CFile& stream) {
  if (m_pContext == nullptr) return 0;
  // The adjustment's three lookups by version, asked third, first, second.
  if (m_pContext->ReadDocumentation(softwareVersion, hardwareVersion, applicationNumber, applicationVersion, stream)) {
    return 1;
  }
  if (m_pContext->ReadDeviceDescription(softwareVersion, hardwareVersion, applicationNumber, applicationVersion,
                                        stream)) {
    return 1;
  }
  return m_pContext->ReadFirmwareData(softwareVersion, hardwareVersion, applicationNumber, applicationVersion, stream)
             ? 1
             : 0;
}
