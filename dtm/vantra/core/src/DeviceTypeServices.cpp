// The device type's side of the configuration objects: their creation from the module's factory and the
// adjustment steps, the device model the parameter dictionary's clients and the frame read (archive images,
// parameter filters, user levels), what the device type takes over after an adjustment, the exclusive
// operations and the frame's text options.
#include <atomic>

#include "common/XmlReader.h"
#include "dtm/core/ContainerWrapper.h"
#include "dtm/core/DtmImpl.h"
#include "dtm/vantra/core/CoreResources.h"
#include "dtm/vantra/core/DtmVantraDeviceTypeImpl.h"
#include "dtm/vantra/core/DtmVantraImpl.h"
#include "dtm/vantra/core/ExchangeCommunication.h"
#include "dtm/vantra/description/DataRecorder.h"
#include "dtm/vantra/description/DeviceErrors.h"
#include "dtm/vantra/description/UserLevels.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/recorded_data/RecordedData.h"
#include "fdt/option_keys/OptionKeyTable.h"
#include "platform/archive/archive.h"
#include "platform/com/bstr.h"

using korvel::com::CComBSTR;

namespace {

std::atomic<CDeviceServicesFactory*> g_factory{nullptr};

// The error manager's step of the adjustment: it takes the device errors of the description that the
// configuration manager's step before it has just loaded.
class CErrorManagerStep final : public CAdjustableClass {
 public:
  CErrorManagerStep(CErrorManager& errors, CDeviceConfiguration& configuration)
      : m_Errors(errors), m_Configuration(configuration) {}
  bool Adjust(const CFirmwareInfo& /*firmware*/, CProgressDlg* /*progress*/) override {
    return m_Errors.Adjust(m_Configuration.GetDeviceErrors());
  }

 private:
  CErrorManager& m_Errors;
  CDeviceConfiguration& m_Configuration;
};

// The archive image of `part` as a byte BSTR into `image`; false without either.
template <class Part>
bool StoreImage(Part* part, BSTR* image) {
  if (part == nullptr || image == nullptr) return false;
  const std::vector<BYTE> bytes = korvel::archive::StoreToBytes([&](CArchive& ar) { part->Serialize(ar); }, 1024);
  *image = CComBSTR::FromBytes(bytes).Detach();
  return *image != nullptr || bytes.empty();
}

}  // namespace

CDeviceServicesFactory* korvel::dtm_vantra::SetDeviceServicesFactory(CDeviceServicesFactory* factory) {
  return g_factory.exchange(factory);
}

CDeviceServicesFactory* korvel::dtm_vantra::GetDeviceServicesFactory() { return g_factory.load(); }

bool CDeviceConfiguration::WithModel(const std::function<void(const CConfigurationModel&)>& walk) {
  if (!walk) return false;
  CConfigurationModel model;
  model.dictionary = GetParameterDictionary();
  model.inputsOutputs = GetInputsOutputs();
  model.dataRecorder = GetDataRecorder();
  model.userLevels = GetUserLevels();
  model.commErrors = GetCommErrors();
  model.deviceErrors = GetDeviceErrors();
  walk(model);
  return true;
}

// --- the objects of the factory ------------------------------------------------------------------------------

void CDtmVantraDeviceTypeImpl::UseDeviceServices(CDeviceServicesFactory& factory) {
  std::unique_ptr<IDeviceAddressing> addressing = factory.CreateDeviceAddressing(*this);
  SetDeviceAddressing(addressing ? std::move(addressing) : std::make_unique<CFixedDeviceAddressing>());
  m_pSummary.reset();
  m_pErrorManagerStep.reset();
  m_pConfiguration = factory.CreateConfigurationManager(*this);
  if (m_pConfiguration) {
    if (CConfigurationSource* source = m_pConfiguration->GetConfigurationSource()) {
      m_pSummary = std::make_unique<CConfigurationSummary>(source, m_pConnections.get());
      m_pSummary->CreateMapping();
    }
    m_pErrorManagerStep = std::make_unique<CErrorManagerStep>(m_ErrorManager, *m_pConfiguration);
  }
  SetDeviceParameterManager(factory.CreateDeviceParameterManager(*this));
  SetWizardManager(factory.CreateWizardManager(*this));

  // The steps of an adjustment, in the order they depend on each other: the error manager takes what the
  // configuration manager loaded.
  m_pApplicationAdjustment->ClearAdjustableClasses();
  for (CAdjustableClass* step :
       {static_cast<CAdjustableClass*>(m_pAddressing.get()), static_cast<CAdjustableClass*>(m_pConfiguration.get()),
        m_pErrorManagerStep.get(), dynamic_cast<CAdjustableClass*>(m_pWizardManager.get())}) {
    if (step != nullptr) m_pApplicationAdjustment->RegisterAdjustableClass(step);
  }
}

// --- the device model --------------------------------------------------------------------------------------

// The images are deep walks of the model: each is taken while no reload can run.
template <class Part>
bool CDtmVantraDeviceTypeImpl::ModelImage(Part* CConfigurationModel::*part, BSTR* image) {
  bool stored = false;
  return m_pConfiguration && m_pConfiguration->WithModel([&](const CConfigurationModel& model) {
    stored = StoreImage(model.*part, image);
  }) && stored;
}

bool CDtmVantraDeviceTypeImpl::GetParameterDictionaryImage(BSTR* image) {
  return ModelImage(&CConfigurationModel::dictionary, image);
}

bool CDtmVantraDeviceTypeImpl::GetParameterImage(WORD index, BYTE subIndex, BSTR* image) {
  bool stored = false;
  return m_pConfiguration && m_pConfiguration->WithModel([&](const CConfigurationModel& model) {
    stored = model.dictionary != nullptr && StoreImage(model.dictionary->FindEntry(index, subIndex), image);
  }) && stored;
}

bool CDtmVantraDeviceTypeImpl::GetDataRecorderImage(BSTR* image) {
  return ModelImage(&CConfigurationModel::dataRecorder, image);
}

bool CDtmVantraDeviceTypeImpl::GetUserLevelsImage(BSTR* image) {
  return ModelImage(&CConfigurationModel::userLevels, image);
}

bool CDtmVantraDeviceTypeImpl::ExportRecordedData(const std::u16string& path, bool readFromDevice,
                                                  CParameterDictionary* dictionary, std::int32_t* status) {
  if (dictionary == nullptr || status == nullptr || !m_pConfiguration) return false;
  if (readFromDevice) {
    std::uint32_t errorCode = 0;
    if (!m_pConnections || !m_pConnections->ReadAllEntries(dictionary, &errorCode, nullptr, 0)) return false;
  }
  std::unique_ptr<CDataRecorder> recorder;
  m_pConfiguration->WithModel([&](const CConfigurationModel& model) {
    if (model.dataRecorder != nullptr) recorder = std::make_unique<CDataRecorder>(*model.dataRecorder);
  });
  if (!recorder) return false;
  recorder->Relink();
  recorder->Resolve(dictionary);
  CFirmwareInfo firmware;
  if (!GetFirmwareInfo(&firmware)) return false;
  korvel::recorded_data::CDataRecorderExportImportManager manager;
  manager.SetDataRecorder(recorder.get());
  return manager.RecordedDataExport(path, firmware, status);
}

bool CDtmVantraDeviceTypeImpl::ImportRecordedData(const std::u16string& path, BSTR* dictionary, std::int32_t* status) {
  if (dictionary == nullptr || status == nullptr || !m_pConfiguration) return false;
  std::unique_ptr<CParameterDictionary> copy;
  std::unique_ptr<CDataRecorder> recorder;
  m_pConfiguration->WithModel([&](const CConfigurationModel& model) {
    if (model.dictionary == nullptr || model.dataRecorder == nullptr) return;
    copy = std::make_unique<CParameterDictionary>(*model.dictionary);
    recorder = std::make_unique<CDataRecorder>(*model.dataRecorder);
  });
  if (!copy || !recorder) return false;
  copy->ResolveReferences();
  recorder->Relink();
  recorder->Resolve(copy.get());
  korvel::recorded_data::CDataRecorderExportImportManager manager;
  manager.SetDataRecorder(recorder.get());
  const bool imported = manager.RecordedDataImport(path, status);
  BSTR image = nullptr;
  if (!StoreImage(copy.get(), &image)) return false;
  korvel::com::ReplaceBstr(*dictionary, image);
  return imported;
}

bool CDtmVantraDeviceTypeImpl::GetParameterFilterNames(std::vector<std::u16string>* names) {
  return names != nullptr && m_pConfiguration && m_pConfiguration->GetFilterNames(*names);
}

bool CDtmVantraDeviceTypeImpl::GetParameterFilter(const std::u16string& name, std::u16string* xml) {
  return xml != nullptr && m_pConfiguration && m_pConfiguration->GetFilterXml(name, *xml);
}

bool CDtmVantraDeviceTypeImpl::SetSelectedParameterFilter(const std::u16string& name, bool* changed) {
  if (changed != nullptr) *changed = false;
  if (!m_pConfiguration) return false;
  std::u16string previous;
  m_pConfiguration->GetSelectedFilter(previous);
  const bool selected = m_pConfiguration->SelectFilter(name);
  // A name that differs from the previous selection changes the project, also when it clears the selection.
  if (CompareNoCase(previous, name) != 0) {
    SetProjectModified();
    if (changed != nullptr) *changed = true;
  }
  return selected;
}

bool CDtmVantraDeviceTypeImpl::GetSelectedParameterFilter(std::u16string* name) {
  return name != nullptr && m_pConfiguration && m_pConfiguration->GetSelectedFilter(*name);
}

bool CDtmVantraDeviceTypeImpl::DefineParameterFilter(std::u16string* selected) {
  if (selected == nullptr || !m_pConfiguration) return false;
  std::u16string level;
  std::u16string role;
  if (!ReadOption(OptionKeyTable::Advanced::kGroup, OptionKeyTable::Advanced::kSetUserLevel, &level) ||
      !ReadOption(OptionKeyTable::Advanced::kGroup, OptionKeyTable::Advanced::kSetUserRole, &role)) {
    return false;
  }
  std::u16string title(CStdStr<WCHAR>(static_cast<unsigned>(IDS_DEFINE_PARAMETER_FILTERS)));
  if (title.empty()) title = u"Define Parameter Filters";
  VARIANT name;
  VariantInit(&name);
  if (GetPrivateParameter(u"Name", &name) && name.vt == VT_BSTR && SysStringLen(name.bstrVal) != 0) {
    title += u" " + korvel::com::BstrText(name.bstrVal);
  }
  VariantClear(&name);
  if (!m_pConfiguration->DefineParameterFilter(*selected, title, level, role)) return false;
  SetProjectModified();
  return true;
}

void CDtmVantraDeviceTypeImpl::TakeOverAdjustedModel() {
  if (!m_pConfiguration) return;
  // The update loop reads its own copy of the dictionary: the copy is taken whole, with no reload between.
  m_pConfiguration->WithModel([this](const CConfigurationModel& model) {
    if (model.dictionary != nullptr) m_pConnections->SetParameterDictionary(model.dictionary);
    if (m_pModel && model.commErrors != nullptr) m_pModel->SetCommErrors(model.commErrors);
  });
  ImportUserLevelsToFrame();
  if (m_pSummary) m_pSummary->Update(true);
}

bool CDtmVantraDeviceTypeImpl::ImportUserLevelsToFrame() {
  IOptionsServer* options = GetContainer() != nullptr ? GetContainer()->GetOptions() : nullptr;
  if (options == nullptr) return false;
  const CComBSTR group{std::u16string_view(OptionKeyTable::Advanced::kGroup)};
  const CComBSTR name{std::u16string_view(OptionKeyTable::Advanced::kSetUserLevel)};
  const CComBSTR tag{std::u16string_view(GetSystemTag())};
  return SUCCEEDED(options->ImportDtmUserLevels(group, name, tag));
}

// --- exclusive operations and options ------------------------------------------------------------------------

bool CDtmVantraDeviceTypeImpl::BeginOperation(bool disconnect, bool suspendRoot) {
  return SuspendOwner(disconnect, suspendRoot);
}

bool CDtmVantraDeviceTypeImpl::EndOperation(bool restartRefresh, bool resumeRoot) {
  return ResumeOwner(restartRefresh, resumeRoot);
}

bool CDtmVantraDeviceTypeImpl::ReadOption(const std::u16string& group, const std::u16string& name,
                                          std::u16string* value) {
  if (value == nullptr || GetContainer() == nullptr) return false;
  CStdStr<WCHAR> text;
  if (!GetContainer()->GetStringOption(group, name, text)) return false;
  *value = text;
  return true;
}

bool CDtmVantraDeviceTypeImpl::ReadFirmwareFolder(std::u16string* folder) {
  return ReadOption(OptionKeyTable::Paths::kGroup, OptionKeyTable::Paths::kFirmwareAbsolute, folder);
}

bool CDtmVantraDeviceTypeImpl::WriteFirmwareFolder(const std::u16string& folder) {
  return WriteOption(OptionKeyTable::Paths::kGroup, OptionKeyTable::Paths::kFirmwareAbsolute, folder);
}

bool CDtmVantraDeviceTypeImpl::GetFirmwareFileCount(WORD hardwareVersion, LONG* count) {
  IPrivateFirmwareFilePool* pool = GetContainer() != nullptr ? GetContainer()->GetFirmwareFilePool() : nullptr;
  LONG found = 0;
  if (count == nullptr || pool == nullptr || FAILED(pool->GetFirmwareFileCount(hardwareVersion, &found))) return false;
  *count = found;
  return true;
}

bool CDtmVantraDeviceTypeImpl::GetFirmwareFile(WORD hardwareVersion, LONG index, std::u16string* path) {
  IPrivateFirmwareFilePool* pool = GetContainer() != nullptr ? GetContainer()->GetFirmwareFilePool() : nullptr;
  CComBSTR found;
  if (path == nullptr || pool == nullptr || FAILED(pool->GetFirmwareFile(hardwareVersion, index, &found))) {
    return false;
  }
  *path = found.Text();
  return true;
}

bool CDtmVantraDeviceTypeImpl::AcquireConnection(bool closeOnRelease, bool tellFrame) {
  auto* dtm = dynamic_cast<CDtmVantraImpl*>(GetOwner());
  return dtm != nullptr && dtm->AcquireConnection(closeOnRelease, tellFrame);
}

bool CDtmVantraDeviceTypeImpl::ReleaseConnection(bool close, bool tellFrame) {
  auto* dtm = dynamic_cast<CDtmVantraImpl*>(GetOwner());
  return dtm != nullptr && dtm->ReleaseConnection(close, tellFrame);
}

bool CDtmVantraDeviceTypeImpl::CloseConnection() {
  auto* dtm = dynamic_cast<CDtmVantraImpl*>(GetOwner());
  return dtm != nullptr && dtm->CloseConnection();
}

bool CDtmVantraDeviceTypeImpl::IsConnectionIdle() {
  if (!m_pConnections) return false;
  // The thread's run flag, and its thread still alive until the body returned (a cycle under way).
  CParameterUpdateThreadBase* thread = m_pConnections->GetUpdateThread();
  return thread == nullptr || thread->IsRunning() == 0;
}

IExportImportCommunicationModel* CDtmVantraDeviceTypeImpl::GetDeviceOption() { return m_pDeviceOption.get(); }

void CDtmVantraDeviceTypeImpl::RequestStartRefresh() {
  if (GetContainer() != nullptr) GetContainer()->RequestStartRefresh(GetSystemTag());
}

bool CDtmVantraDeviceTypeImpl::WriteOption(const std::u16string& group, const std::u16string& name,
                                           const std::u16string& value) {
  IOptionsServer* options = GetContainer() != nullptr ? GetContainer()->GetOptions() : nullptr;
  if (options == nullptr) return false;
  const CComBSTR groupText{std::u16string_view(group)};
  const CComBSTR nameText{std::u16string_view(name)};
  const CComBSTR valueText{std::u16string_view(value)};
  return SUCCEEDED(options->SetStringOption(groupText, nameText, valueText));
}

namespace {

// A boolean option of the frame through its options server; false without one.
bool ReadFlag(CFdtContainerWrapper* container, const char16_t* name) {
  IOptionsServer* options = container != nullptr ? container->GetOptions() : nullptr;
  VARIANT_BOOL value = VARIANT_FALSE;
  return options != nullptr &&
         SUCCEEDED(options->GetBooleanOption(CComBSTR{std::u16string_view(OptionKeyTable::ProgramStart::kGroup)},
                                             CComBSTR{std::u16string_view(name)}, &value)) &&
         value != VARIANT_FALSE;
}

bool WriteFlag(CFdtContainerWrapper* container, const char16_t* name, bool on) {
  IOptionsServer* options = container != nullptr ? container->GetOptions() : nullptr;
  return options != nullptr &&
         SUCCEEDED(options->SetBooleanOption(CComBSTR{std::u16string_view(OptionKeyTable::ProgramStart::kGroup)},
                                             CComBSTR{std::u16string_view(name)}, on ? VARIANT_TRUE : VARIANT_FALSE));
}

}  // namespace

bool CDtmVantraDeviceTypeImpl::GetShowStartupWizard() {
  return ReadFlag(GetContainer(), OptionKeyTable::ProgramStart::kShowStartupWizard);
}

bool CDtmVantraDeviceTypeImpl::SetShowStartupWizard(bool on) {
  return WriteFlag(GetContainer(), OptionKeyTable::ProgramStart::kShowStartupWizard, on);
}

bool CDtmVantraDeviceTypeImpl::GetShowRegulationTuning() {
  return ReadFlag(GetContainer(), OptionKeyTable::ProgramStart::kShowRegulationTuning);
}

bool CDtmVantraDeviceTypeImpl::SetShowRegulationTuning(bool on) {
  return WriteFlag(GetContainer(), OptionKeyTable::ProgramStart::kShowRegulationTuning, on);
}
