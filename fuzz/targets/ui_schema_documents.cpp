// A layout and an action document of a monitor page (split at the first zero byte), localised as the pages
// load them, parsed, and read as the pages read them: every widget's geometry, text, combo items and
// read-only flag, the band and direction of every line with its action widget, the scroll extent of every
// scroll area, and the members of every group of the action document. Then the schema body builds the page
// from the two documents in an off-screen window, lays it out, checks it for drift, is asked for the members
// of every group and loads the page again. Nothing may hang, crash or allocate beyond the input's size many
// times over; nesting is bounded by the XML reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/schema/SchemaBody.h"
#include "controls/schema/SchemaDocuments.h"
#include "controls/schema/SchemaResources.h"
#include "platform/ui/app.h"

namespace {

using namespace korvel::schema;

struct Parsed {
  explicit Parsed(const std::string& text) : ok(parser->ParseText(CStdStr<char>(text.c_str()))) {}
  Node* Ui() const { return ok ? parser->GetDocument().first_node("ui") : nullptr; }
  std::unique_ptr<XML_PARSER> parser = std::make_unique<XML_PARSER>();
  bool ok;
};

void Walk(Node* element, const std::map<std::u16string, Node*>& actions, std::size_t& sink) {
  for (Node* widget = element->first_node("widget"); widget != nullptr; widget = widget->next_sibling("widget")) {
    const std::u16string cls = Attribute(widget, "class");
    sink += static_cast<std::size_t>(ReadWidgetGeometry(widget).Width()) + ReadWidgetText(widget).size() +
            ReadComboItems(widget).size() + (ReadReadOnly(widget) ? 1 : 0);
    if (cls == u"Line") {
      const auto action = actions.find(cls + u"/" + Attribute(widget, "name"));
      sink += ReadLineGeometry(widget, action != actions.end() ? action->second : nullptr).direction.size();
    } else if (cls == u"QScrollArea") {
      sink += static_cast<std::size_t>(ReadScrollExtent(widget).cx);
    }
    Walk(widget, actions, sink);
  }
}

// The page built by the body from the two texts.
std::size_t BuildPage(const std::string& layoutText, const std::string& actionText,
                      const std::map<std::u16string, std::vector<std::u16string>>& groups) {
  static CWnd* const host = [] {
    auto* window = new CWnd;  // one window for the whole run
    window->Create(nullptr, u"monitor", WS_OVERLAPPED, CRect(0, 0, 900, 600), nullptr, 0);
    return window;
  }();
  CQTSchemaBody body(host);
  body.SetHostFrameHeightSource([] { return 600; });
  body.SetDocumentTextSource(
      [&](std::u16string_view name, int) { return name == kOverviewPage ? layoutText : actionText; });
  if (!body.Create(IDD_SCHEMA_BODY, host)) return 0;
  body.SetDocument(std::u16string(kOverviewPage), false);
  body.LayoutToSize(900, 600, true);
  body.CheckLayout();
  std::size_t sink = body.GetWidgetRecords().size();
  for (const auto& [group, names] : groups) {
    sink += body.GetGroupMembers(group).size();
    if (!names.empty()) sink += body.FindGroupMember(group, names.front()) != nullptr ? 1 : 0;
  }
  body.SetDocument(std::u16string(kOverviewPage), false);
  body.DestroyWindow();
  return sink;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  korvel::ui::InitApplication();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string layoutText = LocaliseDocument(input.substr(0, split), LocalisationTable(kOverviewPage));
  const std::string actionText = split == std::string::npos
                                     ? std::string()
                                     : LocaliseDocument(input.substr(split + 1), LocalisationTable(u"Overview.ac"));
  const Parsed layout(layoutText);
  const Parsed actionDocument(actionText);
  std::map<std::u16string, Node*> actions;
  std::map<std::u16string, std::vector<std::u16string>> groups;
  if (Node* ui = actionDocument.Ui()) {
    for (Node* action = ui->first_node("widget"); action != nullptr; action = action->next_sibling("widget")) {
      actions[Attribute(action, "class") + u"/" + Attribute(action, "name")] = action;
      for (Node* p = action->first_node("property"); p != nullptr; p = p->next_sibling("property")) {
        if (Attribute(p, "name") == u"group") groups[Text(p)].push_back(Attribute(action, "name"));
      }
    }
  }
  std::size_t sink = groups.size();
  if (Node* ui = layout.Ui()) Walk(ui, actions, sink);
  sink += BuildPage(layoutText, actionText, groups);
  return sink == static_cast<std::size_t>(-1) ? 1 : 0;
}
