#pragma once
// Converters of stored configurations by XSLT: the generic one accepts documents of its source (file
// name, version) pairs, rewrites their configuration data with the stylesheet a derived class builds and
// gives them its target header; Trennick's converts its own and the earlier USB DTM's documents of
// version 1.30 to the current layout.
#include <vector>

#include "common/StdString.h"
#include "dtm/core/PersistenceManager.h"

class CXsltDtmConfigurationFileConverter : public CDtmConfigurationFileConverter {
 public:
  void AddSource(const CStdStr<WCHAR>& fileName, const CStdStr<WCHAR>& version);
  void SetTarget(const CStdStr<WCHAR>& fileName, const CStdStr<WCHAR>& version);
  // A source's file name exactly, and a version that begins with the source's version.
  bool IsSource(const CStdStr<WCHAR>& fileName, const CStdStr<WCHAR>& version) const;

  // An XML file whose header names a source.
  bool CanConvert(CDtmConfigurationFile& file) override;
  // The file's configuration data transformed and its header set to the target; the file stays the same
  // object (in memory from then on). False when the file cannot be read or the transformation fails.
  bool Convert(std::unique_ptr<CDtmConfigurationFile>& file) override;
  // The UTF-8 text of a configuration document through the stylesheet; false (text unchanged) when the
  // stylesheet, the text or the transformation fails. The input is parsed without expanding entities and
  // without network or external access.
  bool Transform(std::string& data);
  // The stylesheet; none here.
  virtual bool BuildStylesheet(CStdStr<WCHAR>& text) {
    text.clear();
    return false;
  }

 protected:
  // The line and a carriage return with line feed.
  static void AppendLine(CStdStr<WCHAR>& text, const WCHAR* line);

 private:
  std::vector<CStdStr<WCHAR>> m_SourceFileNames;
  std::vector<CStdStr<WCHAR>> m_SourceVersions;
  CStdStr<WCHAR> m_sTargetFileName;
  CStdStr<WCHAR> m_sTargetVersion;
};

namespace korvel::trennick {

// Version 1.30 of "Trennick.dll" or "DtmLirak2Usb.dll" to 1.40 of "Trennick.dll": fixed device type and
// channel identity, the ports, transfer rates (as numbers), timeouts and tracing files carried over.
class CXsltConverter130To140 : public CXsltDtmConfigurationFileConverter {
 public:
  CXsltConverter130To140();
  bool BuildStylesheet(CStdStr<WCHAR>& text) override;
};

}  // namespace korvel::trennick
