#pragma once
// The DCF file (device configuration file, INI-style): the description of one CANopen controller with
// the values of its objects. Read into the section records and an object dictionary; built anew from them;
// or updated in place, where every line the update does not name (comments and unknown sections
// included) stays as it was. The lines live in one INI parser.
//
// Layout: FileInfo, ToolInfos, Comments, DeviceInfo, DeviceComissioning (one m), DummyUsage, the three
// object lists, then one section per object ("%.4X") and per sub-object ("%.4Xsub%X"). An object stored
// compactly ("CompactSubObj" N, with its values and names in "%.4XValue" and "%.4XName") stands for N
// sub-objects besides sub-index 0 in the files of other tools, and for N in all in the controllers'
// descriptions; the update in place writes it out explicitly.
//
// Reading takes the files of other tools as they are written: values relative to the node id ($NODEID+n,
// n+$NODEID), every basic data type, sub-objects missing between others or beyond SubNumber, objects
// beyond SupportedObjects and listed twice, text in UTF-8. Every part not read, and every part read with a
// remark (an inconsistency, an assumption), leaves a file message in the report with its reason; an object
// that cannot be read still makes the dictionary's reading fail, after the whole file was looked at.
#include <cstdint>
#include <functional>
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
  // The version an import takes the file's values from: the file's own four words; when the file tells
  // none (no comments, or no "Software Version:" line), those `current` gives (the controller's), with a
  // remark in the report that the file's version is unknown. False when `current` is asked and fails.
  bool GetImportFirmwareVersion(std::uint16_t words[4], const std::function<bool(std::uint16_t[4])>& current);

  // A file written by another tool, as a user imports it: where the controllers' descriptions and the
  // other tools write a form differently, the other tools' meaning holds (a compact object of N entries
  // has the sub-indexes 1 to N besides sub-index 0, which holds N). Off: the descriptions' meaning.
  void SetOutsideFile(bool outside) { m_bOutsideFile = outside; }
  // The node id of the device an import targets, for values relative to the node id when the file's
  // commissioning names none from 1 to 127 (0: none).
  void SetTargetNodeId(std::uint8_t nodeId) { m_targetNodeId = nodeId; }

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
  class DictionaryReader;

  // The parser's error text (or the fallback's) as the file error of that kind; 0.
  int ReportParserError(std::int32_t kind, CFile& file, unsigned fallbackId);
  // What the file says of itself that a reader should know (its format's version), as remarks.
  void CheckFileInfo();
  int ExpandCompactObjects(RunningFlag* running);
  int ExpandSection(const CStdStr<WCHAR>& name, std::uint8_t count, RunningFlag* running);
  int WriteEntryValue(CObjectEntry& entry);
  int AddObjectSections(CObjectDictionary& dictionary, RunningFlag* running);

  std::unique_ptr<CIniFileParser> m_pParser;
  bool m_bOutsideFile = false;
  std::uint8_t m_targetNodeId = 0;
};
