#include "frame/hosting/ProjectSettings.h"

#include "common/XmlReader.h"
#include "fdt/wrappers/DtmFunctions.h"
#include "fdt/wrappers/GuiWrappers.h"
#include "frame/hosting/ControlWindows.h"
#include "frame/project_file/XmlProjectFile.h"
#include "platform/com/atl.h"
#include "platform/com/runtime.h"
#include "platform/text/codec.h"

namespace {

// A memory stream holding `bytes`, positioned at its start; null when it cannot be made.
CComPtr<IStream> StreamWith(const std::string& bytes) {
  CComPtr<IStream> stream;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return {};
  ULONG written = 0;
  if (!bytes.empty() &&
      (FAILED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written)) || written != bytes.size())) {
    return {};
  }
  LARGE_INTEGER start{};
  if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) return {};
  return stream;
}

// Everything the stream holds.
bool ReadAll(IStream* stream, std::string& bytes) {
  STATSTG stat{};
  LARGE_INTEGER start{};
  if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) {
    return false;
  }
  bytes.assign(static_cast<std::size_t>(stat.cbSize.QuadPart), '\0');
  ULONG read = 0;
  return bytes.empty() ||
         (SUCCEEDED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read)) && read == bytes.size());
}

// Whether the control the function shows is installed; true for a function that shows no control (its
// opening decides). Asking for the class object loads the control's module, as its opening would.
bool ControlOfFunctionInstalled(CNetworkDtmItem& item, LONG functionId) {
  CDtmFunctions* functions = item.GetFunctions();
  auto* leaf = dynamic_cast<CDtmFunctionLeaf*>(functions ? functions->FindByFunctionId(functionId) : nullptr);
  auto* control = leaf ? dynamic_cast<CDtmActiveXControlWrapper*>(leaf->GetGuiWrapper()) : nullptr;
  CLSID clsid{};
  if (control == nullptr ||
      FAILED(CLSIDFromString(reinterpret_cast<LPCOLESTR>(control->GetClsidText().c_str()), &clsid)))
    return true;
  CComPtr<IClassFactory> factory;
  return SUCCEEDED(
      CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
}

}  // namespace

bool CProjectSettings::GetDtmList(std::vector<std::u16string>& systemTags) {
  std::vector<CStdStr<WCHAR>> tags;
  if (!m_Projects.CollectSystemTags(tags)) return false;
  systemTags.assign(tags.begin(), tags.end());
  return true;
}

bool CProjectSettings::OpenProject(CXmlReader& container) {
  if (m_Projects.HasProject() && !m_Projects.CloseProject()) return false;
  if (!m_Projects.CreateProject(u"", false)) return false;
  // Items whose DTM class the catalog does not know are left out of the network; the rest of it stays. A
  // network without its host (or without "ActiveController") closes the project again.
  CProject* project = m_Projects.GetProject();
  if (project->ReadNetwork(&container) || (project->GetTopology() && project->GetTopology()->GetHost() != nullptr)) {
    return true;
  }
  m_Projects.CloseProject();
  return false;
}

bool CProjectSettings::LoadDtmData(const std::u16string& systemTag, const CXmlDtmProjectData& data) {
  if (data.GetSystemTag() != systemTag) return false;
  CXmlReader element;
  if (!element.GetDocument()->ParseText(CStdStr<char>(data.GetDtmElement().str())) || !element.GotoRootElement() ||
      !element.GetDocument()->IsElementName(u"<Dtm>")) {
    return false;
  }
  CStdStr<WCHAR> tag;
  if (!element.ReadElementText(u"SystemTag", 0, tag) || tag != systemTag) return false;
  CProject* project = m_Projects.GetProject();
  if (project == nullptr || project->GetTopology() == nullptr || project->GetTopology()->FindDtmItem(tag) == nullptr) {
    return false;
  }
  CComPtr<IStream> stream = StreamWith(data.GetConfiguration().str());
  if (!stream) return false;
  // A DTM that refuses its state does not start: its item goes when loading finishes, the rest of the
  // settings stay. A part that does not belong to the instance is a damaged document.
  m_Projects.LoadDtmData(systemTag, &element, stream);
  return true;
}

bool CProjectSettings::FinishLoading(CXmlReader& container) {
  // The removal answers false whenever it removed an item; a DTM that did not start costs its item only,
  // not the rest of the settings.
  if (!m_Projects.HasProject()) return false;
  m_Projects.RemoveItemsNotStarted();
  TakeDeviceTypesFromCatalog();
  // A window that does not open again (its control has gone, say) has told the user why; the settings stay.
  ReadWindows(container);
  return true;
}

bool CProjectSettings::ReadWindows(CXmlReader& container) {
  if (!container.GotoChild(u"WindowInformation")) return false;
  std::vector<ControlWindowRecord> windows;
  bool all = ReadWindowInformation(container, windows);
  container.GotoParent();
  for (const ControlWindowRecord& window : windows) all = OpenWindow(window) && all;
  return all;
}

bool CProjectSettings::OpenWindow(const ControlWindowRecord& window) {
  CProject* project = m_Projects.GetProject();
  CNetworkTopology* topology = project ? project->GetTopology() : nullptr;
  CNetworkDtmItem* item = topology ? topology->FindDtmItem(window.systemTag) : nullptr;
  CStdStr<WCHAR> invokeId = window.invokeId;
  // A window whose control is not installed (a suite without its controls) is passed over without a word:
  // nothing the user does at this start brings it back.
  if (item == nullptr || !ControlOfFunctionInstalled(*item, window.functionId) ||
      !item->OpenFunction(window.functionId, invokeId))
    return false;
  if (window.positions.empty() || m_pWindows == nullptr || m_pWindows->GetTemplate() == nullptr) return true;
  const CControlContainerDocTemplate& documents = *m_pWindows->GetTemplate();
  for (int i = 0; i < documents.GetDocumentCount(); ++i) {
    IControlWrapper* wrapper = documents.GetDocument(i)->GetWrapper();
    if (wrapper != nullptr && wrapper->GetInvokeId() == invokeId)
      return m_pWindows->SetWindowRects(wrapper, window.positions);
  }
  return false;
}

void CProjectSettings::TakeDeviceTypesFromCatalog() {
  CProject* project = m_Projects.GetProject();
  CFdtContainerManager* manager = project->GetContainerManager();
  const CDtmCatalog* catalog = manager ? manager->GetCatalog() : nullptr;
  CNetworkTopology* topology = project->GetTopology();
  if (catalog == nullptr || topology == nullptr) return;
  std::vector<CDtmDeviceType*> types, hardware, simulation, devices;
  catalog->GetHardwareCommDeviceTypes(&hardware);
  catalog->GetSimulationCommDeviceTypes(&simulation);
  catalog->GetDeviceDtmDeviceTypes(&devices);
  for (const auto* list : {&hardware, &simulation, &devices}) types.insert(types.end(), list->begin(), list->end());
  std::vector<CStdStr<WCHAR>> tags;
  m_Projects.CollectSystemTags(tags);
  // A DTM started from its saved state knows its device type; its wrapper takes the catalog's entry the DTM
  // reports, as one created for a device type has it.
  for (const CStdStr<WCHAR>& tag : tags) {
    CNetworkDtmItem* item = topology->FindDtmItem(tag);
    CDtmWrapper* wrapper = item ? item->GetDtmWrapper() : nullptr;
    if (wrapper == nullptr || wrapper->GetDeviceType() != nullptr) continue;
    // The type the DTM reports; else the one type of its class when the class declares a single one.
    const CDtmDeviceType* chosen = nullptr;
    int ofClass = 0;
    const CDtmDeviceType* onlyOfClass = nullptr;
    for (const CDtmDeviceType* type : types) {
      if (type == nullptr) continue;
      if (IsEqualGUID(type->GetDtmClassId(), wrapper->GetClsid())) {
        ++ofClass;
        onlyOfClass = type;
      }
      if (chosen == nullptr && item->MatchesDeviceType(type)) chosen = type;
    }
    if (chosen == nullptr && ofClass == 1) chosen = onlyOfClass;
    if (chosen != nullptr) wrapper->SetDeviceType(chosen->Clone().release());
  }
}

bool CProjectSettings::WriteNetwork(CXmlReader& activeController) { return m_Projects.WriteNetwork(&activeController); }

bool CProjectSettings::WriteContainerContent(CXmlReader& container) {
  if (m_pWindows == nullptr) return true;
  if (!container.AddElement(u"WindowInformation")) return false;
  const bool written = m_pWindows->WriteWindowInformation(container);
  container.GotoParent();
  return written;
}

bool CProjectSettings::SaveDtmData(const std::u16string& systemTag, CXmlDtmProjectData& data) {
  CComPtr<IStream> stream = StreamWith({});
  CXmlReader element;
  if (!stream || !m_Projects.SaveDtmData(systemTag, &element, stream)) return false;
  std::string configuration;
  if (!ReadAll(stream, configuration)) return false;
  element.GotoRootElement();
  CStdStr<WCHAR> text;
  element.GetDocument()->GetXmlText(text);
  data.SetSystemTag(systemTag);
  data.GetDtmElement().str(korvel::text::Utf16ToUtf8(text));
  data.GetConfiguration().str(configuration);
  return true;
}
