/*
 * Converts a stored XML configuration to a newer version by running an XSLT stylesheet over it. A
 * concrete converter registers the file and version pairs it accepts and one target in its
 * constructor, and supplies the sheet through BuildStylesheet. CanConvert matches the stored
 * header against the registered pairs. Convert then reads the document, passes its text through
 * Transform and puts the result and the target header into the same object.
 */
#include "dtm/trennick/persistence/XsltConverter.h"

#include "comm/framework/core/CommConstants.h"
#include "common/XmlWinParser.h"

// The two vectors are joined by index: entry i of one belongs to entry i of the other, so they
// must grow together.
void CXsltDtmConfigurationFileConverter::AddSource(const CStdStr<WCHAR>& fileName, const CStdStr<WCHAR>& version) {
  m_SourceFileNames.push_back(fileName);
  m_SourceVersions.push_back(version);
}

void CXsltDtmConfigurationFileConverter::SetTarget(const CStdStr<WCHAR>& fileName, const CStdStr<WCHAR>& version) {
  m_sTargetFileName = fileName;
  m_sTargetVersion = version;
}

bool CXsltDtmConfigurationFileConverter::IsSource(const CStdStr<WCHAR>& fileName, const CStdStr<WCHAR>& version) const {
  for (std::size_t i = 0; i < m_SourceFileNames.size() && i < m_SourceVersions.size(); ++i) {
    if (fileName == m_SourceFileNames[i] && version.rfind(m_SourceVersions[i], 0) == 0) return true;
  }
  return false;
}

bool CXsltDtmConfigurationFileConverter::CanConvert(CDtmConfigurationFile& file) {
  if (!file.IsKindOf(&CDtmXmlConfigurationFile::thisClass)) return false;
  auto& xml = static_cast<CDtmXmlConfigurationFile&>(file);
  // The header must be read first, since IsSource compares the name and version it yields.
  return xml.ReadHeader() && IsSource(xml.GetFileName(), xml.GetVersion());
}

// Checks the kind itself and accepts a null pointer, so it does not depend on an earlier
// CanConvert. The object behind the pointer is changed, not replaced.
bool CXsltDtmConfigurationFileConverter::Convert(std::unique_ptr<CDtmConfigurationFile>& file) {
  if (!file || !file->IsKindOf(&CDtmXmlConfigurationFile::thisClass)) return false;
  auto& xml = static_cast<CDtmXmlConfigurationFile&>(*file);
  // Transform works on this copy, so a failure leaves the object's configuration text and header
  // as they were read.
  std::string data;
  bool converted = xml.Read() && !xml.GetConfigurationData().empty();
  if (converted) {
    data = xml.GetConfigurationData();
    converted = Transform(data);
  }
  if (converted) {
    xml.SetConfigurationData(data);
    // SetHeader takes the version first and the file name second, the reverse of SetTarget.
    xml.SetHeader(m_sTargetVersion, m_sTargetFileName);
  }
  // After success the content is in memory and needs no reading; after a failure the flag asks for
  // it again, even if Read itself had succeeded.
  xml.SetReadFlag(!converted);
  return converted;
}

// Assigns data only as the last step, so each path that returns false leaves the caller's text
// unchanged. An empty result counts as a failure too.
bool CXsltDtmConfigurationFileConverter::Transform(std::string& data) {
  CStdStr<WCHAR> sheet;
  if (!BuildStylesheet(sheet)) return false;
  try {
    CXmlWinParser stylesheet, input, output;
    if (!stylesheet.LoadXml(sheet) || !input.LoadXml(Utf8ToWide(CStdStr<char>(data)))) return false;
    if (!input.Transform(output, stylesheet)) return false;
    const CStdStr<WCHAR> result = output.GetXml();
    if (result.empty()) return false;
    data = WideToUtf8(result);
    return true;
  } catch (const korvel::common::XmlDomError&) {
    return false;
  }
}

void CXsltDtmConfigurationFileConverter::AppendLine(CStdStr<WCHAR>& text, const WCHAR* line) {
  text += line;
  text += u"\r\n";
}

namespace korvel::trennick {

CXsltConverter130To140::CXsltConverter130To140() {
  AddSource(u"Trennick.dll", u"1.30.0.0");
  AddSource(u"DtmLirak2Usb.dll", u"1.30.0.0");
  SetTarget(u"Trennick.dll", u"1.40.0.0");
}

bool CXsltConverter130To140::BuildStylesheet(CStdStr<WCHAR>& text) {
  text.clear();
  // The maker's name, as the DTM's own device type names it: a stored device type is found by it.
  const CStdStr<WCHAR> vendor = u"      <DeviceType><VersionInformation><Name>USB</Name><Vendor>" +
                                std::u16string(korvel::comm::kVendorName) + u"</Vendor>";
  // The list holds bare pointers, so vendor has to be a named string that outlives the loop. The
  // version and file name in the root element repeat those given to SetTarget and must change with
  // them. Each for-each copies every match and writes nothing when there is none; number() turns a
  // rate that is not numeric into NaN.
  for (const WCHAR* line : {
           u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
           u"<!-- Configuration 1.30 to 1.40 -->",
           u"<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"",
           u"    xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"",
           u"    exclude-result-prefixes=\"xsl xsi xs\">",
           u"  <xsl:output method=\"xml\" encoding=\"UTF-8\" indent=\"yes\"/>",
           u"  <xsl:template match=\"/Configuration\">",
           u"    <Configuration Version=\"1.40.0.0\" File=\"Trennick.dll\">",
           vendor.c_str(),
           u"        <Version>0x0000</Version></VersionInformation></DeviceType>",
           u"      <DeviceTypeSettings>",
           u"        <Parameters>",
           u"          <Name>USB</Name><ProtocolStack>LIRAK2_USB</ProtocolStack><Interface>USB</Interface>",
           u"          <xsl:for-each select=\"/Configuration/DeviceTypeSettings/Parameters/Port\">",
           u"            <Port><xsl:value-of select=\".\"/></Port></xsl:for-each>",
           u"          <xsl:for-each select=\"/Configuration/DeviceTypeSettings/Parameters/Baudrate\">",
           u"            <Baudrate><xsl:value-of select=\"number(.)\"/></Baudrate></xsl:for-each>",
           u"          <xsl:for-each select=\"/Configuration/DeviceTypeSettings/Parameters/Timeout\">",
           u"            <Timeout><xsl:value-of select=\".\"/></Timeout></xsl:for-each>",
           u"        </Parameters>",
           u"        <xsl:for-each select=\"/Configuration/DeviceTypeSettings/Communication\">",
           u"          <Communication><xsl:for-each select=\"TracingFile\">",
           u"            <TracingFile><xsl:value-of select=\".\"/></TracingFile></xsl:for-each></Communication>",
           u"        </xsl:for-each>",
           u"      </DeviceTypeSettings>",
           u"      <xsl:for-each select=\"/Configuration/Controls\"><Controls/></xsl:for-each>",
           u"    </Configuration>",
           u"  </xsl:template>",
           u"</xsl:stylesheet>",
       }) {
    AppendLine(text, line);
  }
  return true;
}

}  // namespace korvel::trennick
