#pragma once
// The project manager as the settings file sees it: the network below "ActiveController", one part per DTM
// instance (its "Dtm" element and the configuration the DTM writes into a stream) and the control windows
// below "Container". Loading a document while a project is open closes that project first.
#include <string>
#include <vector>

#include "frame/hosting/Project.h"
#include "frame/options/FrameServices.h"

class CDocManagerEx;
struct ControlWindowRecord;

class CProjectSettings : public IProjectManager {
 public:
  // `windows` may be null: no control windows are written or reopened then.
  CProjectSettings(CProjectManager& projects, CDocManagerEx* windows) : m_Projects(projects), m_pWindows(windows) {}
  virtual ~CProjectSettings() = default;
  CProjectSettings(const CProjectSettings&) = delete;
  CProjectSettings& operator=(const CProjectSettings&) = delete;

  void SetControlWindows(CDocManagerEx* windows) { m_pWindows = windows; }

  bool HasProject() override { return m_Projects.HasProject(); }
  bool CloseProject() override { return m_Projects.CloseProject(); }
  bool ClearModified() override { return m_Projects.ClearModified(); }
  bool GetDtmList(std::vector<std::u16string>& systemTags) override;
  bool OpenProject(CXmlReader& container) override;
  // The "Dtm" element must name the instance (else false); the configuration is handed to the DTM as its
  // stream. A DTM that refuses it does not start, and its item goes in FinishLoading.
  bool LoadDtmData(const std::u16string& systemTag, const CXmlDtmProjectData& data) override;
  // Drops the items whose DTM did not start, then reopens the control windows the container lists (a
  // window that does not open costs only itself).
  bool FinishLoading(CXmlReader& container) override;
  // Opens the control windows of the "WindowInformation" element below the container: each window's
  // function of the DTM item of its system tag, under its invoke id, at its place (while the windows are not
  // tabs). A window whose control is not installed is passed over without a message. False without the
  // element, at a damaged window element (the ones before it are opened) and when any window does not
  // open; the others are opened all the same.
  bool ReadWindows(CXmlReader& container);
  bool WriteNetwork(CXmlReader& activeController) override;
  bool WriteContainerContent(CXmlReader& container) override;
  bool SaveDtmData(const std::u16string& systemTag, CXmlDtmProjectData& data) override;

 private:
  // The wrappers of DTMs started from their saved state get the catalog's device type their DTM reports.
  void TakeDeviceTypesFromCatalog();
  bool OpenWindow(const ControlWindowRecord& window);

  CProjectManager& m_Projects;
  CDocManagerEx* m_pWindows;
};
