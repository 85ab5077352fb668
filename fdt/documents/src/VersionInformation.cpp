#include "fdt/documents/VersionInformation.h"

#include "common/XmlReader.h"
#include "fdt/documents/FdtXml.h"

using korvel::fdt::ReadAttribute;
using korvel::fdt::WriteAttributeIfSet;

void CVersionInformation::Reset() {
  m_sName = u"Device";
  m_sVendor.clear();
  m_sVersion.clear();
  m_sDescriptor.clear();
  m_sDate.clear();
  m_sNodeId.clear();
  m_sReadAccess = u"1";
  m_sWriteAccess = u"0";
}

void CVersionInformation::Set(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& vendor, const CStdStr<WCHAR>& version,
                              const CStdStr<WCHAR>& descriptor) {
  m_sName = name;
  m_sVendor = vendor;
  m_sVersion = version;
  m_sDescriptor = descriptor;
}

void CVersionInformation::ReadXml(XML_PARSER* parser) {
  if (parser == nullptr) return;
  ReadAttribute(*parser, u"name", m_sName);
  ReadAttribute(*parser, u"vendor", m_sVendor);
  ReadAttribute(*parser, u"descriptor", m_sDescriptor);
  ReadAttribute(*parser, u"version", m_sVersion);
  ReadAttribute(*parser, u"date", m_sDate);
  ReadAttribute(*parser, u"nodeId", m_sNodeId);
  m_nReadable = 1;
  if (ReadAttribute(*parser, u"readAccess", m_sReadAccess) && korvel::fdt::IsReadDenied(m_sReadAccess)) {
    m_nReadable = 0;
  }
  m_nWritable = 0;
  if (ReadAttribute(*parser, u"writeAccess", m_sWriteAccess) && korvel::fdt::IsWriteGranted(m_sWriteAccess)) {
    m_nWritable = 1;
  }
}

bool CVersionInformation::WriteXml(XML_PARSER* parser) const {
  if (parser == nullptr) return false;
  parser->AddChildElement(u"fdt:VersionInformation");
  WriteAttributeIfSet(*parser, u"nodeId", m_sNodeId);
  WriteAttributeIfSet(*parser, u"readAccess", m_sReadAccess);
  WriteAttributeIfSet(*parser, u"writeAccess", m_sWriteAccess);
  WriteAttributeIfSet(*parser, u"name", m_sName);
  WriteAttributeIfSet(*parser, u"vendor", m_sVendor);
  WriteAttributeIfSet(*parser, u"version", m_sVersion);
  WriteAttributeIfSet(*parser, u"date", m_sDate);
  WriteAttributeIfSet(*parser, u"descriptor", m_sDescriptor);
  korvel::fdt::ReturnToParent(*parser);
  return true;
}

bool CVersionInformation::WriteConfiguration(CXmlReader* reader) const {
  if (reader == nullptr) return false;
  if (!reader->AddElement(u"VersionInformation")) return false;
  const bool written = reader->AddElementWithText(u"Name", m_sName) &&
                       reader->AddElementWithText(u"Vendor", m_sVendor) &&
                       reader->AddElementWithText(u"Version", m_sVersion);
  return reader->LeaveElement() && written;
}

bool CVersionInformation::ReadConfiguration(CXmlReader* reader) {
  if (reader == nullptr || !reader->GotoChild(u"VersionInformation")) return false;
  const bool read = reader->ReadElementText(u"Name", 0, m_sName) && reader->ReadElementText(u"Vendor", 0, m_sVendor) &&
                    reader->ReadElementText(u"Version", 0, m_sVersion);
  reader->GotoParent();
  return read;
}

bool CVersionInformation::operator==(const CVersionInformation& other) const {
  return m_sName == other.m_sName && m_sVendor == other.m_sVendor && m_sVersion == other.m_sVersion &&
         m_sDescriptor == other.m_sDescriptor && m_sDate == other.m_sDate && m_sNodeId == other.m_sNodeId &&
         m_sReadAccess == other.m_sReadAccess && m_sWriteAccess == other.m_sWriteAccess;
}

bool CVersionInformation::IsSameProduct(const CVersionInformation* other) const {
  return other != nullptr && m_sName == other->m_sName && m_sVendor == other->m_sVendor;
}

void CFdtVersion::ReadXml(XML_PARSER* parser) {
  if (parser == nullptr) return;
  ReadAttribute(*parser, u"major", m_sMajor);
  ReadAttribute(*parser, u"minor", m_sMinor);
}

bool CFdtVersion::WriteXml(XML_PARSER* parser) const {
  if (parser == nullptr) return false;
  parser->AddChildElement(u"FDTVersion");
  parser->SetAttribute(u"major", m_sMajor);
  parser->SetAttribute(u"minor", m_sMinor);
  korvel::fdt::ReturnToParent(*parser);
  return true;
}
