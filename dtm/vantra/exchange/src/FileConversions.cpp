#include "dtm/vantra/exchange/FileConversions.h"

#include "ReaderMessages.h"
#include "dtm/vantra/exchange/CommunicationWrapper.h"
#include "dtm/vantra/exchange/DcfParameterFile.h"
#include "dtm/vantra/exchange/DeviceFileSections.h"
#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ExchangeResources.h"
#include "dtm/vantra/exchange/LrpParameterFile.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "dtm/vantra/exchange/ParameterDevice.h"
#include "dtm/vantra/exchange/XdcParameterFile.h"
#include "platform/archive/archive.h"

namespace {

bool Going(const RunningFlag* running) { return korvel::exchange::IsRunning(running); }

// A network name from a file as one file-name component.
CStdStr<WCHAR> FileNameComponent(const CStdStr<WCHAR>& name) {
  CStdStr<WCHAR> component;
  for (char16_t c : name) {
    const bool unsafe = c == u'/' || c == u'\\' || c < 0x20 || c == 0x7F;
    component.push_back(unsafe ? u'_' : c);
  }
  if (component == u"." || component == u"..") component = CStdStr<WCHAR>(component.size(), u'_');
  return component;
}

}  // namespace

// ---- the frame of the conversions ---------------------------------------------------------------------

template <class Source, class Target>
CFileConversion<Source, Target>::CFileConversion(bool readsSource) : m_bReadsSource(readsSource) {
  CFileConversion::RenewFiles();
}

template <class Source, class Target>
int CFileConversion<Source, Target>::Prepare() {
  if (!m_bReadsSource) return 1;
  if (!m_pSource) return 0;
  RunningFlag reading{TRUE};
  if (!m_pSource->Read(this, m_sSourcePath, &reading)) return 0;
  return CParameterProcessBase::Prepare();
}

template <class Source, class Target>
int CFileConversion<Source, Target>::GetProcessName(CStdStr<WCHAR>& name) {
  name = CurrentNetworkName();
  return 1;
}

template <class Source, class Target>
int CFileConversion<Source, Target>::GetFileFormats(CStdStr<WCHAR>& sourceDescription, CStdStr<WCHAR>& sourceEnding,
                                                    CStdStr<WCHAR>& targetDescription, CStdStr<WCHAR>& targetEnding) {
  if (!m_pSource || !m_pTarget) return 0;
  korvel::exchange::FileFormatOf(m_pSource.get(), sourceDescription, sourceEnding);
  return korvel::exchange::FileFormatOf(m_pTarget.get(), targetDescription, targetEnding);
}

template <class Source, class Target>
bool CFileConversion<Source, Target>::CanRun() {
  return m_pSource && m_pTarget && (!m_bReadsSource || GetDescriptionStream() != nullptr);
}

template <class Source, class Target>
void CFileConversion<Source, Target>::RenewFiles() {
  m_pSource = std::make_unique<Source>();
  m_pTarget = std::make_unique<Target>();
}

template class CFileConversion<CXdcParameterFile, CDcfParameterFile>;
template class CFileConversion<CDcfParameterFile, CXdcParameterFile>;
template class CFileConversion<CLrpParameterFile, CDcfParameterFile>;

// ---- XDC to DCF ---------------------------------------------------------------------------------------

CXdcToDcfParameterConversion::CXdcToDcfParameterConversion() : CFileConversion(false) {
  AddClassTag(u"CXdcToDcfParameterConversion");
}

int CXdcToDcfParameterConversion::MakeDcfFileName(const CDeviceCommissioning& commissioning,
                                                  CStdStr<WCHAR>& name) const {
  const CStdStr<WCHAR> base =
      m_sTargetPath.size() >= 4 ? m_sTargetPath.substr(0, m_sTargetPath.size() - 4) : CStdStr<WCHAR>();
  if (!commissioning.NetworkName.empty()) {
    name.Format(u"%s-%s%s", base.c_str(), FileNameComponent(commissioning.NetworkName).c_str(), u".dcf");
  } else {
    name.Format(u"%s-Network%i%s", base.c_str(), static_cast<int>(commissioning.NetNumber), u".dcf");
  }
  return 1;
}

int CXdcToDcfParameterConversion::Work() {
  RunningFlag* running = GetRunningFlag();
  CToolInfos tools;
  if (Going(running) && !m_pSource->Read(this, m_sSourcePath, running)) return 0;
  int result = 1;
  if (Going(running)) FillToolInfos(running, &tools);
  if (Going(running) && !WriteNetworkDcf(-1, tools)) result = 0;
  std::int32_t count = 0;
  if (Going(running) && m_pSource->GetNodeCount(&count)) {
    for (int node = 0; node < count && Going(running); ++node) {
      if (!WriteNetworkDcf(node, tools)) result = 0;
    }
  }
  return result;
}

int CXdcToDcfParameterConversion::WriteNetworkDcf(int node, CToolInfos& tools) {
  RunningFlag* running = GetRunningFlag();
  CDeviceFileRecords r;
  CStdStr<WCHAR> name;
  CXdcParameterFile& source = *m_pSource;
  int answer = 1;
  if (Going(running)) {
    const int read = node < 0 ? source.ReadDeviceCommissioning(this, &r.commissioning, running)
                              : source.ReadNodeDeviceCommissioning(node, &r.commissioning, running);
    if (!read) {
      source.ReportNetworkRecordMissing(node, false);
      answer = 0;
    }
  }
  SetCurrentNetworkName(r.commissioning.NetworkName);
  const auto step = [&](bool ok) {
    if (answer != 0 && Going(running) && !ok) answer = 0;
  };
  if (answer != 0 && Going(running)) {
    step(node < 0 ? source.ReadFileInfo(this, &r.fileInfo, running) != 0
                  : source.ReadNodeFileInfo(this, node, &r.fileInfo, running) != 0);
    if (answer != 0 && Going(running)) step(source.ReadComments(this, &r.comments, running) != 0);
    if (answer != 0 && Going(running)) {
      step(node < 0 ? source.ReadDeviceInfo(this, &r.deviceInfo, running) != 0
                    : source.ReadNodeDeviceInfo(node, &r.deviceInfo, running) != 0);
    }
    if (answer != 0 && Going(running)) {
      step(node < 0 ? source.ReadDummyUsage(&r.dummy) != 0 : source.ReadNodeDummyUsage(node, &r.dummy) != 0);
      if (answer == 0) source.ReportNetworkRecordMissing(node, true);
    }
    if (answer != 0 && Going(running)) {
      step(node < 0 ? source.ReadObjectDictionary(this, &r.dictionary, running) != 0
                    : source.ReadNodeObjectDictionary(this, node, &r.dictionary, running) != 0);
    }
    if (answer != 0 && Going(running)) MakeDcfFileName(r.commissioning, name);
    if (answer != 0 && Going(running)) step(FillFileInfo(this, name, &r.fileInfo, running) != 0);
    if (answer != 0 && Going(running)) {
      step(m_pTarget->BuildNewFile(&r.fileInfo, &tools, &r.commissioning, &r.comments, &r.deviceInfo, &r.dummy,
                                   &r.dictionary, running) != 0);
    }
    if (answer != 0 && Going(running)) step(m_pTarget->Write(this, name, running) != 0);
  }
  SetCurrentNetworkName(CStdStr<WCHAR>());
  return answer;
}

// ---- DCF to XDC ---------------------------------------------------------------------------------------

CDcfToXdcParameterConversion::CDcfToXdcParameterConversion() : CFileConversion(true) {
  AddClassTag(u"CDcfToXdcParameterConversion");
}

int CDcfToXdcParameterConversion::GetDeviceVersion(std::uint16_t& s, std::uint16_t& h, std::uint16_t& n,
                                                   std::uint16_t& v) {
  return korvel::exchange::ControllerVersion(m_pParameterDevice, s, h, n, v);
}

int CDcfToXdcParameterConversion::IsTovixLayout(CObjectDictionary& dictionary) {
  CTovixParameterDevice device;
  std::uint16_t words[4] = {};
  if (!device.ExtractVersionFromDictionary(dictionary, words)) return 0;
  return (words[1] & 0xF000) == 0x7000 && (words[0] & 0xFF00) == 0x0100 ? 1 : 0;
}

int CDcfToXdcParameterConversion::Work() {
  RunningFlag* running = GetRunningFlag();
  CDeviceFileRecords r;  // the DCF's
  CObjectDictionary xdc;
  xdc.filter.allowInternal = 1;
  CDcfParameterFile& source = *m_pSource;
  CXdcParameterFile& target = *m_pTarget;
  source.SetOutsideFile(true);
  std::uint8_t nodeId = 0;
  if (GetNodeId(nodeId)) source.SetTargetNodeId(nodeId);
  if (Going(running) && !source.Read(this, m_sSourcePath, running)) return 0;
  if (Going(running) && !target.ReadFromFile(this, GetDescriptionStream(), running)) return 0;
  if (Going(running) &&
      (!source.ReadFileInfo(this, &r.fileInfo, running) || !source.ReadComments(this, &r.comments, running) ||
       !source.ReadDeviceInfo(this, &r.deviceInfo, running) || !source.ReadDummyUsage(&r.dummy, running) ||
       !source.ReadDeviceCommissioning(this, &r.commissioning, running) ||
       !source.ReadObjectDictionary(this, &r.dictionary, running))) {
    return 0;
  }
  if (Going(running) && !target.ReadObjectDictionary(this, &xdc, running)) return 0;
  if (Going(running) && !FillFileInfo(this, m_sTargetPath, &r.fileInfo, running)) return 0;
  // A Tovix layout keeps the controller's and its networks' objects in one dictionary: split it into the
  // description's profiles. Any other DCF holds exactly the controller's objects.
  const bool tovix = IsTovixLayout(r.dictionary) != 0;
  NodeDictionaries nodes;
  if (tovix) {
    std::int32_t count = 0;
    if (Going(running) && target.GetNodeCount(&count) && !ReadNodeDictionaries(count, nodes)) return 0;
    if (Going(running) && !SplitDictionary(nodes, r.dictionary, xdc)) return 0;
    if (Going(running) && !RemapProcessObjects(nodes, r.dictionary)) return 0;
  } else {
    xdc.RemoveAllEntries();
    for (const auto& entry : r.dictionary.GetEntries()) xdc.AddEntry(entry.get());
  }
  SetCurrentNetworkName(u"Master Network");
  int result = 1;
  if (Going(running) &&
      (!target.WriteFileInfo(this, &r.fileInfo, running) || !target.WriteDeviceInfo(this, &r.deviceInfo, running) ||
       !target.WriteDummyUsage(&r.dummy) || !target.WriteDeviceCommissioning(this, &r.commissioning, running) ||
       !target.WriteObjectDictionary(this, &xdc, running))) {
    result = 0;
  }
  // The networks' profiles keep their own file, device and commissioning records (their network names among
  // them) and receive the values split off for them.
  for (std::size_t node = 0; result != 0 && node < nodes.size(); ++node) {
    SetCurrentNetworkName(node == 0 ? u"Internal Network" : u"Slave Network");
    if (Going(running) && !target.WriteNodeObjectDictionary(this, static_cast<int>(node), nodes[node].get(), running)) {
      result = 0;
    }
  }
  SetCurrentNetworkName(CStdStr<WCHAR>());
  if (result != 0 && Going(running) && !target.Write(this, m_sTargetPath, running)) result = 0;
  return result;
}

int CDcfToXdcParameterConversion::ReadNodeDictionaries(std::int32_t count, NodeDictionaries& nodes) {
  RunningFlag* running = GetRunningFlag();
  nodes.clear();
  if (!m_pTarget) return 0;
  for (std::int32_t node = 0; node < count && Going(running); ++node) {
    auto dictionary = std::make_unique<CObjectDictionary>();
    dictionary->filter.allowInternal = 1;
    if (!m_pTarget->ReadNodeObjectDictionary(this, node, dictionary.get(), running)) return 0;
    if (Going(running)) nodes.push_back(std::move(dictionary));
  }
  return 1;
}

// ---- lrp to DCF ---------------------------------------------------------------------------------------

CLrpToDcfParameterConversion::CLrpToDcfParameterConversion() : CFileConversion(true) {
  AddClassTag(u"CLrpToDcfParameterConversion");
}

int CLrpToDcfParameterConversion::GetDeviceVersion(std::uint16_t& s, std::uint16_t& h, std::uint16_t& n,
                                                   std::uint16_t& v) {
  if (!m_pSource) return 0;
  s = m_pSource->GetSoftwareVersion();
  h = m_pSource->GetHardwareVersion();
  n = m_pSource->GetApplicationNumber();
  v = m_pSource->GetApplicationVersion();
  return 1;
}

int CLrpToDcfParameterConversion::Work() {
  RunningFlag* running = GetRunningFlag();
  CDeviceFileRecords r;
  if (Going(running) && !m_pSource->Read(this, m_sSourcePath, running)) return 0;
  if (Going(running) && !m_pTarget->ReadFromFile(this, GetDescriptionStream(), running)) return 0;
  if (Going(running) && !m_pTarget->ReadFileInfo(this, &r.fileInfo, running)) return 0;
  if (Going(running) && !m_pSource->ReadObjectDictionary(this, &r.dictionary, running)) return 0;
  if (Going(running) && !FillFileInfo(this, m_sTargetPath, &r.fileInfo, running)) return 0;
  if (Going(running) && !FillToolInfos(running, &r.toolInfos)) return 0;
  if (Going(running) && !FillDeviceCommissioning(this, running, &r.commissioning)) return 0;
  if (Going(running) && !m_pTarget->WriteFileInfo(this, &r.fileInfo, running)) return 0;
  if (Going(running) && !m_pTarget->WriteToolInfos(this, &r.toolInfos, running)) return 0;
  if (Going(running) && !m_pTarget->WriteDeviceCommissioning(this, &r.commissioning, running)) return 0;
  if (Going(running) && !m_pTarget->WriteObjectDictionary(this, &r.dictionary, running)) return 0;
  if (Going(running) && !m_pTarget->Write(this, m_sTargetPath, running)) return 0;
  return 1;
}
