#pragma once
// What the CANopen exports, imports and conversions share, on top of the process frame: the device (a
// CANopen parameter device only), the export's own parameter file, the device checks that fill the
// commissioning section, the file and tool information every written file carries, the opening of the
// report, and the summary message of the processes of the XML parameter files.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <type_traits>

#include "dtm/vantra/exchange/CANopenParameterFile.h"
#include "dtm/vantra/exchange/DeviceFileSections.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "dtm/vantra/exchange/ParameterProcess.h"

class CCANopenParameterDevice;

// The records of a CANopen device file as an export or a conversion takes them from one file and writes
// them into another: the sections and the object dictionary, internal objects included.
struct CDeviceFileRecords {
  CDeviceFileRecords() { dictionary.filter.allowInternal = 1; }

  CFileInfo fileInfo;
  CToolInfos toolInfos;
  CComments comments;
  CDeviceInfo deviceInfo;
  CDummyUsage dummy;
  CDeviceCommissioning commissioning;
  CObjectDictionary dictionary;
};

namespace korvel::exchange {

// Which text of the device the report's header shows.
enum class ReportDeviceText { DeviceText, DeviceName };

// Opens the report of a process in the steps every process takes: nothing (0) without report handling,
// device or any of `files`; the report reset (0 when that fails); the header set from `fileText`, the
// device's text or name and the process's report title; the report handling given to the device (with
// its exceptions and converters) when `giveDevice`, and to every file. 1 when opened.
int OpenProcessReport(CParameterProcessBase& process, CParameterDevice* device,
                      std::initializer_list<CParameterFile*> files, const CStdStr<WCHAR>& fileText,
                      ReportDeviceText deviceText, bool giveDevice);

// The controller's four version words through the device's communication wrapper; 0 without either.
int ControllerVersion(CParameterDevice* device, std::uint16_t& softwareVersion, std::uint16_t& hardwareVersion,
                      std::uint16_t& applicationNumber, std::uint16_t& applicationVersion);
// The description and ending of a process's file; 0 without file.
int FileFormatOf(const CParameterFile* file, CStdStr<WCHAR>& description, CStdStr<WCHAR>& ending);

}  // namespace korvel::exchange

// What the CANopen exports, imports and conversions share: a CANopen parameter device (not owned), the
// device's values for the commissioning section and the file and tool information of every file they
// write.
template <class Base>
class CCANopenProcess : public Base {
 public:
  // Takes a CANopen parameter device; 0 for null or any other family's device.
  int SetParameterDevice(CParameterDevice* device) override;
  virtual int GetNodeId(std::uint8_t& nodeId);
  virtual int GetNodeName(CStdStr<WCHAR>& name);
  virtual int GetBaudrate(std::uint32_t& rate);
  virtual int GetNetNumber(std::uint32_t& number);
  virtual int GetNetworkName(CStdStr<WCHAR>& name);

  CCANopenParameterDevice* GetParameterDevice() const { return m_pParameterDevice; }

  // An export's or import's report over its file, the device given the report handling too.
  int OpenReport(CParameterFile* file);
  // The file information of a file this process creates: its name, the factory's description and
  // "Created By" text, creation and modification at the current time. 0 (nothing changed) without factory;
  // a cleared running flag skips the remaining steps.
  int FillFileInfo(CParameterProcessBase* process, const CStdStr<WCHAR>& path, CFileInfo* info, RunningFlag* running);
  // The tool version while running; always 1.
  int FillToolInfos(RunningFlag* running, CToolInfos* infos);
  // Node id, node name, baud rate, network number and name from the device, manager flag and LSS serial
  // number 0; each only while running and only when its operation succeeds. Always 1.
  int FillDeviceCommissioning(CParameterProcessBase* process, RunningFlag* running,
                              CDeviceCommissioning* commissioning);
  int AddSummaryMessage(int result) { return korvel::exchange::AddSummaryMessage(*this, result); }

 protected:
  CCANopenParameterDevice* m_pParameterDevice = nullptr;
};

class CCANopenParameterExport : public CCANopenProcess<CParameterExport> {
 public:
  CCANopenParameterExport();
  ~CCANopenParameterExport() override;

  // Takes over a CANopen parameter file (an earlier one is deleted); 0, and the file stays the caller's,
  // for null or any other file.
  int SetParameterFile(CParameterFile* file) override;
  CCANopenParameterFile* GetParameterFile() const { return m_pParameterFile.get(); }

 protected:
  std::unique_ptr<CCANopenParameterFile> m_pParameterFile;
};

class CCANopenParameterImport : public CCANopenProcess<CParameterImport> {
 public:
  CCANopenParameterImport();
  // The device's restore of its defaults; 0 without a device.
  int RestoreDefaultParameters(bool showMessages) override;
};

class CCANopenParameterConversion : public CCANopenProcess<CParameterConversion> {
 public:
  CCANopenParameterConversion();
  // Needs the device and both files; the report handling goes to both files, not to the device.
  int OpenReport(CParameterFile* source, CParameterFile* target);
};

// A CANopen export or import with the one file it writes (an export's target; the export's parameter file
// is the description's) or reads (an import's), built anew at the start and at the end of each run. An
// export needs its parameter file and the description of the controller's firmware.
template <class Base, class File>
class CCANopenFileProcess : public Base {
 public:
  static constexpr bool kExport = std::is_base_of_v<CParameterExport, Base>;

  ~CCANopenFileProcess() override { CZubThread::Stop(); }
  int GetFileFormat(CStdStr<WCHAR>& description, CStdStr<WCHAR>& ending) override {
    return korvel::exchange::FileFormatOf(m_pFile.get(), description, ending);
  }
  // The device's controller's version words; 0 without device or wrapper.
  int GetDeviceVersion(std::uint16_t& softwareVersion, std::uint16_t& hardwareVersion, std::uint16_t& applicationNumber,
                       std::uint16_t& applicationVersion) override {
    return korvel::exchange::ControllerVersion(this->m_pParameterDevice, softwareVersion, hardwareVersion,
                                               applicationNumber, applicationVersion);
  }

 protected:
  CCANopenFileProcess() : m_pFile(std::make_unique<File>()) {}
  bool CanRun() override {
    if (this->m_pParameterDevice == nullptr || !m_pFile) return false;
    if constexpr (kExport) return this->m_pParameterFile && this->GetDescriptionStream() != nullptr;
    return true;
  }
  void RenewFiles() override { m_pFile = std::make_unique<File>(); }
  void OpenRunReport() override {
    if constexpr (kExport) {
      korvel::exchange::OpenProcessReport(*this, this->m_pParameterDevice,
                                          {m_pFile.get(), this->m_pParameterFile.get()}, this->m_sPath,
                                          korvel::exchange::ReportDeviceText::DeviceText, true);
    } else {
      this->OpenReport(m_pFile.get());
    }
  }

  std::unique_ptr<File> m_pFile;
};
