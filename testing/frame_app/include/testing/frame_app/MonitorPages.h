#pragma once
// What the controller monitor's roads and its follow benchmark look at in the controller monitor's view: its
// pages, the widget tree a page built, which page is shown and the texts and values a page shows.
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/ui/wnd.h"
#include "testing/support/ChildProcess.h"

namespace korvel::testing::monitor_road {

// The monitor's pages: the view's children other than its header and footer strips.
inline std::vector<QWidget*> Pages(CWnd& monitorView) {
  std::vector<QWidget*> pages;
  for (QWidget* child : monitorView.GetWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->height() > 100) pages.push_back(child);
  }
  return pages;
}
// The tree of widgets the first page built (null while it has none).
inline QObject* PageTree(CWnd& monitorView) {
  const std::vector<QWidget*> pages = Pages(monitorView);
  if (pages.empty()) return nullptr;
  const QList<QWidget*> roots = pages.front()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  return roots.isEmpty() ? nullptr : roots.front();
}
// Whether page `page` (0 Overview, 1 Controller) is the one shown.
inline bool PageShown(CWnd& monitorView, std::size_t page) {
  const std::vector<QWidget*> pages = Pages(monitorView);
  return pages.size() == 2 && pages[page]->isVisible() && !pages[1 - page]->isVisible();
}
// The texts of the labels and fields a page shows.
inline std::vector<std::string> ShownTexts(CWnd& monitorView, std::size_t page) {
  std::vector<std::string> texts;
  const std::vector<QWidget*> pages = Pages(monitorView);
  if (pages.size() != 2) return texts;
  for (QLabel* label : pages[page]->findChildren<QLabel*>()) {
    if (label->isVisible() && !label->text().isEmpty()) texts.push_back(label->text().toStdString());
  }
  for (QLineEdit* edit : pages[page]->findChildren<QLineEdit*>()) {
    if (edit->isVisible() && !edit->text().isEmpty()) texts.push_back(edit->text().toStdString());
  }
  return texts;
}
// Whether a text of the page is the value, alone or followed by its unit.
inline bool ShowsValue(CWnd& monitorView, std::size_t page, const std::string& value) {
  for (const std::string& text : ShownTexts(monitorView, page)) {
    if (text.rfind(value, 0) == 0 && (text.size() == value.size() || text[value.size()] == ' ')) return true;
  }
  return false;
}

// Writes to `output` the simulation file the generator `generator` makes with the values table `values`
// over the shipped values; true when the generator ended well.
inline bool GenerateSimulationFile(const std::string& generator, const std::string& values, const std::string& output) {
  const pid_t child =
      korvel::testing::StartChild({"/usr/bin/env", "python3", generator, "--values", values, "--output", output});
  return child > 0 && korvel::testing::WaitChild(child) == 0;
}

}  // namespace korvel::testing::monitor_road
