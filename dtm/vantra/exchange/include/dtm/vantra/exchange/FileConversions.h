#pragma once
// The conversions of CANopen parameter files that read one file and write another; the controller is
// neither read nor written (its device serves for its version words, its connection and the report).
// The XDC file becomes one DCF per network, the lrp file of the older tools a DCF of the description of
// the firmware that wrote it. A run whose files or description are missing still ends with its notices.
#include <cstdint>
#include <memory>
#include <vector>

#include "dtm/vantra/exchange/CANopenParameterProcesses.h"

class CDcfParameterFile;
class CXdcParameterFile;
class CLrpParameterFile;
class CToolInfos;

class CXdcToDcfParameterConversion : public CCANopenParameterConversion {
 public:
  CXdcToDcfParameterConversion();
  ~CXdcToDcfParameterConversion() override;
  int Prepare() override { return 1; }
  int GetProcessName(CStdStr<WCHAR>& name) override;
  int GetFileFormats(CStdStr<WCHAR>& sourceDescription, CStdStr<WCHAR>& sourceEnding, CStdStr<WCHAR>& targetDescription,
                     CStdStr<WCHAR>& targetEnding) override;

  // The path of one network's DCF: the target path without its last four characters, "-", the network
  // name (or "Network" and the net number) and ".dcf". The network name comes from the file and is made
  // one file-name component (separators, NUL and control characters become "_"; never "." or ".."), so
  // every DCF lands beside the target.
  int MakeDcfFileName(const CDeviceCommissioning& commissioning, CStdStr<WCHAR>& name) const;
  int SetCurrentNetworkName(const CStdStr<WCHAR>& name);
  void ClearCurrentNetworkName();

 protected:
  DWORD Run() override;

 private:
  void RecreateFiles();
  int Work();
  // node < 0: the controller's own DCF.
  int WriteNetworkDcf(int node, CToolInfos& tools);

  std::unique_ptr<CXdcParameterFile> m_pSource;
  std::unique_ptr<CDcfParameterFile> m_pTarget;
  CStdStr<WCHAR> m_sCurrentNetworkName;
};

// The DCF of a controller into its own XDC description: the DCF's file, device and commissioning data and
// its values go into the controller's profiles, the networks' profiles keep the description's values. A
// DCF in the layout of a Tovix controller with sub-networks (one dictionary for all networks) is split
// into the controller's profile and one dictionary per network, whose PDO mappings are re-pointed to the
// network's own process variables; every mapping looked at is in the report with its old and new address.
class CDcfToXdcParameterConversion : public CCANopenParameterConversion {
 public:
  CDcfToXdcParameterConversion();
  ~CDcfToXdcParameterConversion() override;
  // Reads the source (it must be readable), then the controller's description.
  int Prepare() override;
  int GetProcessName(CStdStr<WCHAR>& name) override;
  int GetDeviceVersion(std::uint16_t& softwareVersion, std::uint16_t& hardwareVersion, std::uint16_t& applicationNumber,
                       std::uint16_t& applicationVersion) override;
  int GetFileFormats(CStdStr<WCHAR>& sourceDescription, CStdStr<WCHAR>& sourceEnding, CStdStr<WCHAR>& targetDescription,
                     CStdStr<WCHAR>& targetEnding) override;
  // A DCF whose Tovix version object (0x5003) names a hardware 0x7xxx and software 0x01xx.
  static int IsTovixLayout(CObjectDictionary& dictionary);

  // The networks' dictionaries of the description; position 0 the internal network, 1 the slave network.
  using NodeDictionaries = std::vector<std::unique_ptr<CObjectDictionary>>;
  // Every DCF value to where the controller's profile and each network keep it; 1 when every copy succeeded.
  int SplitDictionary(NodeDictionaries& nodes, CObjectDictionary& dcf, CObjectDictionary& xdc);
  // Both networks' PDO mappings re-pointed, each in its own report section; 1 when both succeeded.
  int RemapProcessObjects(NodeDictionaries& nodes, CObjectDictionary& dcf);

 protected:
  DWORD Run() override;

 private:
  void RecreateFiles();
  int Work();
  int ReadNodeDictionaries(std::int32_t count, NodeDictionaries& nodes);
  void ReportVersions();
  void SetCurrentNetworkName(const CStdStr<WCHAR>& name);

  std::unique_ptr<CXdcParameterFile> m_pTarget;
  std::unique_ptr<CDcfParameterFile> m_pSource;
  CStdStr<WCHAR> m_sCurrentNetworkName;
};

class CLrpToDcfParameterConversion : public CCANopenParameterConversion {
 public:
  CLrpToDcfParameterConversion();
  ~CLrpToDcfParameterConversion() override;
  // Reads the source for its version words, then the description of that firmware.
  int Prepare() override;
  int GetDeviceVersion(std::uint16_t& softwareVersion, std::uint16_t& hardwareVersion, std::uint16_t& applicationNumber,
                       std::uint16_t& applicationVersion) override;
  int GetFileFormats(CStdStr<WCHAR>& sourceDescription, CStdStr<WCHAR>& sourceEnding, CStdStr<WCHAR>& targetDescription,
                     CStdStr<WCHAR>& targetEnding) override;

 protected:
  DWORD Run() override;

 private:
  void RecreateFiles();
  int Work();

  std::unique_ptr<CLrpParameterFile> m_pSource;
  std::unique_ptr<CDcfParameterFile> m_pTarget;
};
