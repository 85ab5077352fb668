#include "platform/ui/htmlview.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextBrowser>
#include <QUrl>

#include "platform/ui/app.h"
#include "platform/ui/shell.h"
#include "window_impl.h"

namespace korvel::ui {
namespace {

const UINT kDocumentComplete = RegisterWindowMessage(u"korvel.html.documentComplete");

QTextBrowser* Browser(const CWnd* w) { return w ? qobject_cast<QTextBrowser*>(w->GetWidget()) : nullptr; }

// The value of one attribute of a tag's attribute text (quoted or bare); empty when absent.
QString Attribute(const QString& attributes, const QString& name, qsizetype* start = nullptr,
                  qsizetype* length = nullptr) {
  static const QRegularExpression re(
      QStringLiteral("([A-Za-z_:][-A-Za-z0-9_:.]*)\\s*=\\s*(\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+))"));
  for (auto it = re.globalMatch(attributes); it.hasNext();) {
    QRegularExpressionMatch m = it.next();
    if (m.captured(1).compare(name, Qt::CaseInsensitive) != 0) continue;
    if (start) *start = m.capturedStart(0);
    if (length) *length = m.capturedLength(0);
    for (int g : {3, 4, 5})
      if (m.capturedStart(g) >= 0) return m.captured(g);
    return QString();
  }
  if (start) *start = -1;
  return QString();
}

}  // namespace

BOOL HtmlView::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  QWidget* pw = parent ? parent->GetWidget() : nullptr;
  if (!pw || m_hWnd) return FALSE;
  auto* b = new QTextBrowser(pw);
  b->setOpenLinks(false);
  b->setOpenExternalLinks(false);
  b->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  WindowRecord* r = RegisterWindow(b, WindowKind::Custom, static_cast<int>(id), style, 0, parent->m_hWnd);
  const HWND h = r->handle;
  QObject::connect(b, &QTextBrowser::anchorClicked, [h](const QUrl& url) {
    auto* view = dynamic_cast<HtmlView*>(CWnd::FromHandlePermanent(h));
    if (view && url.scheme() == QStringLiteral("korvel-link")) view->ActivateLink(url.path().toULongLong());
  });
  if (style & WS_VISIBLE) b->show();
  return Attach(h);
}

void HtmlView::Show(const std::u16string& html, const std::u16string& url) {
  QTextBrowser* b = Browser(this);
  if (!b) return;
  m_html = html;
  m_url = url;
  m_links.clear();
  // Every link is pointed at its entry in the link table, so an activation knows its element.
  static const QRegularExpression anchor(QStringLiteral("<a\\b([^>]*)>"), QRegularExpression::CaseInsensitiveOption);
  QString text = ToQ(html), marked;
  qsizetype last = 0;
  for (auto it = anchor.globalMatch(text); it.hasNext();) {
    QRegularExpressionMatch m = it.next();
    QString attributes = m.captured(1);
    qsizetype hrefStart = -1, hrefLength = 0;
    Link link{FromQ(Attribute(attributes, QStringLiteral("href"), &hrefStart, &hrefLength)),
              FromQ(Attribute(attributes, QStringLiteral("class"))),
              FromQ(Attribute(attributes, QStringLiteral("id")))};
    QString target = QStringLiteral("href=\"korvel-link:%1\"").arg(m_links.size());
    if (hrefStart >= 0)
      attributes.replace(hrefStart, hrefLength, target);
    else
      attributes += u' ' + target;
    marked += text.mid(last, m.capturedStart(0) - last) + QStringLiteral("<a") + attributes + u'>';
    last = m.capturedEnd(0);
    m_links.push_back(std::move(link));
  }
  marked += text.mid(last);
  if (!url.empty()) b->document()->setBaseUrl(QUrl::fromLocalFile(QFileInfo(ToQ(url)).absolutePath() + u'/'));
  b->setHtml(marked);
  m_completedUrl = url;
  PostMessage(kDocumentComplete);
}

BOOL HtmlView::Navigate(const std::u16string& url) {
  QString path = ToQ(url);
  if (path.startsWith(QStringLiteral("file:"))) path = QUrl(path).toLocalFile();
  QFileInfo info(path);
  if (info.isRelative() && !m_url.empty()) info = QFileInfo(QFileInfo(ToQ(m_url)).absoluteDir(), path);
  QFile f(info.absoluteFilePath());
  if (!f.open(QIODevice::ReadOnly)) return FALSE;
  Show(FromQ(QString::fromUtf8(f.readAll())), FromQ(info.absoluteFilePath()));
  return TRUE;
}

BOOL HtmlView::NavigateResource(const korvel::resources::ResId& name, HINSTANCE module) {
  const korvel::resources::FileResource* f = korvel::resources::FindFile(korvel::resources::kTypeHtml, name, module);
  if (!f) return FALSE;
  Show(FromQ(QString::fromUtf8(reinterpret_cast<const char*>(f->data.data()), static_cast<qsizetype>(f->data.size()))),
       {});
  return TRUE;
}

void HtmlView::SetHtml(const std::u16string& html, const std::u16string& baseUrl) { Show(html, baseUrl); }

BOOL HtmlView::SaveAs(const std::string& path) const {
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) return FALSE;
  QByteArray bytes = ToQ(m_html).toUtf8();
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return FALSE;
  }
  return file.commit() ? TRUE : FALSE;
}

BOOL HtmlView::Print() {
  QTextBrowser* b = Browser(this);
  if (!b) return FALSE;
  QPrinter printer;
  QPrintDialog dialog(&printer, b);
  if (dialog.exec() != QDialog::Accepted) return FALSE;
  b->document()->print(&printer);
  return TRUE;
}

BOOL HtmlView::PrintToPdf(const std::string& path) const {
  QTextBrowser* b = Browser(this);
  if (!b) return FALSE;
  // Printed to a temporary name first, so a failed print leaves no half file.
  QString target = QString::fromStdString(path), temp = target + QStringLiteral(".part");
  {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(temp);
    b->document()->print(&printer);
  }
  if (!QFileInfo::exists(temp)) return FALSE;
  QFile::remove(target);
  return QFile::rename(temp, target) ? TRUE : FALSE;
}

void HtmlView::ActivateLink(std::size_t index) {
  if (index >= m_links.size()) return;
  Link link = m_links[index];  // the handler may replace the document
  NMHTMLLINK nm{};
  nm.hdr.code = HTMLN_LINKACTIVATED;
  nm.href = link.href.c_str();
  nm.elementClass = link.elementClass.c_str();
  nm.elementId = link.elementId.c_str();
  const HWND self = m_hWnd;
  if (NotifyParent(Record(self), &nm.hdr) != 0 || !IsWindow(self) || link.href.empty() || link.href[0] == u'#') return;
  QUrl url(ToQ(link.href));
  if (url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https") ||
      url.scheme() == QStringLiteral("mailto")) {
    ShellOpen(link.href);
  } else {
    Navigate(link.href);
  }
}

BOOL HtmlView::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == kDocumentComplete) {
    NMHTMLDOCUMENT nm{};
    nm.hdr.code = HTMLN_DOCUMENTCOMPLETE;
    std::u16string url = m_completedUrl;
    nm.url = url.c_str();
    NotifyParent(Record(m_hWnd), &nm.hdr);
    *result = 0;
    return TRUE;
  }
  return CWnd::OnWndMsg(message, wParam, lParam, result);
}

int FindHtmlLink(const HtmlView& view, const std::u16string& elementId) {
  for (std::size_t i = 0; i < view.GetLinks().size(); ++i)
    if (view.GetLinks()[i].elementId == elementId) return static_cast<int>(i);
  return -1;
}

}  // namespace korvel::ui
