#pragma once
// The project manager as the settings file sees it: the network below "ActiveController", one part per DTM
// instance (its "Dtm" element and the configuration the DTM writes into a stream) and the control windows
// below "Container". Loading a document while a project is open closes that project first.
#include <string>
#include <vector>

#include "frame/hosting/Project.h"
#include "frame/options/FrameServices.h"

class CDocManagerEx;

class CProjectSettings : public IProjectManager {
 public:
  // `windows` may be null: no control windows are written then.
  CProjectSettings(CProjectManager& projects, const CDocManagerEx* windows)
      : m_Projects(projects), m_pWindows(windows) {}
  virtual ~CProjectSettings() = default;
  CProjectSettings(const CProjectSettings&) = delete;
  CProjectSettings& operator=(const CProjectSettings&) = delete;

  void SetControlWindows(const CDocManagerEx* windows) { m_pWindows = windows; }

  bool HasProject() override { return m_Projects.HasProject(); }
  bool CloseProject() override { return m_Projects.CloseProject(); }
  bool ClearModified() override { return m_Projects.ClearModified(); }
  bool GetDtmList(std::vector<std::u16string>& systemTags) override;
  bool OpenProject(CXmlReader& container) override;
  // The "Dtm" element must name the instance (else false); the configuration is handed to the DTM as its
  // stream. A DTM that refuses it does not start, and its item goes in FinishLoading.
  bool LoadDtmData(const std::u16string& systemTag, const CXmlDtmProjectData& data) override;
  // Drops the items whose DTM did not start (reopening the control windows is not done here).
  bool FinishLoading(CXmlReader& container) override;
  bool WriteNetwork(CXmlReader& activeController) override;
  bool WriteContainerContent(CXmlReader& container) override;
  bool SaveDtmData(const std::u16string& systemTag, CXmlDtmProjectData& data) override;

 private:
  // The wrappers of DTMs started from their saved state get the catalog's device type their DTM reports.
  void TakeDeviceTypesFromCatalog();

  CProjectManager& m_Projects;
  const CDocManagerEx* m_pWindows;
};
