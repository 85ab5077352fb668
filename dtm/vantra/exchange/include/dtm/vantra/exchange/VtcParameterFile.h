#pragma once
// The Vantra device configuration ("vtc"): the persistent family. Besides the reduced document it can hold
// the full description model of the template it was loaded from, whose dictionary an export takes.
#include <cstdint>
#include <memory>
#include <string>

#include "dtm/vantra/exchange/ProfileContainerParameterFile.h"

class CDeviceDescription;

class CVtcParameterFile : public CProfileContainerParameterFile {
 public:
  CVtcParameterFile();
  ~CVtcParameterFile() override;

  // ReadFromFile; with `withModel` and a successful parse, also the description model of the same text
  // (its result is then the result).
  int ReadTemplate(CParameterProcessBase* process, CFile* file, bool withModel);
  // The full device description of `text` (labels "en-TT") as the description model. 0 when the file has a
  // model already (it is kept) or the description does not load (the file then has none).
  int ReadDescriptionModel(const std::string& text);
  // With `fromModel` a copy of the description model's dictionary (0 without model); without it the
  // loaded document's dictionary.
  int GetDictionary(CParameterDictionary& dictionary, bool fromModel);
  // The versions of the device identity's "version" elements (SW, HW, APPNB, APPVER, hexadecimal); 1 when
  // the last "version" element had its type and text.
  int ReadDeviceVersions(std::uint16_t& softwareVersion, std::uint16_t& hardwareVersion,
                         std::uint16_t& applicationNumber, std::uint16_t& applicationVersion);

  const CDeviceDescription* GetDescriptionModel() const { return m_pModel.get(); }

 protected:
  int Reduce() override;

 private:
  std::unique_ptr<CDeviceDescription> m_pModel;
};
