#pragma once
// The status manager: the frame's notice board for changes of the network (private messages posted to
// every registered window, the project marked as modified after additions and removals) and the list of
// the online controller's errors and warnings that the status window shows. A pass collects the entries of
// one device status; only a pass whose entries or status words differ from the published ones replaces the
// published list, and the status window is told by a posted message.
//
// Threads: registration and the status window's copy on the user-interface thread; a pass (collection,
// comparison, publication) on one thread at a time; the posts may come from any thread. Only the published
// list is shared, under the manager's lock.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/ThreadAnnotations.h"
#include "dtm/vantra/description/DeviceErrors.h"
#include "frame/hosting/NetworkView.h"
#include "frame/hosting/Project.h"
#include "frame/options/FrameServices.h"
#include "platform/ui/wnd.h"

// The private messages of the notice board (they stay inside the frame).
inline constexpr UINT WM_STATUS_PUBLISHED = WM_USER + 10;   // to the status window: the published list changed
inline constexpr UINT WM_ITEM_ADDED = WM_USER + 30;         // wParam the parent (0: project), lParam the item
inline constexpr UINT WM_ITEM_REMOVED = WM_USER + 31;       // as added; the item may be gone: an identity only
inline constexpr UINT WM_ITEM_STATE = WM_USER + 32;         // wParam the item, lParam its controller state 0-3
inline constexpr UINT WM_ITEM_TEXT_CHANGED = WM_USER + 34;  // wParam the item

// The frame's texts of the entry kinds.
inline constexpr UINT IDS_STATUS_WARNING = 135, IDS_STATUS_ERROR = 136, IDS_STATUS_WITHOUT_TEXT = 269;

// One error or warning of the online controller, in the language of the device status it came from.
class CStatusEntry {
 public:
  static constexpr std::int32_t kError = 1, kWarning = 2;

  CStatusEntry() = default;
  CStatusEntry(const CStatusEntry& other) = default;
  CStatusEntry& operator=(const CStatusEntry& other) = default;
  virtual ~CStatusEntry() = default;

  // Same kind, language, error number and description in that language (labels and solutions aside).
  bool operator==(const CStatusEntry& other) const;
  std::unique_ptr<CStatusEntry> Clone() const { return std::make_unique<CStatusEntry>(*this); }

  void SetError(const CEddDeviceError& error) { m_Error = error; }
  void SetLanguage(const std::u16string& language) { m_sLanguage = language; }
  void SetKind(std::int32_t kind) { m_nKind = kind; }
  std::int32_t GetKind() const { return m_nKind; }
  // The name of the item whose DTM reported the entry.
  void SetSource(const std::u16string& source) { m_sSource = source; }
  const std::u16string& GetSource() const { return m_sSource; }
  const std::u16string& GetLanguage() const { return m_sLanguage; }
  const CEddDeviceError& GetError() const { return m_Error; }
  // "Error" for an error, "Warning" for a warning, empty for any other kind.
  std::u16string GetKindText() const;
  // The entry's texts in its language. An entry the device description has no texts for is never an empty
  // row: its label is its code ("0x" and four hexadecimal digits), its description names the code and the
  // item whose DTM reported it.
  std::u16string GetLabel() const;
  std::u16string GetDescription() const;
  std::vector<std::int32_t> GetSolutions() const { return m_Error.GetSolutions(); }
  // The help topic: error number + 1 as an unsigned 16-bit value.
  WORD GetHelpNumber() const { return static_cast<WORD>(m_Error.GetCode() + 1); }

 private:
  CEddDeviceError m_Error;
  std::u16string m_sLanguage;
  std::u16string m_sSource;
  std::int32_t m_nKind = 0;
};

using StatusEntries = std::vector<std::unique_ptr<CStatusEntry>>;

class CStatusManager : public IStatusManager, public INetworkNoticeBoard {
 public:
  CStatusManager() = default;
  virtual ~CStatusManager() = default;
  CStatusManager(const CStatusManager&) = delete;
  CStatusManager& operator=(const CStatusManager&) = delete;

  void SetProjectManager(IProjectModification* projectManager) { m_pProjectManager = projectManager; }
  // The window told of publications (WM_USER+10); none until set.
  void SetStatusWindow(CWnd* window) { m_pStatusWindow = window; }

  // --- the notice board ---
  // A window that hears the item messages; registered once (a second registration changes nothing). The
  // window object must outlive the manager; its handle is read at each post.
  bool RegisterClient(CWnd* window);
  bool PostItemAdded(WPARAM parent, LPARAM item);
  bool PostToClients(WPARAM parent, LPARAM item);
  bool PostItemState(WPARAM item, LPARAM state);
  bool PostItemTextChanged(WPARAM item);
  bool MarkProjectModified() override;

  // INetworkNoticeBoard: the network's changes as the messages above.
  void ItemAdded(CNetworkItem* parent, CNetworkItem* item) override;
  void ItemRemoved(CNetworkItem* parent, CNetworkItem* item) override;
  void ControllerStateChanged(CNetworkItem* item, LONG state) override;
  void ItemTextChanged(CNetworkItem* item) override;

  // --- the status list ---
  // Starts a new collection of the device status in `language` with its two status words.
  bool BeginCollection(const std::u16string& language, std::int32_t word1, std::int32_t word2);
  // Appends an entry of the kind (1 error, 2 warning) with a copy of the error.
  bool AddEntry(std::int32_t kind, const CEddDeviceError& error);
  bool ClearCollection();
  // A device status as a new collection: its language and words, its errors (kind 1) and warnings (kind 2)
  // in order.
  bool PushStatus(const CStatusInformation& status);
  // True when the collection and its words equal the published ones; otherwise the words are taken as
  // the published ones and the answer is false.
  bool IsUnchanged();
  // The collection becomes the published list (as copies); the status window is told.
  bool Publish() KORVEL_EXCLUDES(m_Lock);
  bool ClearPublished() KORVEL_EXCLUDES(m_Lock);
  // Copies of the published entries into `entries` (its previous content goes); false for null.
  bool CopyPublished(StatusEntries* entries) KORVEL_EXCLUDES(m_Lock);
  const StatusEntries& GetCollection() const { return m_Collection; }

 private:
  bool PostToAll(UINT message, WPARAM wParam, LPARAM lParam);
  void TellStatusWindow();

  IProjectModification* m_pProjectManager = nullptr;
  CWnd* m_pStatusWindow = nullptr;
  std::vector<CWnd*> m_Clients;
  StatusEntries m_Collection;
  std::u16string m_sLanguage;
  std::int32_t m_nWord1 = 0, m_nWord2 = 0;
  std::int32_t m_nPublishedWord1 = 0, m_nPublishedWord2 = 0;
  korvel::CMutex m_Lock;
  StatusEntries m_Published KORVEL_GUARDED_BY(m_Lock);
};
