#pragma once
// The XDC file: the CANopen device configuration of one controller in XML (an ISO 15745 profile container
// holding a device profile and one or more communication network profiles). One document is held in memory;
// the reading operations take device data, file information, commissioning, dummy usage and the object
// list out of it, the writing operations fill the elements a new document starts with (the built-in
// skeleton) or an existing file holds. Elements and attributes these operations do not name stay in the
// document and are printed again unchanged.
//
// Profiles: the device profile ("CAN device profile", in version 1.1 of the format "CANopen device
// profile"), the slave communication profile ("CAN Comm Net Profile" or "CANopen communication network
// profile" with a communication entity type containing "slave", which application layers naming none
// have; the first such one), and the interconnection profiles (entity type containing "interconnection"),
// the nodes of a network numbered from 0 in document order. Identifications compare ignoring letter case,
// names exactly, an element also under any prefix bound to the format's namespace.
//
// An object or sub-object that refers to a parameter of the device profile ("uniqueIDRef") takes from it
// what it does not name itself: data type, access, default and actual value, limits. A sub-object without
// a name is named as the entries of a compact object. An object list that cannot be read is refused with
// the reason in the report (the file error), and what is read only in part is reported with its object.
//
// The file is UTF-8: the reader takes the bytes after an optional byte-order mark up to the first zero
// byte, the writer writes none. No document type definition and no external entity is ever resolved.
#include <cstdint>
#include <memory>

#include "dtm/vantra/exchange/CANopenParameterFile.h"

class XML_PARSER;

class CXdcParameterFile : public CCANopenParameterFile {
 public:
  CXdcParameterFile();
  ~CXdcParameterFile() override;

  // Replaces the document by the XML of the open file; 0, with the file error "Failed Parsing File" of
  // kind 1 and an empty document, on a parse error; 0 without report when the file cannot be read whole.
  int ReadFromFile(CParameterProcessBase* process, CFile* file, RunningFlag* running) override;
  // Prints the document into the open file; 0 without document, or with the file error "Error Storing
  // File" of kind 2.
  int WriteToFile(CParameterProcessBase* process, CFile* file, RunningFlag* running) override;

  int ReadComments(CParameterProcessBase* process, CComments* comments, RunningFlag* running) override;
  int ReadDeviceInfo(CParameterProcessBase* process, CDeviceInfo* info, RunningFlag* running) override;
  int ReadNodeDeviceInfo(int node, CDeviceInfo* info, RunningFlag* running);
  int ReadFileInfo(CParameterProcessBase* process, CFileInfo* info, RunningFlag* running) override;
  int ReadNodeFileInfo(CParameterProcessBase* process, int node, CFileInfo* info, RunningFlag* running) override;
  int ReadToolInfos(CParameterProcessBase*, CToolInfos*, RunningFlag*) override { return 0; }
  int WriteToolInfos(CParameterProcessBase*, CToolInfos*, RunningFlag*) override { return 0; }
  int ReadDeviceCommissioning(CParameterProcessBase* process, CDeviceCommissioning* commissioning,
                              RunningFlag* running) override;
  int ReadNodeDeviceCommissioning(int node, CDeviceCommissioning* commissioning, RunningFlag* running);
  int ReadObjectDictionary(CParameterProcessBase* process, CObjectDictionary* dictionary,
                           RunningFlag* running) override;
  int ReadNodeObjectDictionary(CParameterProcessBase* process, int node, CObjectDictionary* dictionary,
                               RunningFlag* running) override;
  int ReadDummyUsage(CDummyUsage* dummy);
  int ReadNodeDummyUsage(int node, CDummyUsage* dummy);
  // The file error that the DCF of a network cannot be written: the communication profile (`node` -1) or
  // the interconnection profile numbered `node` is not there, or lacks its device commissioning, or its
  // dummy usage.
  void ReportNetworkRecordMissing(int node, bool dummyUsage);
  int GetNodeCount(std::int32_t* count) override;
  // The four version words from the device identity's product number (high word software version, low
  // word application number) and revision number (0 after reading); outputs written only on success.
  int GetFirmwareVersion(std::uint16_t& softwareVersion, std::uint16_t& hardwareVersion,
                         std::uint16_t& applicationNumber, std::uint16_t& applicationVersion);

  // Replaces the document by the built-in skeleton of a new file.
  int LoadSkeleton(CParameterProcessBase* process);
  // One object per top-level entry of the dictionary (of entries that share an index, the first; the
  // visible members of a structured one as its sub-objects) appended to the slave communication profile's object list,
  // each with its limits where it has them and its access type as the entry holds it (rwr and rww as themselves), so
  // that the file reads back to the same entries.
  int CreateObjectEntries(CObjectDictionary* dictionary, CParameterProcessBase* process);
  int WriteDeviceInfo(CParameterProcessBase* process, CDeviceInfo* info, RunningFlag* running) override;
  int WriteNodeDeviceInfo(int node, CDeviceInfo* info, RunningFlag* running);
  int WriteFileInfo(CParameterProcessBase* process, CFileInfo* info, RunningFlag* running) override;
  int WriteNodeFileInfo(int node, CFileInfo* info, RunningFlag* running);
  int WriteDeviceCommissioning(CParameterProcessBase* process, CDeviceCommissioning* commissioning,
                               RunningFlag* running) override;
  int WriteNodeDeviceCommissioning(int node, CDeviceCommissioning* commissioning, RunningFlag* running);
  // The value of every visible entry as the "actualValue" of its object or sub-object (of entries that
  // share an index and sub-index, the first one's); 0 at the first entry that has none (object error
  // "Internal Error", nothing written after it).
  int WriteObjectDictionary(CParameterProcessBase* process, CObjectDictionary* dictionary,
                            RunningFlag* running) override;
  int WriteNodeObjectDictionary(CParameterProcessBase* process, int node, CObjectDictionary* dictionary,
                                RunningFlag* running);
  int WriteDummyUsage(CDummyUsage* dummy);
  int WriteNodeDummyUsage(int node, CDummyUsage* dummy);

  // A stored time as local time through a strftime form, at most 128 characters; empty when the time has
  // no local form.
  static CStdStr<WCHAR> FormatLocalTime(korvel::exchange::TimeValue time, const char* format);
  // The skeleton's text (plain ASCII).
  static const std::string& SkeletonText();

  XML_PARSER* GetDocument() const { return m_pDocument.get(); }
  // The name the report gives the file: the name of the file it was read from, else its format.
  CStdStr<WCHAR> GetMessageFileName() const;

 private:
  std::unique_ptr<XML_PARSER> m_pDocument;
  CStdStr<WCHAR> m_sReadFrom;
};
