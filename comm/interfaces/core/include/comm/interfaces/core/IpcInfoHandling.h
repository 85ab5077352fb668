#pragma once
// The endpoints of the named-pipe kind (IPC): one port "IPC<n>" per simulation file found on disk, each
// standing for one run of the simulator program with that file, and the path of that program.
#include <memory>
#include <vector>

#include "comm/interfaces/core/DeviceInfoHandling.h"

// One simulator endpoint.
struct CIpcEndpoint {
  CStdStr<WCHAR> m_sPortName;        // "IPC<n>"
  CStdStr<WCHAR> m_sSimulationFile;  // full path of a ".sim" file
};

class CIpcInfoHandling : public CDeviceInfoHandlingBase {
 public:
  CIpcInfoHandling();
  // An empty text selects the default: $KORVEL_SIMULATION_DIR when set, else the parent of the module's
  // folder (with a trailing '/'). The folder is searched recursively.
  void SetSimulationFolder(const CStdStr<WCHAR>& folder);
  // An empty text selects the default: the simulator program beside the module (the "Simulator" folder),
  // or $KORVEL_SIMULATOR_PROGRAM when set.
  void SetSimulatorPath(const CStdStr<WCHAR>& path);
  // Searches the simulation folder and its subfolders for "*.sim" files. A file without an endpoint gets
  // one, named "IPC" and the smallest free number; the endpoints of files already known keep their names,
  // so a rescan changes no name. True when at least one simulation file was found.
  bool UpdateDeviceInfos();
  // The port names in list order.
  bool GetDeviceNameSelection(korvel::comm::NameList* names) const;
  // The simulation file of the first endpoint with that port name; false when there is none.
  bool GetSimulationFile(const CStdStr<WCHAR>& portName, CStdStr<WCHAR>* file) const;

  const CStdStr<WCHAR>& GetSimulationFolder() const { return m_sSimulationFolder; }
  const CStdStr<WCHAR>& GetSimulatorPath() const { return m_sSimulatorPath; }
  const std::vector<std::unique_ptr<CIpcEndpoint>>& GetEndpoints() const { return m_Endpoints; }

 private:
  std::vector<std::unique_ptr<CIpcEndpoint>> m_Endpoints;
  CStdStr<WCHAR> m_sSimulationFolder;
  CStdStr<WCHAR> m_sSimulatorPath;
};
