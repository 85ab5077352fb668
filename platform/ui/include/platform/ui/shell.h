#pragma once
// File open/save dialogs with the class library's filter strings, the folder chooser, opening URLs
// with the desktop's handler, the clipboard and drag and drop with registered format names.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/wnd.h"

inline constexpr DWORD OFN_READONLY = 0x1, OFN_OVERWRITEPROMPT = 0x2, OFN_HIDEREADONLY = 0x4, OFN_NOCHANGEDIR = 0x8,
                       OFN_ALLOWMULTISELECT = 0x200, OFN_PATHMUSTEXIST = 0x800, OFN_FILEMUSTEXIST = 0x1000,
                       OFN_CREATEPROMPT = 0x2000, OFN_EXPLORER = 0x80000;

namespace korvel::ui {

// One filter of a filter string: what the user sees and the patterns ("*.txt;*.log" as a list).
struct FileFilter {
  std::u16string description;
  std::vector<std::u16string> patterns;
};
// Parses "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||"; pairs missing their pattern are dropped.
std::vector<FileFilter> ParseFilterString(std::u16string_view filter);

// What a file or folder dialog asks; a test hook (or the dialog) fills in the answer.
struct FileDialogRequest {
  bool open = true;
  bool folder = false;
  bool multiple = false;
  std::u16string title;
  std::u16string initialPath;  // a folder or a file name
  std::u16string defaultExtension;
  std::vector<FileFilter> filters;
  int filterIndex = 0;                 // 0-based, in and out
  std::vector<std::u16string> chosen;  // out: full paths
};
// Returns true for OK with `chosen` filled, false for Cancel.
using FileDialogHook = std::function<bool(FileDialogRequest&)>;
FileDialogHook SetFileDialogHook(FileDialogHook hook);
bool RunFileDialog(FileDialogRequest& request, CWnd* owner);

// The folder chooser; empty when cancelled.
std::u16string BrowseForFolder(CWnd* owner, const std::u16string& title, const std::u16string& initialFolder = {});

// Opens a URL (or a file) with the desktop's handler; false when nothing could open it.
bool ShellOpen(const std::u16string& url);

// Clipboard: text, and data under a format name registered by RegisterClipboardFormat.
bool SetClipboardText(const std::u16string& text);
std::u16string GetClipboardText();
bool SetClipboardBytes(UINT format, const std::vector<BYTE>& data);
bool GetClipboardBytes(UINT format, std::vector<BYTE>& data);

// Drag and drop of data in a registered format. StartDrag returns DROPEFFECT_COPY or DROPEFFECT_NONE.
inline constexpr DWORD DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2;
DWORD StartDrag(CWnd* source, UINT format, const std::vector<BYTE>& data);
// Lets `target` take drops of `format`; the handler gets the data and the point in client coordinates
// and returns whether it took them.
using DropHandler = std::function<bool(const std::vector<BYTE>& data, CPoint point)>;
bool RegisterDropTarget(CWnd* target, UINT format, DropHandler handler);
// The MIME type a registered format travels as.
std::u16string ClipboardFormatMime(UINT format);

}  // namespace korvel::ui

// Registered format names get numbers from 0xC000, the same number for the same name (case-insensitive).
UINT RegisterClipboardFormat(LPCWSTR name);

class CFileDialog {
 public:
  CFileDialog(BOOL openFileDialog, LPCWSTR defaultExt = nullptr, LPCWSTR fileName = nullptr,
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR filter = nullptr, CWnd* parent = nullptr);
  virtual ~CFileDialog() = default;
  virtual INT_PTR DoModal();
  std::u16string GetPathName() const;
  std::u16string GetFileName() const;
  std::u16string GetFileExt() const;
  std::u16string GetFileTitle() const;
  std::u16string GetFolderPath() const;
  const std::vector<std::u16string>& GetPathNames() const { return m_chosen; }

  struct {
    DWORD Flags;
    DWORD nFilterIndex;  // 1-based, as the class library has it
    std::u16string lpstrTitle;
    std::u16string lpstrInitialDir;
  } m_ofn;

 private:
  BOOL m_open;
  std::u16string m_defaultExt;
  std::u16string m_fileName;
  std::u16string m_filter;
  CWnd* m_parent;
  std::vector<std::u16string> m_chosen;
};
