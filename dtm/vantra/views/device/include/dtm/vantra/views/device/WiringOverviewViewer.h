#pragma once
// The wiring overview's window: the template's page with its placeholders filled from the wiring
// description, below a band (the top menu) with the banner and the links Print, Save and Close. The band
// only tells the viewer (messages 1026 print, 1025 save, 1027 close); the viewer prints through the print
// dialog and saves the page with the template folder's pictures and style sheets beside it. Neither page
// runs scripts, loads anything remote or follows a link out of itself, and neither has a context menu;
// text can be selected in the page but not in the band.
#include <string>

#include "dtm/vantra/views/device/WiringOverviewFill.h"
#include "platform/ui/dialog.h"
#include "platform/ui/htmlview.h"

// The private messages of the band to the viewer.
inline constexpr UINT WM_WIRING_SAVE = 1025;
inline constexpr UINT WM_WIRING_PRINT = 1026;
inline constexpr UINT WM_WIRING_CLOSE = 1027;
// The band's height in pixels.
inline constexpr int kWiringTopMenuHeight = 86;
// The control id of the page in either dialog.
inline constexpr UINT kWiringPageId = 1000;

class CWiringOverviewTopMenu : public CDialog {
 public:
  explicit CWiringOverviewTopMenu(CWnd* parent = nullptr);

  // The band's page: the empty page with the style sheet and the menu in front of its body.
  static std::u16string InsertTopMenu(const std::u16string& page);
  // Loads the empty page and builds the band on it (every load builds it anew).
  bool LoadBand();
  korvel::ui::HtmlView& GetView() { return m_View; }

  BOOL OnInitDialog() override;

 private:
  // A link of the band: tells the parent (when it is a live window) and keeps the band where it is.
  void OnLink(const std::u16string& elementId);
  void OnLinkActivated(NMHDR* header, LRESULT* result);
  void OnSize(UINT type, int cx, int cy);

  korvel::ui::HtmlView m_View;

  DECLARE_MESSAGE_MAP()
};

class CWiringOverviewViewer : public CDialog {
 public:
  CWiringOverviewViewer();

  // The template's full path: its folder is the page's base and the mapping file lies beside it. False,
  // with nothing changed, for a path without a folder.
  bool SetTemplate(const std::u16string& path);
  bool SetDescription(const std::u16string& description);
  // Reads the template, fills it when its mapping file loads, and shows it.
  bool LoadTemplate();

  const std::u16string& GetTemplateFolder() const { return m_sTemplateFolder; }
  const std::u16string& GetMappingFilePath() const { return m_sMappingFile; }
  korvel::ui::HtmlView& GetView() { return m_View; }
  CWiringOverviewTopMenu& GetTopMenu() { return m_TopMenu; }

  // Saves the shown page as `path` (UTF-8, replacing an older file) and copies the template folder's other
  // files beside it; false when the page could not be written.
  bool SavePage(const std::u16string& path);
  // Prints the page with the date, time and page numbers on top and the footer text below each page; to a
  // PDF file when a path is given, else through the print dialog.
  bool PrintPage(const std::string& pdfPath = {});

  // Runs the viewer; the wait cursor of its caller is lifted while the user works in it.
  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;

 private:
  void Layout(int cx, int cy);
  // The band's messages: save, print, close.
  LRESULT OnSaveRequest(WPARAM wParam, LPARAM lParam);
  LRESULT OnPrintRequest(WPARAM wParam, LPARAM lParam);
  LRESULT OnCloseRequest(WPARAM wParam, LPARAM lParam);
  void OnLinkActivated(NMHDR* header, LRESULT* result);
  void OnSize(UINT type, int cx, int cy);

  std::u16string m_sTemplateFile;
  std::u16string m_sTemplateName;
  std::u16string m_sMappingFile;
  std::u16string m_sTemplateFolder;
  CWiringOverviewFill m_Fill;
  korvel::ui::HtmlView m_View;
  CWiringOverviewTopMenu m_TopMenu;

  DECLARE_MESSAGE_MAP()
};

// Copies the folder tree `source` into `destination` (made when missing), overwriting files of the same
// names: files whose names end in `skippedExtension` are left out, links are never followed, and only what
// lies below `destination` is written. A destination inside the source copies nothing (true).
bool CopyWiringFolder(const std::string& source, const std::string& destination, const std::string& skippedExtension);
