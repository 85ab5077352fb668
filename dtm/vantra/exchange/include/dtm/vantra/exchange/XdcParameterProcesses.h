#pragma once
// The XDC processes of the CANopen controllers with sub-networks: the export writes the controller's own
// object dictionary and one dictionary per interconnection profile (network behind the controller) into an
// XDC file; the import writes them back, the controller's converted to its version, the nodes' as they are.
// While one network is read or written its name stands in front of every process text and the report
// records land in its section.
//
// The export keeps its parameter file from run to run (the target is always a file of its own, loaded
// from the same description when the parameter file is an XDC file), and the parameter file shares the
// run's report. The import never stores after a failed write pass: it only resets.
#include <cstdint>
#include <memory>

#include "dtm/vantra/exchange/CANopenParameterProcesses.h"

class CXdcParameterFile;

class CXdcParameterExport : public CCANopenParameterExport {
 public:
  CXdcParameterExport();
  ~CXdcParameterExport() override;
  // The current network name; 0 without device.
  int GetProcessName(CStdStr<WCHAR>& name) override;
  int GetDeviceVersion(std::uint16_t& softwareVersion, std::uint16_t& hardwareVersion, std::uint16_t& applicationNumber,
                       std::uint16_t& applicationVersion) override;
  int GetFileFormat(CStdStr<WCHAR>& description, CStdStr<WCHAR>& ending) override;

 protected:
  DWORD Run() override;

 private:
  int Work();
  int ExportMainDevice(int& proceed);
  int ExportNetwork(int node, int& proceed);
  void UpdateCurrentNetworkName();
  void ClearCurrentNetworkName();

  std::unique_ptr<CXdcParameterFile> m_pTarget;
  CStdStr<WCHAR> m_sCurrentNetworkName;
};

class CXdcParameterImport : public CCANopenParameterImport {
 public:
  CXdcParameterImport();
  ~CXdcParameterImport() override;
  int Prepare() override { return 1; }
  int GetProcessName(CStdStr<WCHAR>& name) override;
  int GetFileFormat(CStdStr<WCHAR>& description, CStdStr<WCHAR>& ending) override;

 protected:
  DWORD Run() override;

 private:
  int Work();
  int ImportMainDevice(int& proceed);
  int ImportNetwork(int node, int& proceed);
  void UpdateCurrentNetworkName();
  void ClearCurrentNetworkName();

  std::unique_ptr<CXdcParameterFile> m_pFile;
  CStdStr<WCHAR> m_sCurrentNetworkName;
};
