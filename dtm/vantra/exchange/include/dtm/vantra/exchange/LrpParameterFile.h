#pragma once
// The lrp file of the older Lirak tools (binary, read only): a header (tool, node id, date, versions,
// author, description) and one record per object up to the end of the data, in the class library's
// archive format. ReadFromFile loads the whole file; the read operations then serve its parts. A
// truncated or hostile file fails with "Failed Loading Binary Format"; nothing is allocated beyond the
// bytes the file holds.
#include <cstdint>
#include <memory>

#include "dtm/vantra/exchange/CANopenParameterFile.h"

class CLrpParameterFile : public CCANopenParameterFile {
 public:
  CLrpParameterFile();
  ~CLrpParameterFile() override;

  // The header and the records of the open file; 1 when read (or when the process was not running),
  // 0 with the file error of kind 1 when the file ends inside a field. A stop keeps what was read.
  int ReadFromFile(CParameterProcessBase* process, CFile* file, RunningFlag* running) override;
  // Description, created and modified by the author, both times from the date text ("dd.mm.yyyy hh:mm",
  // local time); 0 when the date text is not one (the description stays set).
  int ReadFileInfo(CParameterProcessBase* process, CFileInfo* info, RunningFlag* running) override;
  int ReadToolInfos(CParameterProcessBase* process, CToolInfos* infos, RunningFlag* running) override;
  int ReadDeviceCommissioning(CParameterProcessBase* process, CDeviceCommissioning* commissioning,
                              RunningFlag* running) override;
  // Copies of the file's objects; 0 when the objects were never read, when stopped or on a failed copy.
  int ReadObjectDictionary(CParameterProcessBase* process, CObjectDictionary* dictionary,
                           RunningFlag* running) override;

  const CStdStr<WCHAR>& GetToolText() const { return m_sTool; }
  std::uint8_t GetNodeId() const { return m_nodeId; }
  const CStdStr<WCHAR>& GetDateText() const { return m_sDate; }
  const CStdStr<WCHAR>& GetSecondText() const { return m_sSecond; }
  std::uint32_t GetNumber() const { return m_number; }
  std::uint16_t GetSoftwareVersion() const { return m_softwareVersion; }
  std::uint16_t GetHardwareVersion() const { return m_hardwareVersion; }
  std::uint16_t GetApplicationNumber() const { return m_applicationNumber; }
  std::uint16_t GetApplicationVersion() const { return m_applicationVersion; }
  const CStdStr<WCHAR>& GetAuthor() const { return m_sAuthor; }
  const CStdStr<WCHAR>& GetFileDescriptionText() const { return m_sFileDescription; }
  const CObjectDictionary* GetObjectDictionary() const { return m_pDictionary.get(); }

 private:
  CStdStr<WCHAR> m_sTool;
  std::uint8_t m_nodeId = 0;
  CStdStr<WCHAR> m_sDate;
  CStdStr<WCHAR> m_sSecond;
  std::uint32_t m_number = 0;
  std::uint16_t m_softwareVersion = 0;
  std::uint16_t m_hardwareVersion = 0;
  std::uint16_t m_applicationNumber = 0;
  std::uint16_t m_applicationVersion = 0;
  CStdStr<WCHAR> m_sAuthor;
  CStdStr<WCHAR> m_sFileDescription;
  std::unique_ptr<CObjectDictionary> m_pDictionary;
};
