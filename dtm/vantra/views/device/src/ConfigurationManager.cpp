/*
 * Reads a device description out of a firmware package and keeps the resulting model for the
 * views. Adjust copies the description from the package into memory, LoadDeviceDescription parses
 * it into a separate object and swaps it into the data sheet, and RebuildGroupFilters then renews
 * the group filters from the new groups and dictionary. The sheet's objects are shared between
 * callers, so the exchange, WithModel and the Copy methods run under m_Lock. The parameter filters
 * live beside the model in m_Filters and are edited through the definition dialog.
 */
#include "dtm/vantra/views/device/ConfigurationManager.h"

#include <string>
#include <vector>

#include "dtm/vantra/core/DtmVantraDeviceTypeImpl.h"
#include "dtm/vantra/description/ProgressWindow.h"
#include "dtm/vantra/firmware/VantraFirmwareFile.h"
#include "dtm/vantra/support_ui/ProgressDlg.h"
#include "dtm/vantra/views/device/ParameterFilterDialogs.h"
#include "dtm/vantra/views/device/ViewsResources.h"
#include "platform/archive/archive.h"

namespace {

// The trailing backslash belongs to the folder as ReadFile receives it; Adjust only has to put a
// separator in front.
constexpr char16_t kDescriptionFolder[] = u"Parameter\\";
constexpr char16_t kDescriptionName[] = u"DeviceDescription.xdd";
// Firmware up to this software version is loaded without the security-code check.
constexpr WORD kLastUncheckedVersion = 0x0100;

// The description load's progress on the adjustment's progress dialog: texts stored through its setters,
// messages posted (a destroyed dialog makes the post fail quietly).
class CProgressDialogWindow final : public IProgressWindow {
 public:
  // Holds a reference, so the dialog must outlive this object.
  explicit CProgressDialogWindow(CProgressDlg& dialog) : m_Dialog(dialog) {}
  void SetTitleText(const std::u16string& text) override { m_Dialog.SetStepText(text); }
  void SetProcessingText(const std::u16string& text) override { m_Dialog.SetProcessingText(text); }
  void PostMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override {
    ::PostMessage(m_Dialog.GetSafeHwnd(), message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
  }

 private:
  CProgressDlg& m_Dialog;
};

// The whole content of the memory file; false when fewer bytes arrive than it says it holds.
bool ReadWholeFile(CFile& file, std::string& bytes) {
  // The file may arrive positioned anywhere, for instance at its end after being written, so
  // reading starts from the beginning.
  file.Seek(0, CFile::begin);
  const ULONGLONG length = file.GetLength();
  bytes.assign(static_cast<std::size_t>(length), '\0');
  // An empty file counts as read and gives an empty string; refusing it is left to the parser.
  return length == 0 || file.Read(bytes.data(), static_cast<UINT>(length)) == length;
}

}  // namespace

// --- the sections ---------------------------------------------------------------------------------------------

CConfigurationDataSheet::CConfigurationDataSheet()
    : m_pIdentity(std::make_unique<CDeviceIdentity>()),
      m_pDeviceManager(std::make_unique<CDeviceManager>()),
      m_pHardware(std::make_unique<CDeviceHardware>()),
      m_pProcess(std::make_unique<CApplicationProcess>()) {}

CConfigurationDataSheet::~CConfigurationDataSheet() = default;

CParameterDictionary* CConfigurationDataSheet::GetParameterDictionary() const { return m_pProcess->GetDictionary(); }

CParameterGroups* CConfigurationDataSheet::GetParameterGroups() const { return m_pProcess->GetGroups(); }

// Index 0 picks the first data recorder; GetInputsOutputs does the same for the inputs and
// outputs.
CDataRecorder* CConfigurationDataSheet::GetDataRecorder() const { return m_pDeviceManager->GetDataRecorder(0); }

CInputsOutputs* CConfigurationDataSheet::GetInputsOutputs() const { return m_pDeviceManager->GetInputsOutputs(0); }

CCommErrors* CConfigurationDataSheet::GetCommErrors() const { return m_pDeviceManager->GetCommErrors(); }

CDeviceErrors* CConfigurationDataSheet::GetDeviceErrors() const { return m_pDeviceManager->GetDeviceErrors(); }

CUserLevels* CConfigurationDataSheet::GetUserLevels() const { return m_pDeviceManager->GetUserLevels(); }

// Collects plain pointers into the sections, not copies. They own nothing, and what they point to
// can be exchanged by TakeOver, so the caller holds the manager's lock while using them.
CConfigurationModel CConfigurationDataSheet::Model() const {
  CConfigurationModel model;
  model.identity = GetDeviceIdentity();
  model.dictionary = GetParameterDictionary();
  model.groups = GetParameterGroups();
  model.inputsOutputs = GetInputsOutputs();
  model.dataRecorder = GetDataRecorder();
  model.userLevels = GetUserLevels();
  model.commErrors = GetCommErrors();
  model.deviceErrors = GetDeviceErrors();
  return model;
}

// Exchanges the contents section by section, while the sheet keeps its own section objects.
// Afterwards the argument holds the previous model and frees it when it is destroyed. The caller
// must hold the manager's lock, or a reader could meet new identity data beside an old dictionary.
void CConfigurationDataSheet::TakeOver(CDeviceDescription& loaded) {
  std::swap(*m_pIdentity, loaded.identity);
  m_pDeviceManager->Swap(loaded.manager);
  m_pHardware->Swap(loaded.hardware);
  m_pProcess->Swap(loaded.process);
}

// --- the manager ------------------------------------------------------------------------------------------------

CConfigurationManager::CModelAccess::CModelAccess(CConfigurationManager& manager)
    : m_Lock(manager.m_Lock), m_Sheet(*manager.m_pSheet) {
  // The lock comes before the pointers are gathered, so that all of them belong to the same model.
  m_Lock.lock();
  m_Model = m_Sheet.Model();
}

// From here on another thread may exchange the model, so nothing taken from Model() may be used
// beyond the life of this object.
CConfigurationManager::CModelAccess::~CModelAccess() { m_Lock.unlock(); }

CConfigurationManager::CConfigurationManager() : m_pSheet(std::make_unique<CConfigurationDataSheet>()) {}

CConfigurationManager::~CConfigurationManager() = default;

// Returns true only when the package opened, the description was read and accepted, and the group
// filters were rebuilt. A failure before the exchange in LoadDeviceDescription leaves the previous
// model in place.
bool CConfigurationManager::Adjust(const CFirmwareInfo& firmware, CProgressDlg* progress) {
  CVantraFirmwareFile package;
  CMemFile description(1024);
  if (!package.Open(firmware.GetPackagePath())) return false;
  {
    // The lock covers just this assignment; the slow package reading below runs without it, so
    // readers of the model are not held up.
    korvel::CLockGuard lock(m_Lock);
    m_Firmware = firmware;
  }
  // The folder is a path of storages inside the package (backslashes kept), never one of the file system.
  std::u16string folder = firmware.GetStoragePath();
  while (!folder.empty() && folder.back() == u'\\') folder.pop_back();
  // A storage path "A\" was trimmed to "A" and becomes "A\Parameter\". An empty path, or one made
  // of backslashes only, gives "Parameter\" without a leading separator.
  folder += folder.empty() ? std::u16string(kDescriptionFolder) : u"\\" + std::u16string(kDescriptionFolder);
  // The result is kept rather than tested at once, so that the package is closed on failure too.
  const bool read = package.ReadFile(folder, kDescriptionName, description);
  package.Close();
  if (!read) return false;
  CStdStr<WCHAR> language;
  // The language of the description's texts comes from the owner, so without an owner nothing can
  // be loaded.
  if (m_pOwner == nullptr || !m_pOwner->GetPrivateParameterText(&language)) return false;
  // Version 0x0100 itself is still loaded unchecked; 0x0101 is the first that needs a valid
  // security code.
  const bool verify = firmware.GetSoftwareVersion() > kLastUncheckedVersion;
  if (LoadDeviceDescription(description, language, verify, progress) == 0) return false;
  // Must follow the load, because the filters are built from the groups and the dictionary that
  // have just been exchanged.
  return RebuildGroupFilters(progress) != 0;
}

// Returns 1 when the new model is in place and 0 when the old one was kept.
int CConfigurationManager::LoadDeviceDescription(CFile& file, const std::u16string& language, bool verify,
                                                 CProgressDlg* progress) {
  std::string bytes;
  if (!ReadWholeFile(file, bytes)) return 0;
  std::unique_ptr<CProgressDialogWindow> window;
  korvel::description::DescriptionLoadOptions options;
  // An empty language leaves the option at its default.
  if (!language.empty()) options.language = language;
  options.checkSecurityCode = verify;
  if (progress != nullptr) {
    window = std::make_unique<CProgressDialogWindow>(*progress);
    // The options keep a bare pointer, which is why the window is declared at function level: it
    // has to live until the load below has returned.
    options.progress = window.get();
  }
  // The description is parsed and checked apart from the model; the model is exchanged whole, under the
  // lock, only when every section was read and every value fits.
  korvel::description::DescriptionRefusal refusal = korvel::description::DescriptionRefusal::kNone;
  std::unique_ptr<CDeviceDescription> loaded =
      korvel::description::LoadDeviceDescriptionBytes(bytes, options, nullptr, &refusal);
  if (!loaded) {
    // Only a failed security-code check puts its own texts on the progress dialog; for other
    // refusals this method just returns 0.
    if (refusal == korvel::description::DescriptionRefusal::kSecurityCode && progress != nullptr) {
      progress->SetErrorTexts(CStdStr<WCHAR>(static_cast<unsigned>(IDS_DESCRIPTION_NOT_VALID)),
                              CStdStr<WCHAR>(static_cast<unsigned>(IDS_DESCRIPTION_MODIFIED)),
                              CStdStr<WCHAR>(static_cast<unsigned>(IDS_DESCRIPTION_USE_STANDARD)));
    }
    return 0;
  }
  {
    // Parsing is already finished, so the lock is held only for the swap.
    korvel::CLockGuard lock(m_Lock);
    m_pSheet->TakeOver(*loaded);
  }
  // `loaded` now holds the previous model, freed here, outside the lock.
  return 1;
}

// Returns 0 when the groups or the dictionary are missing, which makes Adjust fail as well.
int CConfigurationManager::RebuildGroupFilters(CProgressDlg* progress) {
  CParameterGroups* groups = m_pSheet->GetParameterGroups();
  CParameterDictionary* dictionary = GetParameterDictionary();
  if (groups == nullptr || dictionary == nullptr) return 0;
  return m_Filters.RebuildGroupFilters(*groups, *dictionary, progress) ? 1 : 0;
}

// The lock protects the fetch of the pointer, not its later use. Work that must not overlap with
// an exchange of the model belongs in WithModel or one of the Copy methods.
CParameterDictionary* CConfigurationManager::GetParameterDictionary() {
  korvel::CLockGuard lock(m_Lock);
  return m_pSheet->GetParameterDictionary();
}

CInputsOutputs* CConfigurationManager::GetInputsOutputs() {
  korvel::CLockGuard lock(m_Lock);
  return m_pSheet->GetInputsOutputs();
}

CDataRecorder* CConfigurationManager::GetDataRecorder() {
  korvel::CLockGuard lock(m_Lock);
  return m_pSheet->GetDataRecorder();
}

CUserLevels* CConfigurationManager::GetUserLevels() {
  korvel::CLockGuard lock(m_Lock);
  return m_pSheet->GetUserLevels();
}

CDeviceIdentity* CConfigurationManager::GetDeviceIdentity() {
  korvel::CLockGuard lock(m_Lock);
  return m_pSheet->GetDeviceIdentity();
}

CCommErrors* CConfigurationManager::GetCommErrors() { return m_pSheet->GetCommErrors(); }

CDeviceErrors* CConfigurationManager::GetDeviceErrors() { return m_pSheet->GetDeviceErrors(); }

// Calls the function with m_Lock held, so a long walk delays a model exchange and the locking
// getters on other threads. The pointers in the model must not be kept after the function returns.
// An empty function is refused before the lock is taken.
bool CConfigurationManager::WithModel(const std::function<void(const CConfigurationModel&)>& walk) {
  if (!walk) return false;
  CModelAccess access(*this);
  walk(access.Model());
  return true;
}

// Returns a copy made under the lock, so the caller's value does not change when Adjust stores
// another firmware.
CFirmwareInfo CConfigurationManager::GetFirmwareInfo() const {
  korvel::CLockGuard lock(m_Lock);
  return m_Firmware;
}

bool CConfigurationManager::SaveParameterFilters(CXmlReader* writer) { return m_Filters.SaveFilters(writer); }

bool CConfigurationManager::LoadParameterFilters(CXmlReader* reader) { return m_Filters.LoadFilters(reader); }

bool CConfigurationManager::DefineParameterFilter(std::u16string& selected, const std::u16string& title,
                                                  const std::u16string& userLevel, const std::u16string& userRole) {
  CDefineParameterFilterDlg dialog;
  dialog.SetHelpSink(m_pOwner);
  dialog.SetTitle(title);
  // The context has to be set before the selection, because SetSelection looks the name up in the
  // filter manager given here.
  dialog.SetContext(GetParameterDictionary(), &m_Filters, userRole, userLevel);
  dialog.SetSelection(selected);
  dialog.DoModal();
  // Read however the dialog was closed, since it has no cancelled state for the selection;
  // `selected` may therefore change on every call.
  selected = dialog.GetSelection();
  return true;
}

bool CConfigurationManager::CopyParameterDictionary(CParameterDictionary& copy) {
  CModelAccess access(*this);
  const CParameterDictionary* dictionary = access.Model().dictionary;
  // A missing or empty dictionary leaves the caller's copy untouched.
  if (dictionary == nullptr || dictionary->GetCount() == 0) return false;
  copy = *dictionary;
  return true;
}

bool CConfigurationManager::HasDeviceIdentity() {
  CModelAccess access(*this);
  const CDeviceIdentity* identity = access.Model().identity;
  // The sheet has an identity object from its construction on, so the pointer alone does not show
  // that a description was loaded; a filled product name does.
  return identity != nullptr && !identity->productName.empty();
}

// Flattens the pins into plain summary items under the lock, so that the caller can use them after
// the model has been exchanged.
bool CConfigurationManager::CopyInputsOutputs(CSummaryInputsOutputs& copy) {
  CModelAccess access(*this);
  CInputsOutputs* inputsOutputs = access.Model().inputsOutputs;
  if (inputsOutputs == nullptr) return false;
  // Emptied first, since the loops append and a reused summary would keep its old items. Without
  // inputs and outputs the method has already returned and the summary is unchanged.
  copy = CSummaryInputsOutputs();
  for (const auto& pin : inputsOutputs->GetDigitalInputOutputs()) {
    CSummaryInputOutput item;
    item.name = pin->GetId();
    // A digital pin carries one function for each direction, so both are stored; the analog items
    // below have a single function and a quantity.
    item.inputFunction = pin->GetInputDirection().GetParameter();
    item.outputFunction = pin->GetOutputDirection().GetParameter();
    item.polarity = pin->GetPolarity();
    copy.digital.push_back(item);
  }
  for (const auto& input : inputsOutputs->GetAnalogInputs()) {
    CSummaryInputOutput item;
    item.name = input->GetId();
    item.function = input->GetFunctionalitySelection();
    item.quantity = input->GetState();
    item.hasPotentiometers = input->HasPotentiometers();
    copy.analogInputs.push_back(item);
  }
  for (const auto& output : inputsOutputs->GetAnalogOutputs()) {
    CSummaryInputOutput item;
    item.name = output->GetId();
    item.function = output->GetFunctionalitySelection();
    item.quantity = output->GetState();
    copy.analogOutputs.push_back(item);
  }
  return true;
}
