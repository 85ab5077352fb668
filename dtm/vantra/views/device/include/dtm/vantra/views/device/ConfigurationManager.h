#pragma once
// The device DTM's one point of access to the device model of the device description of the firmware the
// controller runs: identity, device manager (errors, inputs and outputs, data recorders, user levels),
// hardware and application process (data types, units, templates, parameter dictionary and groups). The
// application adjustment calls Adjust with the firmware it matched; the manager reads the package's
// description, loads it through the description's one load and takes the loaded model over. It owns the
// parameter filters and forwards their persistence and their definition dialog.
//
// The sections are created once and refilled in place (the loaded contents are exchanged into them), so
// pointers to the sections and their parts stay valid for the life of the DTM; the elements of the lists
// are new after each reload. One lock makes a reload and the locked fetches exclude each other; what walks
// or copies the model deeply holds the lock for the whole walk (CModelAccess, WithModel), since a reload
// replaces what the parts hold.
#include <memory>
#include <string>

#include "common/ThreadAnnotations.h"
#include "dtm/vantra/core/DeviceConfiguration.h"
#include "dtm/vantra/description/DescriptionLoad.h"
#include "dtm/vantra/online/ConfigurationSummary.h"
#include "dtm/vantra/support/FirmwareInfo.h"
#include "dtm/vantra/views/device/ParameterFilterManager.h"

class CFile;

// The four sections of a description.
class CConfigurationDataSheet {
 public:
  CConfigurationDataSheet();
  virtual ~CConfigurationDataSheet();
  CConfigurationDataSheet(const CConfigurationDataSheet&) = delete;
  CConfigurationDataSheet& operator=(const CConfigurationDataSheet&) = delete;

  CDeviceIdentity* GetDeviceIdentity() const { return m_pIdentity.get(); }
  CDeviceManager* GetDeviceManager() const { return m_pDeviceManager.get(); }
  CDeviceHardware* GetDeviceHardware() const { return m_pHardware.get(); }
  CApplicationProcess* GetApplicationProcess() const { return m_pProcess.get(); }
  CParameterDictionary* GetParameterDictionary() const;
  CParameterGroups* GetParameterGroups() const;
  // The first data recorder / input and output description; null while there is none.
  CDataRecorder* GetDataRecorder() const;
  CInputsOutputs* GetInputsOutputs() const;
  CCommErrors* GetCommErrors() const;
  CDeviceErrors* GetDeviceErrors() const;
  CUserLevels* GetUserLevels() const;
  // The model's parts as a walk sees them.
  CConfigurationModel Model() const;

  // Exchanges the sections' contents with the loaded description's (which then holds the old model).
  void TakeOver(CDeviceDescription& loaded);

 private:
  std::unique_ptr<CDeviceIdentity> m_pIdentity;
  std::unique_ptr<CDeviceManager> m_pDeviceManager;
  std::unique_ptr<CDeviceHardware> m_pHardware;
  std::unique_ptr<CApplicationProcess> m_pProcess;
};

class CConfigurationManager : public CDeviceConfiguration, public CConfigurationSource {
 public:
  CConfigurationManager();
  ~CConfigurationManager() override;
  CConfigurationManager(const CConfigurationManager&) = delete;
  CConfigurationManager& operator=(const CConfigurationManager&) = delete;

  // The device type this manager serves (its private parameter "ActiveLanguage", its help sink); not owned.
  void SetOwner(CDtmVantraDeviceTypeImpl* owner) { m_pOwner = owner; }
  CDtmVantraDeviceTypeImpl* GetOwner() const { return m_pOwner; }

  // The model's lock held from construction to destruction: no reload starts or runs meanwhile, and the
  // sections may be walked and copied whole.
  class KORVEL_SCOPED_CAPABILITY CModelAccess {
   public:
    explicit CModelAccess(CConfigurationManager& manager) KORVEL_ACQUIRE(manager.m_Lock);
    ~CModelAccess() KORVEL_RELEASE();
    CModelAccess(const CModelAccess&) = delete;
    CModelAccess& operator=(const CModelAccess&) = delete;
    const CConfigurationModel& Model() const { return m_Model; }
    const CConfigurationDataSheet& Sheet() const { return m_Sheet; }

   private:
    korvel::CMutex& m_Lock;
    const CConfigurationDataSheet& m_Sheet;
    CConfigurationModel m_Model;
  };

  // Reloads the model from the firmware's package (Parameter\DeviceDescription.xdd below its firmware
  // entry), checking the description's security code for software versions above 0x0100, then rebuilds the
  // predefined filters; true when the model was reloaded. A package that cannot be opened changes nothing;
  // one without a readable description still becomes the firmware copy; a description that is refused
  // (the security code with its three texts on the progress dialog) keeps the previous model.
  bool Adjust(const CFirmwareInfo& firmware, CProgressDlg* progress) override;
  // Loads the description's bytes (the memory file's whole content) and takes the loaded model over under the
  // lock; 1 when loaded. Refused descriptions leave the model as it was.
  int LoadDeviceDescription(CFile& file, const std::u16string& language, bool verify, CProgressDlg* progress);
  // The predefined filters from the parameter groups; 0 without groups.
  int RebuildGroupFilters(CProgressDlg* progress);

  // Fetched under the lock.
  CParameterDictionary* GetParameterDictionary() override;
  CInputsOutputs* GetInputsOutputs() override;
  CDataRecorder* GetDataRecorder() override;
  CUserLevels* GetUserLevels() override;
  CDeviceIdentity* GetDeviceIdentity();
  // Without the lock: the error manager's step reads them right after this manager's own step.
  CCommErrors* GetCommErrors() override;
  CDeviceErrors* GetDeviceErrors() override;
  bool WithModel(const std::function<void(const CConfigurationModel&)>& walk) override;
  // A copy of the firmware the model was last adjusted to.
  CFirmwareInfo GetFirmwareInfo() const;

  // The filters (the stored settings, the parameter dictionary's clients and the definition dialog).
  bool SaveParameterFilters(CXmlReader* writer) override;
  bool LoadParameterFilters(CXmlReader* reader) override;
  bool GetFilterNames(std::vector<std::u16string>& names) override { return m_Filters.GetFilterNames(&names); }
  bool GetFilterXml(const std::u16string& name, std::u16string& xml) override {
    return m_Filters.GetFilterXml(name, xml);
  }
  bool SelectFilter(const std::u16string& name) override { return m_Filters.SelectFilter(name); }
  bool GetSelectedFilter(std::u16string& name) override { return m_Filters.GetSelectedFilter(name); }
  // Runs the filter definition dialog modally on the dictionary; always true.
  bool DefineParameterFilter(std::u16string& selected, const std::u16string& title, const std::u16string& userLevel,
                             const std::u16string& userRole) override;
  CParameterFilterManager& GetFilterManager() { return m_Filters; }

  // The configuration summary's source: copies taken under the lock.
  CConfigurationSource* GetConfigurationSource() override { return this; }
  bool CopyParameterDictionary(CParameterDictionary& copy) override;
  bool HasDeviceIdentity() override;
  bool CopyInputsOutputs(CSummaryInputsOutputs& copy) override;

 private:
  CDtmVantraDeviceTypeImpl* m_pOwner = nullptr;
  mutable korvel::CMutex m_Lock;
  // Created once; its sections refilled under the lock.
  const std::unique_ptr<CConfigurationDataSheet> m_pSheet;
  CParameterFilterManager m_Filters;
  CFirmwareInfo m_Firmware KORVEL_GUARDED_BY(m_Lock);
};
