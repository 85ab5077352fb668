#include "fdt/documents/StgConfigurationFile.h"

#include "platform/com/runtime.h"

CDtmStgStreamConfigurationData::~CDtmStgStreamConfigurationData() {
  if (m_pStream != nullptr) m_pStream->Release();
}

bool CDtmStgStreamConfigurationData::CreateStream() {
  if (m_pStream != nullptr) return true;
  return SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &m_pStream)) && m_pStream != nullptr;
}

bool CDtmStgConfigurationFile::Load() {
  m_pData.reset();
  if (GetStream() == nullptr) return false;
  auto data = std::make_unique<CDtmStgStreamConfigurationData>();
  if (!data->CreateStream() || !CPersistenceData::CopyStream(GetStream(), data->GetStream())) return false;
  m_pData = std::move(data);
  return true;
}
