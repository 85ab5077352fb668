// What the help manager takes from files and pages: a help assembly (the input from its fifth byte on,
// written as the assembly file), a help id (the first four bytes) and topic paths ("its:" links of the
// dynamic help page, here the assembly's text too). Whatever they say, a topic that is accepted for
// display lies inside the help folder, marking a page's navigation elements only adds to it, and pointing
// its links at the link table gives each anchor its entry, with texts taken from the page.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/shell/HelpManager.h"
#include "fuzz_util.h"
#include "platform/ui/htmlview.h"

namespace {

bool InsideHelp(const CStdStr<WCHAR>& path, const CStdStr<WCHAR>& help) {
  if (path.size() <= help.size() || path.compare(0, help.size(), help) != 0) return false;
  return path.find(u"/../") == CStdStr<WCHAR>::npos && path.find(u"/./") == CStdStr<WCHAR>::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string program = korvel::fuzz::ScratchFolder() + "/VantraPlandek";
  static const bool made = std::filesystem::create_directories(program + "/Help/Fuzz");
  (void)made;
  const CStdStr<WCHAR> help = Utf8ToWide(CStdStr<char>(program + "/Help/"));
  DWORD helpId = 0;
  for (std::size_t index = 0; index < 4 && index < size; ++index) helpId = helpId << 8 | data[index];
  const std::size_t skip = size < 4 ? size : 4;
  korvel::fuzz::WriteFile(program + "/Help/Fuzz_en.xml", data + skip, size - skip);

  korvel::frame::CHelpManager manager(Utf8ToWide(CStdStr<char>(program + "/VantraPlandek")), nullptr);
  manager.SetHelpDirectories({help});
  CStdStr<WCHAR> url, folder, page;
  if (manager.FindTopicUrl(helpId, help, u"Fuzz_en", url) && manager.ResolveTopicUrl(url, folder, page)) {
    if (!InsideHelp(page, help) || (!InsideHelp(folder, help) && folder != help)) std::abort();
  }
  const std::u16string text = korvel::fuzz::Wide(data + skip, size - skip);
  for (const std::u16string& candidate :
       {text, text.substr(text.rfind(u"its:") == std::u16string::npos ? 0 : text.rfind(u"its:") + 4)}) {
    if (manager.ResolveTopicUrl(CStdStr<WCHAR>(candidate), folder, page) && !InsideHelp(page, help)) std::abort();
  }
  if (korvel::frame::MarkNavigationElements(text).size() < text.size()) std::abort();
  std::vector<korvel::ui::HtmlView::Link> links;
  const std::u16string marked = korvel::ui::MarkHtmlLinks(text, links);
  for (std::size_t index = 0; index < links.size(); ++index) {
    const korvel::ui::HtmlView::Link& link = links[index];
    for (const std::u16string* part : {&link.href, &link.elementClass, &link.elementId})
      if (text.find(*part) == std::u16string::npos) std::abort();
    std::u16string target = u"korvel-link:";
    for (char c : std::to_string(index)) target += static_cast<char16_t>(c);
    if (marked.find(target + u'"') == std::u16string::npos) std::abort();
  }
  return 0;
}
