#pragma once
// The conversions of CANopen parameter files that read one file and write another; the controller is
// neither read nor written (its device serves for its version words, its connection and the report).
// The XDC file becomes one DCF per network, the lrp file of the older tools a DCF of the description of
// the firmware that wrote it. A run whose files or description are missing still ends with its notices.
#include <cstdint>
#include <memory>
#include <vector>

#include "dtm/vantra/exchange/CANopenParameterProcesses.h"
#include "dtm/vantra/exchange/DcfParameterFile.h"
#include "dtm/vantra/exchange/LrpParameterFile.h"
#include "dtm/vantra/exchange/XdcParameterFile.h"

class CToolInfos;

// A conversion that reads one file and writes another: both files built anew at the start and at the end
// of each run, the report opened over both, the network name in front of the process texts and cleared
// at the end. A conversion that prepares by reading its source first (`readsSource`) then takes the
// description of the controller's firmware, and needs it to run.
template <class Source, class Target>
class CFileConversion : public CCANopenParameterConversion {
 public:
  ~CFileConversion() override { CZubThread::Stop(); }
  int Prepare() override;
  // The current network name; 1.
  int GetProcessName(CStdStr<WCHAR>& name) override;
  int GetFileFormats(CStdStr<WCHAR>& sourceDescription, CStdStr<WCHAR>& sourceEnding, CStdStr<WCHAR>& targetDescription,
                     CStdStr<WCHAR>& targetEnding) override;

 protected:
  explicit CFileConversion(bool readsSource);
  bool CanRun() override;
  void RenewFiles() override;
  void OpenRunReport() override { OpenReport(m_pSource.get(), m_pTarget.get()); }
  void AfterRun() override { SetCurrentNetworkName(CStdStr<WCHAR>()); }

  const bool m_bReadsSource;
  std::unique_ptr<Source> m_pSource;
  std::unique_ptr<Target> m_pTarget;
};

// The XDC file becomes one DCF per network; the description is not needed.
class CXdcToDcfParameterConversion : public CFileConversion<CXdcParameterFile, CDcfParameterFile> {
 public:
  CXdcToDcfParameterConversion();

  // The path of one network's DCF: the target path without its last four characters, "-", the network
  // name (or "Network" and the net number) and ".dcf". The network name comes from the file and is made
  // one file-name component (separators, NUL and control characters become "_"; never "." or ".."), so
  // every DCF lands beside the target.
  int MakeDcfFileName(const CDeviceCommissioning& commissioning, CStdStr<WCHAR>& name) const;

 protected:
  int Work() override;

 private:
  // node < 0: the controller's own DCF.
  int WriteNetworkDcf(int node, CToolInfos& tools);
};

// The DCF of a controller into its own XDC description: the DCF's file, device and commissioning data and
// its values go into the controller's profiles, the networks' profiles keep the description's values. A
// DCF in the layout of a Tovix controller with sub-networks (one dictionary for all networks) is split
// into the controller's profile and one dictionary per network, whose PDO mappings are re-pointed to the
// network's own process variables; every mapping looked at is in the report with its old and new address.
class CDcfToXdcParameterConversion : public CFileConversion<CDcfParameterFile, CXdcParameterFile> {
 public:
  CDcfToXdcParameterConversion();
  int GetDeviceVersion(std::uint16_t& softwareVersion, std::uint16_t& hardwareVersion, std::uint16_t& applicationNumber,
                       std::uint16_t& applicationVersion) override;
  // A DCF whose Tovix version object (0x5003) names a hardware 0x7xxx and software 0x01xx.
  static int IsTovixLayout(CObjectDictionary& dictionary);

  // The networks' dictionaries of the description; position 0 the internal network, 1 the slave network.
  using NodeDictionaries = std::vector<std::unique_ptr<CObjectDictionary>>;
  // Every DCF value to where the controller's profile and each network keep it; 1 when every copy succeeded.
  int SplitDictionary(NodeDictionaries& nodes, CObjectDictionary& dcf, CObjectDictionary& xdc);
  // Both networks' PDO mappings re-pointed, each in its own report section; 1 when both succeeded.
  int RemapProcessObjects(NodeDictionaries& nodes, CObjectDictionary& dcf);

 protected:
  int Work() override;

 private:
  int ReadNodeDictionaries(std::int32_t count, NodeDictionaries& nodes);
  void ReportVersions();
};

// The lrp file of the older tools becomes a DCF of the description of the firmware that wrote it.
class CLrpToDcfParameterConversion : public CFileConversion<CLrpParameterFile, CDcfParameterFile> {
 public:
  CLrpToDcfParameterConversion();
  // The source's version words (read by Prepare).
  int GetDeviceVersion(std::uint16_t& softwareVersion, std::uint16_t& hardwareVersion, std::uint16_t& applicationNumber,
                       std::uint16_t& applicationVersion) override;

 protected:
  int Work() override;
};
