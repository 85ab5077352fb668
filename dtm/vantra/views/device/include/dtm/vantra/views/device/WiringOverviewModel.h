#pragma once
// The wiring overview's model: the configured function of every pin of the controller's connectors, the
// motor and the sensors, written as the wiring description (an XML document), and the HTML template that
// fits the controller's firmware and hardware versions; Show hands both to the viewer. It is made for one
// showing: from the DTM's configuration and the controller's values (no dictionary and no inputs/outputs
// given), or from a wizard's working dictionary and inputs/outputs without reading the controller.
#include <memory>
#include <string>
#include <vector>

#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "platform/text/wintypes.h"

class CDtmVantraDeviceTypeImpl;
class CInputsOutputs;
class CParameterEntry;

class CWiringOverviewModel {
 public:
  CWiringOverviewModel(CDtmVantraDeviceTypeImpl* deviceType, CParameterDictionary* dictionary,
                       CInputsOutputs* inputsOutputs);
  ~CWiringOverviewModel();
  CWiringOverviewModel(const CWiringOverviewModel&) = delete;
  CWiringOverviewModel& operator=(const CWiringOverviewModel&) = delete;

  bool IsValid() const { return m_bValid; }
  // Copies the configuration manager's model and reads the controller's values into the copy.
  bool InitFromDevice(CDtmVantraDeviceTypeImpl* deviceType);
  // 1 when the copy was read from the controller (whatever the read gave), 0 without a connection.
  int ReadFromDevice();

  // The wiring description (UTF-16 XML text); empty when it could not be built.
  std::u16string BuildDescription();
  // The member of the detail entry whose text follows a PWM input's function: only for "DI1".
  std::u16string GetDetailMemberName(const std::u16string& id) const;
  // "vantra_<software>h_<hardware>h.htm" or "vantra_<hardware>h.htm"; empty without the versions.
  std::u16string GetTemplateFileName(bool withSoftwareVersion) const;
  // The template to show: the first candidate holding the combined name, else the first holding the
  // hardware-only name; empty when there is none (or no language, or no version).
  std::u16string FindTemplate(std::u16string& pattern) const;
  // Builds, finds and shows; 1 when the viewer was shown. A missing template or description is told.
  int Show();

 private:
  CDtmVantraDeviceTypeImpl* m_pDeviceType = nullptr;
  CParameterDictionary* m_pDictionary = nullptr;
  bool m_bValid = false;
  bool m_bOwnsInputsOutputs = false;
  CParameterEntry* m_pDetailEntry = nullptr;
  CParameterDictionary m_OwnDictionary;
  CInputsOutputs* m_pInputsOutputs = nullptr;
};

// The template search below the program's tree: product folders named "VANTRA*" in the parent of the
// folder holding the program hold "_<language>/Templates/Wiring Overview/*.htm". Folders and templates are
// taken in the order of their names, ignoring case.
namespace wiring_templates {
// Full paths of the product folders; `pattern` is left as the searched pattern.
std::vector<std::string> ListProductFolders(const std::string& programPath, std::string& pattern);
// Full paths of every template candidate of every product folder.
std::vector<std::string> ListTemplates(const std::string& programPath, const std::u16string& language,
                                       std::string& pattern);
// The first candidate whose lower-cased path holds the combined name, else the first holding the
// hardware-only name; empty for empty names.
std::string Choose(const std::vector<std::string>& candidates, const std::u16string& combinedName,
                   const std::u16string& hardwareName);
// The template's name for these versions (lower case).
std::u16string FileName(bool withSoftwareVersion, WORD softwareVersion, WORD hardwareVersion);
}  // namespace wiring_templates

// Marks the program for the browser's rendering mode of the DTM's HTML views (a value under the user's
// key); called once when the module starts. False when the value could not be written.
bool SetBrowserEmulation();
