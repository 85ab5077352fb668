#pragma once
// The DCF file (device configuration file, INI-style): the description of one CANopen controller with
// the values of its objects. Read into the section records and an object dictionary; built anew from them;
// or updated in place, where every line the update does not name (comments and unknown sections
// included) stays as it was. The lines live in one INI parser.
//
// Layout: FileInfo, ToolInfos, Comments, DeviceInfo, DeviceComissioning (one m), DummyUsage, the three
// object lists, then one section per object ("%.4X") and per sub-object ("%.4Xsub%X"). An object stored
// compactly ("CompactSubObj" N) stands for N sub-objects; the update in place writes it out explicitly.
#include <cstdint>
#include <memory>

#include "dtm/vantra/exchange/CANopenParameterFile.h"

class CIniFileParser;
class CObjectDictionary;
class CObjectEntry;
class CStructuredObjectEntry;

class CDcfParameterFile : public CCANopenParameterFile {
 public:
  CDcfParameterFile();
  ~CDcfParameterFile() override;

  // Replaces the lines by those of the open file. 0, with the file error of kind 1 (the parser's text,
  // else "Failed Parsing File"), on a syntax error; the lines read up to it stay.
  int ReadFromFile(CParameterProcessBase* process, CFile* file, RunningFlag* running) override;
  // Stores the lines into the open file from its start. 0 without lines, or with the file error of kind 2
  // (the parser's text, else "Error Storing File") when the file refuses.
  int WriteToFile(CParameterProcessBase* process, CFile* file, RunningFlag* running) override;

  int ReadComments(CParameterProcessBase* process, CComments* comments, RunningFlag* running) override;
  int ReadDeviceInfo(CParameterProcessBase* process, CDeviceInfo* info, RunningFlag* running) override;
  int ReadFileInfo(CParameterProcessBase* process, CFileInfo* info, RunningFlag* running) override;
  int ReadToolInfos(CParameterProcessBase* process, CToolInfos* infos, RunningFlag* running) override;
  int ReadDeviceCommissioning(CParameterProcessBase* process, CDeviceCommissioning* commissioning,
                              RunningFlag* running) override;
  int ReadObjectDictionary(CParameterProcessBase* process, CObjectDictionary* dictionary,
                           RunningFlag* running) override;
  int ReadDummyUsage(CDummyUsage* dummy, RunningFlag* running);
  // The four version words of the comment lines "Software Version:", "Hardware Version:", "Application
  // Number:" and "Application Version:" (hexadecimal); a word without its line stays. 0 when the file has
  // no readable comments.
  int GetFirmwareVersion(std::uint16_t& softwareVersion, std::uint16_t& hardwareVersion,
                         std::uint16_t& applicationNumber, std::uint16_t& applicationVersion);

  // The update of a loaded file: the section is found (or inserted at its place) and its keys set in place.
  int WriteFileInfo(CParameterProcessBase* process, CFileInfo* info, RunningFlag* running) override;
  int WriteDeviceInfo(CParameterProcessBase* process, CDeviceInfo* info, RunningFlag* running) override;
  int WriteToolInfos(CParameterProcessBase* process, CToolInfos* infos, RunningFlag* running) override;
  int WriteDeviceCommissioning(CParameterProcessBase* process, CDeviceCommissioning* commissioning,
                               RunningFlag* running) override;
  // The values of the dictionary's visible entries as "ParameterValue" of their sections, after the
  // compact objects of the file were written out explicitly. 0 at the first entry without a section
  // (object error "Internal Error") or when the expansion fails ("Failed Extracting Compact Objects!").
  int WriteObjectDictionary(CParameterProcessBase* process, CObjectDictionary* dictionary,
                            RunningFlag* running) override;

  // Replaces the lines by a complete new file built from the records and the dictionary. An empty
  // description in `fileInfo` becomes "Device Configuration File" first. "SubNumber" of a structured
  // entry counts the sub-object sections written (its visible sub-entries).
  int BuildNewFile(CFileInfo* fileInfo, CToolInfos* toolInfos, CDeviceCommissioning* commissioning, CComments* comments,
                   CDeviceInfo* deviceInfo, CDummyUsage* dummy, CObjectDictionary* dictionary, RunningFlag* running);

  CIniFileParser* GetParser() const { return m_pParser.get(); }

 private:
  // The parser's error text (or the fallback's) as the file error of that kind; 0.
  int ReportParserError(std::int32_t kind, CFile& file, unsigned fallbackId);
  int ReadListSection(const CStdStr<WCHAR>& name, CObjectDictionary& dictionary, std::uint32_t& progress,
                      CParameterProcessBase* process, RunningFlag* running);
  int ReadObject(std::uint16_t index, CObjectDictionary& dictionary, RunningFlag* running);
  // Index, name and object type of a structured object; a missing name is reported.
  bool ReadObjectHead(std::uint16_t index, CStructuredObjectEntry& structure);
  int ReadStructuredObject(std::uint16_t index, std::uint8_t subNumber, CObjectDictionary& dictionary,
                           RunningFlag* running);
  int ReadCompactObject(std::uint16_t index, std::uint8_t count, CObjectDictionary& dictionary, RunningFlag* running);
  int ReadEntry(CObjectEntry& entry, std::uint16_t index, std::uint8_t subIndex, bool own, RunningFlag* running);
  int ExpandCompactObjects(RunningFlag* running);
  int ExpandSection(const CStdStr<WCHAR>& name, std::uint8_t count, RunningFlag* running);
  int WriteEntryValue(CObjectEntry& entry);
  int AddObjectSections(CObjectDictionary& dictionary, RunningFlag* running);

  std::unique_ptr<CIniFileParser> m_pParser;
};
