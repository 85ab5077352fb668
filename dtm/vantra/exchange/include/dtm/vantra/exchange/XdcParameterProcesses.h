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
#include "dtm/vantra/exchange/XdcParameterFile.h"

// What both XDC processes add: the name of the network they work on in front of their texts.
template <class Base>
class CXdcProcess : public CCANopenFileProcess<Base, CXdcParameterFile> {
 public:
  // The current network name; 0 without device.
  int GetProcessName(CStdStr<WCHAR>& name) override {
    if (this->m_pParameterDevice == nullptr) return 0;
    name = this->CurrentNetworkName();
    return 1;
  }
};

class CXdcParameterExport : public CXdcProcess<CCANopenParameterExport> {
 public:
  CXdcParameterExport();

 protected:
  int Work() override;

 private:
  int ExportMainDevice(int& proceed);
  int ExportNetwork(int node, int& proceed);
};

class CXdcParameterImport : public CXdcProcess<CCANopenParameterImport> {
 public:
  CXdcParameterImport();
  int Prepare() override { return 1; }

 protected:
  int Work() override;

 private:
  int ImportMainDevice(int& proceed);
  int ImportNetwork(int node, int& proceed);
};
