#pragma once
// The help manager: finds the topic of a help id and shows it in the help window, and refreshes the
// dynamic help pane. Which topic belongs to which id is data: for each request the manager names a help
// assembly (an XML table from help ids to topic URLs) after the product, its version and the language,
// finds the help folder that holds it and looks the id up there.
//
// Help is delivered as folders of HTML pages. A topic URL "<name>.chm::/<page>" of an assembly names the
// page "<page>" in the folder "<name>" beside the assembly; any other URL is a page relative to the
// assembly's folder. Only pages inside the help folders the manager found are ever shown.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/StdString.h"
#include "frame/shell/HelpWindow.h"

class CWnd;

namespace korvel::frame {

// A help id: byte 3 is the help type; types 0x1? and 0x6? carry a 16-bit target and an 8-bit
// sub-target, all others three 8-bit levels.
struct HelpIdParts {
  DWORD type = 0, target = 0, subTarget = 0, subSubTarget = 0;
};
HelpIdParts SplitHelpId(DWORD helpId);

// Fixed ids: the initial dynamic help page, the dynamic help bar, a change of the online controller.
inline constexpr DWORD kInitialDynamicHelpId = 0x40000000, kDynamicHelpBarHelpId = 0x40030000,
                       kControllerChangedHelpId = 0x50000000;
// The help type whose dynamic help always shows the frame's assembly.
inline constexpr DWORD kFrameHelpType = 0x40;

// "%04Xh" of the low 16 bits.
CStdStr<WCHAR> FormatHelpNumber(unsigned value);

// What a request names: the product (empty for the frame's own help), its version text, the four
// version words and the internal flag.
struct HelpProduct {
  CStdStr<WCHAR> name, version;
  WORD numbers[4] = {0, 0, 0, 0};
  bool internal = false;
};

// The online controller's device for the help: its device type's name and version and the four version
// words; false when no controller is online.
using ActiveControllerQuery = std::function<bool(CStdStr<WCHAR>& name, CStdStr<WCHAR>& version, WORD words[4])>;
// A request with a help id but no product is meant for the online controller: the query fills the
// product's name, version and words (the internal flag stays). True when it did; the request stays as it is
// without an id, with a product, without a query or without an online controller.
bool FillProductOfOnlineController(DWORD helpId, HelpProduct& product, const ActiveControllerQuery& query);

// The dynamic help page: the stylesheet in the dynamic help folder, the page written to the user's
// runtime folder (an installation may be read-only and shared).
inline constexpr const char16_t* kDynamicHelpStylesheet = u"DynamicHelp.xsl";
inline constexpr const char16_t* kDynamicHelpPage = u"DynamicHelp.html";

// The stylesheet parameters of a help id: "helpType", "helpTarget", "helpSubTarget", "helpSubSubTarget"
// (not for types 0x1? and 0x6?) in hexadecimal, and "helpPath", the assembly folder.
std::vector<std::pair<CStdStr<WCHAR>, CStdStr<WCHAR>>> DynamicHelpParameters(DWORD helpId,
                                                                             const CStdStr<WCHAR>& folder);

// The page's navigation elements (named "TopNavigation" or "StdNavigation") get the id "<name>-<n>" when
// they have none, so that a link's element tells what it is.
std::u16string MarkNavigationElements(const std::u16string& html);
bool IsNavigationElementId(const std::u16string& id);

class CHelpManager {
 public:
  // Progress of the help folder search: the folder being searched; false stops the search.
  using Progress = std::function<bool(const CStdStr<WCHAR>& folder)>;

  // `programPath` is the program's executable (its folder is searched, its version block tells a test
  // build); empty: the running program. `entry` is the help window's entry; null: no help window can be
  // shown (every display fails).
  explicit CHelpManager(const CStdStr<WCHAR>& programPath = CStdStr<WCHAR>(),
                        HelpWindowEntry entry = &CHelpWindow::Display);
  virtual ~CHelpManager();
  CHelpManager(const CHelpManager&) = delete;
  CHelpManager& operator=(const CHelpManager&) = delete;

  // Closes the help window; later displays show nothing.
  void Close();
  void SetLanguage(const CStdStr<WCHAR>& language) { m_sLanguage = language; }
  const CStdStr<WCHAR>& GetLanguage() const { return m_sLanguage; }
  // Stores the dynamic help pane and shows the frame's page in it.
  void SetDynamicHelpBrowser(CWnd* browser);
  CWnd* GetDynamicHelpBrowser() const { return m_pBrowser; }

  // Folders named "Help" below the program folder, then below the program folder's siblings whose names
  // begin with "Lirak" and then "Vantra"; in the order found, without duplicates. Always true.
  bool LoadHelpDirectories(const Progress& progress = Progress());
  const std::vector<CStdStr<WCHAR>>& GetHelpDirectories() const { return m_HelpDirectories; }
  void SetHelpDirectories(std::vector<CStdStr<WCHAR>> directories) { m_HelpDirectories = std::move(directories); }

  // Shows the topic of `helpId` with `command` (0 topic with contents, 1 contents, 2 keywords, 3 search);
  // true when the help window shows it.
  bool ShowHelp(DWORD helpId, const HelpProduct& product, int command);
  // Refreshes the dynamic help pane; true when a new page was built and shown.
  bool ShowHelpTopic(DWORD helpId, const HelpProduct& product);
  // Shows a topic URL (a page path, or "<folder>/<name>.chm::/<page>") with a command; true when the
  // help window exists afterwards.
  virtual bool ShowHelpFile(const CStdStr<WCHAR>& url, int command);

  // The assembly a request uses: its name and the help folder holding it (empty when none does).
  void BuildAssemblyName(const HelpProduct& product, CStdStr<WCHAR>& name, CStdStr<WCHAR>& folder) const;
  // Whether a help folder holds the assembly of the product.
  bool HasAssembly(const HelpProduct& product) const;
  // The first help folder holding an entry whose name without extension begins with `name`.
  CStdStr<WCHAR> FindAssemblyFolder(const CStdStr<WCHAR>& name) const;
  // Whether the file exists: `file` itself when it holds a separator, else in `folder` (the program
  // folder when `folder` is empty).
  bool HelpFileExists(const CStdStr<WCHAR>& folder, const CStdStr<WCHAR>& file) const;
  // The topic URL of `helpId` in the assembly `folder` + `name` + ".xml": folder and URL; false when the
  // assembly cannot be read or holds no URL for the id.
  bool FindTopicUrl(DWORD helpId, const CStdStr<WCHAR>& folder, const CStdStr<WCHAR>& name, CStdStr<WCHAR>& url) const;
  // The page a topic URL names and the help folder it is shown with; false for a URL that leaves the
  // help folders.
  bool ResolveTopicUrl(const CStdStr<WCHAR>& url, CStdStr<WCHAR>& folder, CStdStr<WCHAR>& page) const;
  // Whether the program is a test build: the fourth part of its file version is not 0.
  bool IsTestBuild() const;
  const CStdStr<WCHAR>& GetProgramFolder() const { return m_sProgramFolder; }

  // The first help folder below the program folder whose path after it holds the language code.
  CStdStr<WCHAR> FindDynamicHelpFolder() const;
  // Deletes the page this manager wrote.
  void DeleteDynamicHelpPages();
  // The last page built: its file, its text and the folder its relative references point into.
  const CStdStr<WCHAR>& GetDynamicPagePath() const { return m_sDynamicPagePath; }
  const std::u16string& GetDynamicPageText() const { return m_sDynamicPageText; }
  const CStdStr<WCHAR>& GetDynamicPageBase() const { return m_sDynamicPageBase; }

 protected:
  // The name of the frame's own assembly ("Plandek" with the language).
  CStdStr<WCHAR> FrameAssemblyName() const;
  // The dynamic help page: built from the assembly into `page`; false keeps the pane as it is.
  virtual bool BuildDynamicHelpPage(DWORD helpId, const CStdStr<WCHAR>& folder, const CStdStr<WCHAR>& name,
                                    CStdStr<WCHAR>& page);
  // Shows the built page in the pane.
  virtual bool NavigateBrowser(const CStdStr<WCHAR>& page);

  HelpWindowEntry m_pEntry;
  CStdStr<WCHAR> m_sProgramPath;
  CStdStr<WCHAR> m_sProgramFolder;
  std::vector<CStdStr<WCHAR>> m_HelpDirectories;
  CStdStr<WCHAR> m_sLanguage;
  DWORD m_dwLastDynamicId = 0;
  CStdStr<WCHAR> m_sLastDynamicName;
  CWnd* m_pBrowser = nullptr;
  bool m_bReportMissingFile = false;
  CStdStr<WCHAR> m_sDynamicPagePath;
  std::u16string m_sDynamicPageText;
  CStdStr<WCHAR> m_sDynamicPageBase;

 private:
  void SearchHelpFolders(const CStdStr<WCHAR>& folder, const Progress& progress, bool& stopped);
  CStdStr<WCHAR> JoinName(std::initializer_list<CStdStr<WCHAR>> parts) const;
};

// The help manager of the dynamic help pane's links: displays only.
class CPlandekHelpManager : public CHelpManager {
 public:
  using CHelpManager::CHelpManager;
  // A link of the page: "its:" and a topic path shows the topic with the contents; the classes
  // "TopNavigation_Contents", "TopNavigation_Index" and "TopNavigation_Search" then show the contents,
  // keywords or search page instead. True when the help window shows the last display.
  bool OnHelpLink(const std::u16string& target, const std::u16string& className);
};

}  // namespace korvel::frame
