#include "controls/recorder/RecorderViewModel.h"

#include <memory>

#include "common/MessageDialog.h"
#include "controls/recorder/DataRecorderControlImpl.h"
#include "controls/recorder/RecorderMessages.h"
#include "controls/recorder/RecorderResources.h"
#include "dtm/vantra/description/DataRecorder.h"
#include "dtm/vantra/parameters/ParameterAccess.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "platform/archive/archive.h"
#include "platform/com/bstr.h"
#include "platform/dispatch/DispatchTable.h"
#include "platform/resources/resources.h"

using namespace korvel::recorder;

CRecorderViewModel::CRecorderViewModel()
    : m_pLiveDictionary(std::make_unique<CParameterDictionary>()), m_pLiveRecorder(std::make_unique<CDataRecorder>()) {
  korvel::CLockGuard guard(m_dataLock);
  m_pCurrentDictionary = m_pLiveDictionary.get();
  m_pCurrentRecorder = m_pLiveRecorder.get();
}

CRecorderViewModel::~CRecorderViewModel() {
  korvel::CLockGuard guard(m_dataLock);
  // The descriptions point into the dictionaries: they go first.
  m_pCurrentRecorder = nullptr;
  m_pImportedRecorder.reset();
  m_pLiveRecorder.reset();
  m_pCurrentDictionary = nullptr;
  m_pImportedDictionary.reset();
  m_pLiveDictionary.reset();
}

bool CRecorderViewModel::Post(UINT message, WPARAM wParam, LPARAM lParam) const {
  return m_poster && m_poster(message, wParam, lParam);
}

bool CRecorderViewModel::SetParameterDictionaryArchive(BSTR image) {
  if (image == nullptr) return true;
  CParameterDictionary loaded;
  const auto bytes = korvel::com::BstrBytes(image);
  if (!korvel::archive::LoadFromBytes(bytes, [&](CArchive& ar) { loaded.Serialize(ar); })) return false;
  loaded.ResolveReferences();
  {
    korvel::CLockGuard guard(m_dataLock);
    if (m_pCurrentDictionary == nullptr) return true;
    m_pCurrentDictionary->Swap(loaded);
    // The description's references pointed into the entries just replaced.
    if (m_bRecorderLinked && m_pCurrentRecorder != nullptr) m_pCurrentRecorder->Resolve(m_pCurrentDictionary);
  }
  if (!IsImportedDataShown()) UpdateHeaderState(false);
  return true;
}

bool CRecorderViewModel::LoadRecorder(BSTR image) {
  auto loaded = std::make_unique<CDataRecorder>();
  if (!korvel::description::ReadDataRecorderImage(korvel::com::BstrBytes(image), *loaded)) return false;
  loaded->Relink();
  loaded->Resolve(m_pCurrentDictionary);
  if (m_pCurrentRecorder == m_pLiveRecorder.get()) {
    m_pLiveRecorder = std::move(loaded);
    m_pCurrentRecorder = m_pLiveRecorder.get();
  } else {
    m_pImportedRecorder = std::move(loaded);
    m_pCurrentRecorder = m_pImportedRecorder.get();
  }
  m_bRecorderLinked = true;
  return true;
}

bool CRecorderViewModel::SetRecorderArchive(BSTR image) {
  if (image == nullptr) return true;
  {
    korvel::CLockGuard guard(m_dataLock);
    if (m_pCurrentRecorder == nullptr) return true;
    if (!LoadRecorder(image)) return false;
    if (!ReadRecordedData()) return false;
    SetRecorderLoaded(true);
  }
  OnRecorderLoaded();
  return true;
}

std::vector<CParameterEntry*> CRecorderViewModel::RecordedDataReadList() {
  std::vector<CParameterEntry*> list;
  CRecorderBuffer* buffer = m_pCurrentRecorder != nullptr ? m_pCurrentRecorder->GetBuffer() : nullptr;
  if (buffer == nullptr) return list;
  for (int role = 0; role < CRecorderBuffer::kRoleCount; ++role) {
    if (buffer->Get(role).GetEntry() == nullptr) return list;
  }
  auto addRole = [&](int role) { list.push_back(buffer->Get(role).GetEntry()); };
  // The configuration first (all six buffer entries resolve, so its first three are there).
  m_pCurrentRecorder->CollectConfigurationEntries(list);
  for (int role :
       {CRecorderBuffer::kMaxNbOfSamples, CRecorderBuffer::kSamplingPeriod, CRecorderBuffer::kPrecedingSamplesRatio,
        CRecorderBuffer::kStartOffset, CRecorderBuffer::kNbOfRecordedSamples, CRecorderBuffer::kBuffer}) {
    addRole(role);
  }
  if (m_pLiveDictionary) {
    if (CParameterEntry* pins = m_pLiveDictionary->FindEntry(kPinFunctionsObject, 0)) list.push_back(pins);
  }
  return list;
}

bool CRecorderViewModel::ReadRecordedData() {
  CDataRecorderControlImpl* control = GetRecorderControl();
  CParameterViewConnectionManager* connections = control != nullptr ? control->GetConnectionManager() : nullptr;
  if (connections == nullptr) return false;
  korvel::CLockGuard guard(m_dataLock);
  if (m_pCurrentRecorder == nullptr) return false;
  const std::vector<CParameterEntry*> list = RecordedDataReadList();
  if (list.empty()) return false;
  if (IsImportedDataShown()) return true;
  return connections->ReadParameters(list);
}

void CRecorderViewModel::RestoreLiveData() {
  korvel::CLockGuard guard(m_dataLock);
  if (m_pCurrentRecorder != m_pLiveRecorder.get()) {
    m_pImportedRecorder.reset();
    m_pCurrentRecorder = m_pLiveRecorder.get();
  }
  if (m_pCurrentDictionary != m_pLiveDictionary.get()) {
    m_pImportedDictionary.reset();
    m_pCurrentDictionary = m_pLiveDictionary.get();
    m_importedShown.store(false);
  }
}

std::u16string CRecorderViewModel::WithExtension(const std::u16string& path, std::u16string_view extension) {
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
  if (path.size() >= extension.size() &&
      std::equal(extension.begin(), extension.end(), path.end() - static_cast<std::ptrdiff_t>(extension.size()),
                 [&](char16_t a, char16_t b) { return lower(a) == lower(b); })) {
    return path;
  }
  return path + u"." + std::u16string(extension);
}

std::vector<BYTE> CRecorderViewModel::CurrentDictionaryImage() {
  korvel::CLockGuard guard(m_dataLock);
  CParameterDictionary* dictionary = m_pCurrentDictionary;
  if (dictionary == nullptr) return {};
  return korvel::archive::StoreToBytes([dictionary](CArchive& ar) { dictionary->Serialize(ar); }, 4096);
}

bool CRecorderViewModel::WriteCsv(const std::u16string& path, LONG* code) {
  CDataRecorderControlImpl* control = GetRecorderControl();
  if (code != nullptr) *code = 0;
  if (control == nullptr || code == nullptr) return false;
  // The image is taken under the data lock; the DTM is called without it.
  const std::vector<BYTE> image = CurrentDictionaryImage();
  return !image.empty() && control->ExportRecordedDataFile(WithExtension(path, u"csv"), image, code);
}

namespace {
// The message dialog's kinds.
constexpr int kErrorMessage = 0;
constexpr int kInformationMessage = 3;
std::u16string Text(UINT id) { return CRecorderViewModel::ResourceText(id); }
}  // namespace

std::u16string CRecorderViewModel::ResourceText(UINT id) {
  std::u16string text;
  // This module's texts, whichever module's state the caller runs in.
  korvel::resources::LoadString(id, text, korvel::resources::ThisModule());
  return text;
}

void CRecorderViewModel::ReportExport(bool written, LONG code, UINT success) {
  if (written) {
    ShowMessageDialog(kInformationMessage, Text(success));
  } else if (code == 2) {
    ShowMessageDialog(kErrorMessage, Text(IDS_RECORDER_SAVE_FAILED), Text(IDS_RECORDER_FILE_IN_USE),
                      Text(IDS_RECORDER_CLOSE_FILE));
  } else if (code != 3) {
    ShowMessageDialog(kErrorMessage, Text(IDS_RECORDER_SAVE_FAILED));
  }
}

bool CRecorderViewModel::ExportCsv(const std::u16string& path) {
  LONG code = 0;
  const bool written = WriteCsv(path, &code);
  ReportExport(written, code, IDS_RECORDER_SAVED_CSV);
  return written;
}

bool CRecorderViewModel::ImportRecording(const std::u16string& path) {
  CDataRecorderControlImpl* control = GetRecorderControl();
  if (control == nullptr) return false;
  LONG code = 0;
  korvel::com::CComBSTR image;
  // The DTM is asked without the data lock held; what it answers replaces the data under the lock.
  bool imported = control->ImportRecordedDataFile(path, std::addressof(image), &code) && image.ByteLength() > 0;
  if (imported) {
    CParameterDictionary loaded;
    imported = korvel::archive::LoadFromBytes(image.Bytes(), [&](CArchive& ar) { loaded.Serialize(ar); });
    if (imported) {
      loaded.ResolveReferences();
      korvel::CLockGuard guard(m_dataLock);
      m_pCurrentRecorder = m_pLiveRecorder.get();
      m_pImportedRecorder.reset();
      m_pImportedDictionary = std::make_unique<CParameterDictionary>();
      m_pImportedDictionary->Swap(loaded);
      m_pCurrentDictionary = m_pImportedDictionary.get();
      m_pImportedRecorder = std::make_unique<CDataRecorder>();
      m_pCurrentRecorder = m_pImportedRecorder.get();
      m_bRecorderLinked = false;
      m_importedShown.store(true);
    }
  }
  if (!imported) {
    if (code == 2) {
      ShowMessageDialog(kErrorMessage, Text(IDS_RECORDER_IMPORT_FAILED), Text(IDS_RECORDER_FILE_IN_USE),
                        Text(IDS_RECORDER_CLOSE_FILE));
    } else if (code == 4) {
      ShowMessageDialog(kErrorMessage, Text(IDS_RECORDER_IMPORT_FAILED), Text(IDS_RECORDER_FILE_CORRUPT));
    } else {
      ShowMessageDialog(kErrorMessage, Text(IDS_RECORDER_IMPORT_FAILED));
    }
    return false;
  }
  OnImportShown();
  control->LoadRecorderDescription();
  ShowMessageDialog(kInformationMessage, Text(IDS_RECORDER_IMPORTED));
  return true;
}

bool CRecorderViewModel::CopyEntryValues(const std::vector<CParameterEntry*>& entries) {
  korvel::CLockGuard guard(m_dataLock);
  if (m_pCurrentDictionary == nullptr) return false;
  for (CParameterEntry* entry : entries) {
    if (entry == nullptr) return false;
    auto* target = dynamic_cast<CParameterEntry*>(m_pCurrentDictionary->FindEntryByUniqueId(entry->GetUniqueId()));
    if (target == nullptr) return false;
    target->CopyFrom(*entry);
  }
  return true;
}

std::vector<CRecorderViewModel::Curve> CRecorderViewModel::CollectCurves() {
  std::vector<Curve> curves;
  korvel::CLockGuard guard(m_dataLock);
  if (m_pCurrentRecorder == nullptr || m_pCurrentRecorder->GetBuffer() == nullptr) return curves;
  CRecorderBuffer* buffer = m_pCurrentRecorder->GetBuffer();
  for (const auto& channel : m_pCurrentRecorder->GetChannels()) {
    Curve curve;
    curve.channel = channel->GetNumber();
    const std::int32_t announced = channel->OpenSamples();
    CParameterEntry* holder = channel->GetValueHolder();
    if (holder == nullptr) {
      // A channel recording nothing known keeps its place (its curve has no name and no points).
      curves.push_back(std::move(curve));
      continue;
    }
    curve.label = holder->GetLabels().GetLabel();
    double multiplier = 1;
    double offset = 0;
    holder->GetCurrentUnitScaling(multiplier, offset, curve.unit);
    // Every sample within the buffer's real bytes: a buffer shorter than announced gives those it holds.
    for (std::int32_t sample = 0; sample < announced; ++sample) {
      CParameterEntry* period = nullptr;
      if (!buffer->ReadSample(channel->GetNumber(), sample, holder, &period) || period == nullptr) break;
      double value = 0;
      double step = 0;
      if (!holder->GetValueAsDouble(value) || !period->GetValueAsDouble(step)) break;
      curve.times.push_back(static_cast<double>(sample) * step);
      curve.values.push_back(value);
    }
    curves.push_back(std::move(curve));
  }
  return curves;
}

bool CRecorderViewModel::UpdateHeaderState(bool onlyWhenChanged) {
  if (onlyWhenChanged && m_headerShown.load() == m_headerNew.load()) return true;
  m_headerShown.store(m_headerNew.load());
  OnHeaderState(m_headerShown.load());
  return true;
}

void CRecorderViewModel::OnHeaderMessage(WPARAM wParam, LPARAM) { UpdateHeaderState(wParam != 0); }

void CRecorderViewModel::OnUpdateMessage(WPARAM wParam, LPARAM lParam) {
  if (!IsRecorderLoaded()) return;
  m_lastStatus.store(m_statusSlot.load());
  OnRecorderStatus(m_lastStatus.load(), wParam != 0, lParam != 0);
}

void CRecorderViewModel::OnEndedMessage(WPARAM, LPARAM) {
  // An end that came before the recording running now leaves it running.
  CDataRecorderControlImpl* control = GetRecorderControl();
  if (control != nullptr && !control->IsRecordingEndCurrent()) return;
  OnRecordingEnded();
}

void CRecorderViewModel::OnReadMessage(WPARAM, LPARAM) {
  ReadRecordedData();
  Post(kRecordingEnded, 0, 0);
  if (CDataRecorderControlImpl* control = GetRecorderControl()) SetStatusSlot(control->GetLastRecorderStatus());
  Post(kRecorderUpdate, 1, 1);
}

bool CRecorderViewModel::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  using Row = korvel::DispatchRow<UINT, void (CRecorderViewModel::*)(WPARAM, LPARAM)>;
  static constexpr auto kMessages = korvel::DispatchTableOf<Row>({
      {kControlStateChanged, &CRecorderViewModel::OnHeaderMessage},
      {kHeaderStateUpdate, &CRecorderViewModel::OnHeaderMessage},
      {kRecorderUpdate, &CRecorderViewModel::OnUpdateMessage},
      {kRecordingEnded, &CRecorderViewModel::OnEndedMessage},
      {kReadRecordedData, &CRecorderViewModel::OnReadMessage},
  });
  return korvel::Dispatch(kMessages.Rows(), message, *this, wParam, lParam);
}
