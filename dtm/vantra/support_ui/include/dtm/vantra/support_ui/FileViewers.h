#pragma once
// The file viewers: a text file in a read-only edit box, an HTML document (a file or a local URL) in
// the HTML view. Package documents come from outside: the view shows local content only, runs no
// scripts and fetches nothing remote; a URL it cannot show goes to the desktop's handler.
#include <string>

#include "dtm/vantra/support_ui/HelpProviders.h"
#include "platform/archive/archive.h"
#include "platform/ui/htmlview.h"

class CWebBrowserCtrl : public korvel::ui::HtmlView {
 public:
  // Creates the view as a child of `host` with the host's control id and text; false when it cannot.
  bool AttachToPlaceholder(CWnd* host);
  bool Navigate(const std::u16string& url);
  bool SetHtml(const std::u16string& html);
  // 0 once the document is complete, -1 after 1000 ms without, -2 when the host window went away.
  int WaitUntilReady();
  // The view's document (its text and links); null without a view.
  korvel::ui::HtmlView* GetDocument() { return m_hWnd ? this : nullptr; }

  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  CWnd* m_pHost = nullptr;
  HWND m_hHost = nullptr;
  bool m_bReady = false;
};

// The UTF-16LE text of an HTML file's bytes: length / 2 units (an odd last byte is dropped), ending at
// the first zero unit.
std::u16string DecodeUtf16Document(const BYTE* data, std::size_t size);

class CShowFileContentDlg : public CExtStandaloneResizableDialogHelpProvider {
 public:
  explicit CShowFileContentDlg(CWnd* parent = nullptr);

  void SetDocument(const std::u16string& name, CFile* file, const std::u16string& caption);
  void SetDocumentFile(const std::u16string& name, CFile* file);
  const std::u16string& GetContent() const { return m_sContent; }

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnSize(UINT type, int cx, int cy);

 private:
  void SetTabStops();

  CExtButtonHelpContextMenuProvider m_ExitButton;
  std::u16string m_sContent;
  std::u16string m_sDocumentName;
  CFile* m_pFirstFile = nullptr;
  CFile* m_pSecondFile = nullptr;
  std::u16string m_sCaption;
  // The layout at initialisation: the text box's distance to the right and bottom edges, the Exit
  // button's offset from the middle and from the bottom.
  CRect m_TextMargins;
  CPoint m_ExitOffset;
  bool m_bLaidOut = false;

  DECLARE_MESSAGE_MAP()
};

class CShowHtmlFileContentDlg : public CExtStandaloneResizableDialogHelpProvider {
 public:
  explicit CShowHtmlFileContentDlg(CWnd* parent = nullptr);

  void SetDocumentUrl(const std::u16string& name, const std::u16string& url, const std::u16string& caption);
  void SetDocument(const std::u16string& name, CFile* file, const std::u16string& caption);
  void SetDocumentFile(const std::u16string& name, const std::u16string& caption, CFile* file);
  void SetSize(int width, int height);
  CWebBrowserCtrl& GetBrowser() { return m_Browser; }
  const std::u16string& GetHtml() const { return m_sHtml; }

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnSize(UINT type, int cx, int cy);

 private:
  void Layout(int cx, int cy);
  void LoadContent();

  CExtButtonHelpContextMenuProvider m_ExitButton;
  std::u16string m_sDocumentName;
  std::u16string m_sHtml;
  std::u16string m_sCaption;
  std::u16string m_sUrl;
  CFile* m_pFirstFile = nullptr;
  CFile* m_pSecondFile = nullptr;
  CWebBrowserCtrl m_Browser;
  int m_nWidth = 750;
  int m_nHeight = 500;

  DECLARE_MESSAGE_MAP()
};
