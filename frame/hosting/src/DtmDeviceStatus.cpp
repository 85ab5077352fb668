#include "frame/hosting/DtmDeviceStatus.h"

#include "dtm/vantra/typelib/VantraTypeLib.h"
#include "platform/com/bstr.h"

CDtmDeviceStatus& CDtmDeviceStatus::operator=(const CDtmDeviceStatus& other) {
  m_Status = other.m_Status;
  return *this;
}

bool CDtmDeviceStatus::ReadFromDtm(IPrivateDtmVantraOnlineDiagnosis* diagnosis, bool* damaged) {
  if (damaged) *damaged = false;
  if (diagnosis == nullptr) return false;
  korvel::com::CComBSTR image;
  const HRESULT hr = diagnosis->GetOnlineDiagnosis(&image);
  const bool loaded = SUCCEEDED(hr) && LoadArchive(image);
  if (damaged) *damaged = SUCCEEDED(hr) && !loaded;
  return loaded;
}

bool CDtmDeviceStatus::LoadArchive(BSTR image) {
  if (image == nullptr) return false;
  const std::span<const BYTE> bytes = korvel::com::BstrBytes(image);
  return LoadArchive(bytes.data(), bytes.size());
}

bool CDtmDeviceStatus::LoadArchive(const BYTE* bytes, std::size_t size) {
  if (bytes == nullptr && size != 0) return false;
  return m_Status.LoadFromBytes(std::span<const BYTE>(bytes, size));
}
