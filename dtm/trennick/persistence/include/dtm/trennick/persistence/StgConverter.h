#pragma once
// Trennick's stored configurations of version 1.20: a binary archive (the class library's archive form),
// not XML. The converter reads the version information of the device type, the settings of each channel
// record and the private parameters, and rebuilds them as an XML configuration of version 1.30 of
// "Trennick.dll", which the next converter brings to the current layout. The binary form is never written.
//
// The archive comes from a project file, so it is outside input: every length and count is checked
// against the bytes present before anything is read or allocated, and a damaged archive ends the
// conversion (or, past the version information, the record it damages) instead of the process.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/StdString.h"
#include "dtm/core/PersistenceManager.h"

class CArchive;
class CXmlReader;

namespace korvel::trennick {

class CStgToXmlConverter120To130 : public CStgToXmlDtmConfigurationFileConverter {
 public:
  // A value of the archive's variant form as far as the converter turns it into text.
  struct Variant {
    std::uint16_t type = 0;
    std::int64_t integer = 0;  // the signed and unsigned integer codes; 0 for codes without value
    double real = 0;           // code 4
    std::u16string text;       // code 8
  };

  CStgToXmlConverter120To130();

  // Takes a storage file and replaces it by an XML file (read flag 0) with the target header; false (the
  // storage file left in place, read flag 1) when the archive ends or breaks before the third string of
  // the version information or the document cannot be built.
  bool Convert(std::unique_ptr<CDtmConfigurationFile>& file) override;

  void SetTarget(const CStdStr<WCHAR>& fileName, const CStdStr<WCHAR>& version);
  // Appends at the tail; equal names give separate entries.
  bool AddPrivateParameter(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& value);
  bool AddPrivateParameterUInt(const CStdStr<WCHAR>& name, std::uint32_t value);
  bool AddPrivateParameterInt(const CStdStr<WCHAR>& name, std::int32_t value);
  bool AddPrivateParameterFloat(const CStdStr<WCHAR>& name, double value);
  // False for a type that has no text form here (only integers, 4-byte floats and texts have one).
  bool AddPrivateParameterVariant(const CStdStr<WCHAR>& name, const Variant& value);
  const std::vector<std::pair<CStdStr<WCHAR>, CStdStr<WCHAR>>>& PrivateParameters() const { return m_Parameters; }

  // "0123h" gives "0x0123" (every trailing 'h' removed); any text without a trailing 'h' is kept.
  static CStdStr<WCHAR> FormatHexVersion(const CStdStr<WCHAR>& text);
  // One variant; raises the archive's exception for a value that is cut or not readable here (the
  // embedded objects of codes 9 and 13).
  static Variant ReadVariant(CArchive& ar);

 protected:
  // One channel record: transfer rate, timeout and port, each defaulted when the record is cut. False
  // ends the channel list.
  virtual bool ReadChannel(int index, CArchive& ar, CXmlReader& writer);
  virtual bool ReadDeviceSpecificData(CArchive& /*ar*/, CXmlReader& /*writer*/) { return true; }

 private:
  bool ConvertStorage(CDtmConfigurationFile& storage, CDtmXmlConfigurationFile& target);
  bool ReadDataSet(CArchive& ar, CXmlReader& writer);
  bool ReadDeviceType(CArchive& ar, CXmlReader& writer);
  bool ReadVersionInformation(CArchive& ar, CXmlReader& writer);
  void ReadChannels(CArchive& ar, CXmlReader& writer);
  void ReadPrivateParameters(CArchive& ar);
  bool WriteParameters(CXmlReader& writer);

  CStdStr<WCHAR> m_sTargetFileName;
  CStdStr<WCHAR> m_sTargetVersion;
  std::vector<std::pair<CStdStr<WCHAR>, CStdStr<WCHAR>>> m_Parameters;
};

}  // namespace korvel::trennick
