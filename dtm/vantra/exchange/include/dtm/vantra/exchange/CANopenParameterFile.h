#pragma once
// The interface of every CANopen parameter file (XDC, DCF, ESI, lrp): the descriptive sections of the file
// and its object dictionary, read and written through one set of operations, and the two object error
// reports the readers and writers share. The base answers every read and write with 0 (ReadComments
// with 1, reading nothing) and a file without sub-networks has no nodes.
//
// Every operation runs on the thread of the process that owns the file; `process` only receives process
// texts and may be null; `running` points to that process's running flag (null counts as running).
#include <cstdint>
#include <functional>

#include "dtm/vantra/exchange/DeviceFileSections.h"
#include "dtm/vantra/exchange/ParameterProcess.h"

class CObjectDictionary;
class CObjectEntry;
class CStructuredObjectEntry;

class CCANopenParameterFile : public CParameterFile {
 public:
  CCANopenParameterFile();

  virtual int ReadComments(CParameterProcessBase* process, CComments* comments, RunningFlag* running);
  virtual int ReadDeviceInfo(CParameterProcessBase* process, CDeviceInfo* info, RunningFlag* running);
  virtual int WriteDeviceInfo(CParameterProcessBase* process, CDeviceInfo* info, RunningFlag* running);
  virtual int ReadNodeFileInfo(CParameterProcessBase* process, int node, CFileInfo* info, RunningFlag* running);
  virtual int ReadFileInfo(CParameterProcessBase* process, CFileInfo* info, RunningFlag* running);
  virtual int WriteFileInfo(CParameterProcessBase* process, CFileInfo* info, RunningFlag* running);
  virtual int ReadToolInfos(CParameterProcessBase* process, CToolInfos* infos, RunningFlag* running);
  virtual int WriteToolInfos(CParameterProcessBase* process, CToolInfos* infos, RunningFlag* running);
  virtual int ReadDeviceCommissioning(CParameterProcessBase* process, CDeviceCommissioning* commissioning,
                                      RunningFlag* running);
  virtual int WriteDeviceCommissioning(CParameterProcessBase* process, CDeviceCommissioning* commissioning,
                                       RunningFlag* running);
  virtual int ReadNodeObjectDictionary(CParameterProcessBase* process, int node, CObjectDictionary* dictionary,
                                       RunningFlag* running);
  virtual int ReadObjectDictionary(CParameterProcessBase* process, CObjectDictionary* dictionary, RunningFlag* running);

  // Runs `read` on a copy of `dictionary` and takes the copy over only when `read` answers success, so a
  // file that fails part-way leaves the caller's dictionary as it was.
  static int ReadIntoCopy(CObjectDictionary& dictionary, const std::function<int(CObjectDictionary&)>& read);
  virtual int WriteObjectDictionary(CParameterProcessBase* process, CObjectDictionary* dictionary,
                                    RunningFlag* running);
  // The number of sub-networks (nodes) the file describes; the base has none. Always 1.
  virtual int GetNodeCount(std::int32_t* count);

  // An object error of `kind` for the entry: its index, subindex and name, its value text only for kind 3
  // (writing to the file), error code 0. The report's answer; 0 without report handling or entry.
  int ReportEntryError(CObjectEntry* entry, std::int32_t kind, const CStdStr<WCHAR>& text);
  // The same for a structured entry: kind 4, subindex 0xFF, no value, error code -1.
  int ReportStructuredEntryError(CStructuredObjectEntry* entry, const CStdStr<WCHAR>& text);
};

namespace korvel::exchange {

// Whether the running flag lets an operation take its next step (no flag: always).
inline bool IsRunning(const RunningFlag* running) { return running == nullptr || running->load() != 0; }

// The whole content of an open file, read from its start; false when fewer bytes arrive than its length.
bool ReadWholeFile(CFile& file, std::string& bytes);
// The XML text of a file's bytes: a leading UTF-8 byte-order mark skipped, the text ending at the first
// zero byte.
std::string XmlTextOf(const std::string& bytes);
// The UTF-8 text cut to length 0 and written from the start; false (nothing thrown) when the file
// refuses.
bool ReplaceFileContent(CFile& file, const std::string& bytes);
// The value text a file takes for an entry: the text of the value it holds, a write-only entry's too (its
// value text for the user, "Can't be read!", is no value and would not read back).
bool FileValueText(const CObjectEntry& entry, CStdStr<WCHAR>& text);

}  // namespace korvel::exchange
