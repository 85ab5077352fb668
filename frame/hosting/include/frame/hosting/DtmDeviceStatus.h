#pragma once
// The device status of a controller as the device DTM reports it through its online diagnosis: the
// language of its texts, two status words, and the errors and warnings with their labels and the kinds of
// help that solve them. The DTM hands it over as the device status image, which the frame reads with the
// device DTM's own codec (dtm/vantra/description/DeviceStatusImage.h) and the archive's bounds checks.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/XmlParser.h"
#include "dtm/vantra/description/DeviceErrors.h"
#include "dtm/vantra/description/DeviceStatusImage.h"
#include "platform/archive/archive.h"
#include "platform/com/oleauto.h"

struct IPrivateDtmVantraOnlineDiagnosis;

// The record of the image (copies are deep; Serialize stores and loads the image, see the codec). Status
// word 1 is the device's error word, status word 2 its warning mask.
class CStatusInformation : public CDeviceStatusImage {
 public:
  std::int32_t GetStatusWord1() const { return GetErrorWord(); }
  std::int32_t GetStatusWord2() const { return GetWarningMask(); }
  void SetStatusWords(std::int32_t word1, std::int32_t word2) { SetWords(word1, word2); }
  // The name of the network item whose DTM reported the status (empty when not known).
  void SetSource(const std::u16string& source) { m_sSource = source; }
  const std::u16string& GetSource() const { return m_sSource; }

 private:
  std::u16string m_sSource;
};

class CDtmDeviceStatus : public XML_PARSER {
 public:
  CDtmDeviceStatus() = default;
  CDtmDeviceStatus(const CDtmDeviceStatus&) = delete;
  // Copies the status information.
  CDtmDeviceStatus& operator=(const CDtmDeviceStatus& other);

  // Asks the diagnosis for its image and loads it; false for a null interface, a failed call or an image
  // that does not load (the status stays as it was). `damaged` (when given) tells the last case: the DTM
  // answered, but with an image that does not load.
  bool ReadFromDtm(IPrivateDtmVantraOnlineDiagnosis* diagnosis, bool* damaged = nullptr);
  // Loads a byte image (its byte length); false when it does not load (the status stays as it was).
  bool LoadArchive(BSTR image);
  bool LoadArchive(const BYTE* bytes, std::size_t size);

  const CStatusInformation& GetEntries() const { return m_Status; }
  CStatusInformation& GetEntries() { return m_Status; }

 private:
  CStatusInformation m_Status;
};
