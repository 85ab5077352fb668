/*
 * Shows HTML in a QTextBrowser and reports link clicks and finished loads to the parent window.
 * Loading goes through Show, which keeps the original text in m_html, has MarkHtmlLinks replace
 * link targets by numbers, and gives the marked text to the browser. A click brings the number
 * back to ActivateLink, which looks up the real target in m_links and follows it only if the
 * parent does not take it over. Marked text and m_links must therefore come from the same pass.
 * Saving uses the original text, printing the browser's document.
 */
#include "platform/ui/htmlview.h"

#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTextBrowser>
#include <QUrl>
#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/ui/app.h"
#include "platform/ui/shell.h"
#include "window_impl.h"

namespace korvel::ui {
namespace {

// The number is assigned at run time, so OnWndMsg has to compare it with an if; it cannot be a
// case label.
const UINT kDocumentComplete = RegisterWindowMessage(u"korvel.html.documentComplete");

QTextBrowser* Browser(const CWnd* w) { return w ? qobject_cast<QTextBrowser*>(w->GetWidget()) : nullptr; }

// The browser of a view: pictures of data addresses come from the address itself, and nothing is fetched
// from another machine (the view shows local documents only).
class LocalBrowser : public QTextBrowser {
 public:
  using QTextBrowser::QTextBrowser;

  QVariant loadResource(int type, const QUrl& name) override {
    const QString scheme = name.scheme().toLower();
    if (scheme == QStringLiteral("data")) return DataOf(name);
    // An empty scheme is a relative name and passes on to the base class. An invalid QVariant
    // means there is no such resource.
    if (!scheme.isEmpty() && scheme != QStringLiteral("file") && scheme != QStringLiteral("qrc")) return {};
    return QTextBrowser::loadResource(type, name);
  }

 private:
  // "data:[<type>][;base64],<data>": the bytes, decoded from Base64 when marked so.
  static QVariant DataOf(const QUrl& url) {
    const QString text = url.toString(QUrl::FullyEncoded);
    const qsizetype comma = text.indexOf(u',');
    if (comma < 0) return {};
    // Skips the five characters of "data:". In "data:image/png;base64,QUJD" the comma is at 21,
    // the header is "image/png;base64" and the payload decodes to "ABC".
    const QString header = text.mid(5, comma - 5);
    const QByteArray payload = text.mid(comma + 1).toLatin1();
    if (header.endsWith(QStringLiteral(";base64"), Qt::CaseInsensitive)) return QByteArray::fromBase64(payload);
    return QByteArray::fromPercentEncoding(payload);
  }
};

// A band line with its codes replaced: [left, centre, right].
std::array<QString, 3> BandParts(const std::u16string& band, int page, int pages, const QDateTime& now) {
  // Each "&b" opens a new part. "Report&bPage &p of &P" on page 2 of 5 gives "Report" and "Page 2
  // of 5", placed left and right.
  std::vector<QString> parts(1);
  const QString text = ToQ(band);
  for (qsizetype i = 0; i < text.size(); ++i) {
    // An '&' at the very end has no code after it and is kept as text.
    if (text[i] != u'&' || i + 1 >= text.size()) {
      parts.back() += text[i];
      continue;
    }
    const QChar code = text[++i];
    if (code == u'd') {
      parts.back() += QLocale().toString(now.date(), QLocale::ShortFormat);
    } else if (code == u't') {
      parts.back() += QLocale().toString(now.time(), QLocale::ShortFormat);
    } else if (code == u'p') {
      parts.back() += QString::number(page);
    } else if (code == u'P') {
      parts.back() += QString::number(pages);
    } else if (code == u'b') {
      parts.emplace_back();
    } else {
      parts.back() += code;  // "&&" and unknown codes: the character itself
    }
  }
  std::array<QString, 3> placed;
  if (parts.size() == 1) {
    placed[0] = parts[0];
  } else if (parts.size() == 2) {
    placed[0] = parts[0];
    placed[2] = parts[1];
  } else {
    // Parts after the third are dropped.
    placed = {parts[0], parts[1], parts[2]};
  }
  return placed;
}

// Each part is aligned within the whole band, so the centre stays in the middle of the page
// whatever the lengths of the others.
void DrawBand(QPainter& painter, const QRectF& area, const std::array<QString, 3>& parts) {
  painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, parts[0]);
  painter.drawText(area, Qt::AlignHCenter | Qt::AlignVCenter, parts[1]);
  painter.drawText(area, Qt::AlignRight | Qt::AlignVCenter, parts[2]);
}

// Prints the document page by page with the bands above and below each page's body.
bool PrintWithBands(const QTextDocument& source, QPrinter& printer, const HtmlView::PageBands& bands) {
  // Works on a copy, since the new paint device and page size would otherwise change the layout of
  // the document on screen.
  std::unique_ptr<QTextDocument> document(source.clone());
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  // Makes the layout measure in the printer's resolution; it must match the device pixels used for
  // the page size below.
  document->documentLayout()->setPaintDevice(&printer);
  QFont font = painter.font();
  font.setPointSizeF(8);
  painter.setFont(font);
  const qreal band = QFontMetricsF(font, &printer).height() * 2;
  const QRectF page(QPointF(0, 0), printer.pageRect(QPrinter::DevicePixel).size());
  // A band is two text lines high and is taken off at both ends: a page of 1000 with bands of 40
  // leaves a body of 920.
  const QSizeF body(page.width(), page.height() - 2 * band);
  if (body.height() <= 0) return false;
  document->setPageSize(body);
  const int pages = document->pageCount();
  // Read once, so that all pages carry the same date and time.
  const QDateTime now = QDateTime::currentDateTime();
  for (int i = 0; i < pages; ++i) {
    // The first page is already open after begin, so a new one is asked for only between pages.
    if (i > 0 && !printer.newPage()) return false;
    DrawBand(painter, QRectF(0, 0, page.width(), band), BandParts(bands.header, i + 1, pages, now));
    painter.save();
    // The layout is one tall strip, with page i starting at i times the body height. With a body
    // of 920 and a band of 40, page index 2 moves by 40 - 1840 = -1800, which puts strip position
    // 1840 at 40, just below the header.
    painter.translate(0, band - i * body.height());
    const QRectF clip(0, i * body.height(), body.width(), body.height());
    painter.setClipRect(clip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    document->documentLayout()->draw(&painter, context);
    // Drops the shift and the clip, which would otherwise hide or misplace the footer.
    painter.restore();
    DrawBand(painter, QRectF(0, page.height() - band, page.width(), band), BandParts(bands.footer, i + 1, pages, now));
  }
  return painter.end();
}

// The characters of the tag grammar: ASCII only, as HTML names them.
bool IsAsciiWord(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}
bool IsNameStart(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u':'; }
bool IsNameChar(char16_t c) { return IsNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.'; }
bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

// One `name=value` pair of a tag's attribute text: the pair [start, end), its name ending at nameEnd and
// its value [valueStart, valueEnd) without quotes.
struct AttributeMatch {
  // [start, end) includes the quotes, so replacing it swaps the whole pair. For ` href="x"` the
  // fields are 1, 5, 7, 8 and 9; for a bare value valueEnd equals end.
  std::size_t start, nameEnd, valueStart, valueEnd, end;
};

// The pair that starts at `at`: a name, '=' with blanks around it, and a value in double or single quotes
// or bare (up to a blank, a quote or '>'). Without one, `next` is where the next pair may start: a pair
// cannot start inside a name that does not start one either, as its name would end where that one does.
std::optional<AttributeMatch> AttributeAt(std::u16string_view text, std::size_t at, std::size_t& next) {
  // Every failure leaves `next` beyond `at`, which keeps the loop in FindAttribute moving.
  next = at + 1;
  if (at >= text.size() || !IsNameStart(text[at])) return std::nullopt;
  std::size_t p = at + 1;
  while (p < text.size() && IsNameChar(text[p])) ++p;
  const std::size_t nameEnd = p;
  next = nameEnd;
  while (p < text.size() && IsSpace(text[p])) ++p;
  // A name without a value, such as "disabled", is no pair; the search goes on behind the name.
  if (p >= text.size() || text[p] != u'=') return std::nullopt;
  ++p;
  while (p < text.size() && IsSpace(text[p])) ++p;
  if (p >= text.size()) return std::nullopt;
  if (text[p] == u'"' || text[p] == u'\'') {
    // Only the same kind of quote closes the value, so an apostrophe may stand inside double
    // quotes.
    const std::size_t close = text.find(text[p], p + 1);
    if (close == std::u16string_view::npos) return std::nullopt;
    return AttributeMatch{at, nameEnd, p + 1, close, close + 1};
  }
  const std::size_t value = p;
  while (p < text.size() && !IsSpace(text[p]) && text[p] != u'"' && text[p] != u'\'' && text[p] != u'>') ++p;
  if (p == value) return std::nullopt;
  return AttributeMatch{at, nameEnd, value, p, p};
}

// The first attribute of that name (in any case) in a tag's attribute text; the pairs are read from the
// start, each search going on after the pair before it.
std::optional<AttributeMatch> FindAttribute(std::u16string_view text, std::u16string_view name) {
  for (std::size_t at = 0, next = 0; at < text.size();) {
    const std::optional<AttributeMatch> pair = AttributeAt(text, at, next);
    if (!pair) {
      at = next;
      continue;
    }
    if (EqualsIgnoringAsciiCase(text.substr(pair->start, pair->nameEnd - pair->start), name)) return pair;
    // Going on after the whole pair keeps text inside a value from matching: in `title="href=x"`
    // no href is found.
    at = pair->end;
  }
  return std::nullopt;
}

// A missing attribute and an empty value both give an empty string; callers that must tell them
// apart use FindAttribute.
std::u16string AttributeValue(std::u16string_view text, std::u16string_view name) {
  const std::optional<AttributeMatch> pair = FindAttribute(text, name);
  return pair ? std::u16string(text.substr(pair->valueStart, pair->valueEnd - pair->valueStart)) : std::u16string();
}

// The next anchor start tag from `from`: "<a" (in any case) not followed by a word character, up to the
// next '>'; [start, end) the tag, [attributes, end - 1) its attribute text.
struct AnchorMatch {
  std::size_t start, attributes, end;
};

std::optional<AnchorMatch> FindAnchor(std::u16string_view html, std::size_t from) {
  for (std::size_t at = html.find(u'<', from); at != std::u16string_view::npos; at = html.find(u'<', at + 1)) {
    if (at + 1 >= html.size() || (html[at + 1] != u'a' && html[at + 1] != u'A')) continue;
    // Rules out longer names such as "<abbr"; "</a" already failed above at the slash.
    if (at + 2 < html.size() && IsAsciiWord(html[at + 2])) continue;
    const std::size_t close = html.find(u'>', at + 2);
    if (close == std::u16string_view::npos) return std::nullopt;  // no tag can end after this
    return AnchorMatch{at, at + 2, close + 1};
  }
  return std::nullopt;
}

}  // namespace

BOOL HtmlView::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  QWidget* pw = parent ? parent->GetWidget() : nullptr;
  if (!pw || m_hWnd) return FALSE;
  auto* b = new LocalBrowser(pw);
  // The browser must not follow links itself, as their addresses are only markers; it just emits
  // anchorClicked.
  b->setOpenLinks(false);
  b->setOpenExternalLinks(false);
  b->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  WindowRecord* r = RegisterWindow(b, WindowKind::Custom, static_cast<int>(id), style, 0, parent->m_hWnd);
  const HWND h = r->handle;
  // Captures the handle and looks the view up at each click, so the connection holds no pointer to
  // an HtmlView that may be gone before its widget.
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
  const std::u16string marked = MarkHtmlLinks(html, m_links);
  // The closing slash marks the base as a folder. "a.png" then resolves to /docs/help/a.png, while
  // a base of /docs/help would give /docs/a.png.
  if (!url.empty()) b->document()->setBaseUrl(QUrl::fromLocalFile(QFileInfo(ToQ(url)).absolutePath() + u'/'));
  b->setHtml(ToQ(marked));
  m_completedUrl = url;
  // Posted rather than sent, so the parent hears of the load after the loading call has returned.
  PostMessage(kDocumentComplete);
}

BOOL HtmlView::Navigate(const std::u16string& url) {
  QString path = ToQ(url);
  if (path.startsWith(QStringLiteral("file:"))) path = QUrl(path).toLocalFile();
  QFileInfo info(path);
  // A relative path starts from the folder of the current document: with "/docs/a.html" shown,
  // "b.html" means "/docs/b.html". Without a document path it starts from the working directory.
  if (info.isRelative() && !m_url.empty()) info = QFileInfo(QFileInfo(ToQ(m_url)).absoluteDir(), path);
  QFile f(info.absoluteFilePath());
  // Opened before anything is replaced, so a failure leaves the current document in place.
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

// baseUrl is taken as the path of the document itself; Show uses its folder as the base.
void HtmlView::SetHtml(const std::u16string& html, const std::u16string& baseUrl) { Show(html, baseUrl); }

BOOL HtmlView::SaveAs(const std::string& path) const {
  // Writes m_html, so the file has the real links and not the markers. QSaveFile replaces the
  // target only on commit, and a failed write leaves an existing file as it was.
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
    // The inner scope destroys the printer before the file is checked and renamed, so the PDF is
    // finished and closed by then.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(temp);
    b->document()->print(&printer);
  }
  if (!QFileInfo::exists(temp)) return FALSE;
  // QFile::rename does not overwrite, so an existing target has to go first.
  QFile::remove(target);
  return QFile::rename(temp, target) ? TRUE : FALSE;
}

BOOL HtmlView::Print(const PageBands& bands) {
  QTextBrowser* b = Browser(this);
  if (!b) return FALSE;
  QPrinter printer;
  QPrintDialog dialog(&printer, b);
  if (dialog.exec() != QDialog::Accepted) return FALSE;
  return PrintWithBands(*b->document(), printer, bands) ? TRUE : FALSE;
}

BOOL HtmlView::PrintToPdf(const std::string& path, const PageBands& bands) const {
  QTextBrowser* b = Browser(this);
  if (!b) return FALSE;
  QString target = QString::fromStdString(path), temp = target + QStringLiteral(".part");
  bool printed = false;
  {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(temp);
    printed = PrintWithBands(*b->document(), printer, bands);
  }
  // Printing can fail after the file was begun, so the temporary file is removed here as well.
  if (!printed || !QFileInfo::exists(temp)) {
    QFile::remove(temp);
    return FALSE;
  }
  QFile::remove(target);
  return QFile::rename(temp, target) ? TRUE : FALSE;
}

void HtmlView::SetTextSelectable(bool selectable) {
  if (QTextBrowser* b = Browser(this)) {
    // Links stay usable by mouse and keyboard when text selection is off.
    b->setTextInteractionFlags(selectable ? Qt::TextBrowserInteraction
                                          : Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  }
}

void HtmlView::SetContextMenuAllowed(bool allowed) {
  if (QTextBrowser* b = Browser(this)) b->setContextMenuPolicy(allowed ? Qt::DefaultContextMenu : Qt::NoContextMenu);
}

void HtmlView::ActivateLink(std::size_t index) {
  if (index >= m_links.size()) return;
  Link link = m_links[index];  // the handler may replace the document
  NMHTMLLINK nm{};
  nm.hdr.code = HTMLN_LINKACTIVATED;
  nm.href = link.href.c_str();
  nm.elementClass = link.elementClass.c_str();
  nm.elementId = link.elementId.c_str();
  // Kept in a local because the parent's handler may destroy this view; no member is touched
  // afterwards until IsWindow has confirmed the window.
  const HWND self = m_hWnd;
  // Stops when the parent returned nonzero, the window is gone, or the link is empty or points
  // inside the page. IsWindow must come after NotifyParent, which the order of the || operands
  // ensures.
  if (NotifyParent(Record(self), &nm.hdr) != 0 || !IsWindow(self) || link.href.empty() || link.href[0] == u'#') return;
  QUrl url(ToQ(link.href));
  if (url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https") ||
      url.scheme() == QStringLiteral("mailto")) {
    ShellOpen(link.href);
  } else {
    // Other addresses are treated as local documents; if one cannot be opened, the view stays as
    // it is.
    Navigate(link.href);
  }
}

BOOL HtmlView::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == kDocumentComplete) {
    NMHTMLDOCUMENT nm{};
    nm.hdr.code = HTMLN_DOCUMENTCOMPLETE;
    // A copy keeps nm.url valid if the handler loads another document, which assigns
    // m_completedUrl anew.
    std::u16string url = m_completedUrl;
    nm.url = url.c_str();
    NotifyParent(Record(m_hWnd), &nm.hdr);
    *result = 0;
    return TRUE;
  }
  return CWnd::OnWndMsg(message, wParam, lParam, result);
}

// The number in a marker is the link's index in `links`. As the first link, `<a href="a.html">`
// becomes `<a href="korvel-link:0">`, and links[0].href is "a.html".
std::u16string MarkHtmlLinks(std::u16string_view html, std::vector<HtmlView::Link>& links) {
  links.clear();
  std::u16string marked;
  marked.reserve(html.size() + html.size() / 8);
  std::size_t last = 0;
  for (std::optional<AnchorMatch> tag = FindAnchor(html, 0); tag; tag = FindAnchor(html, tag->end)) {
    std::u16string attributes(html.substr(tag->attributes, tag->end - 1 - tag->attributes));
    // An anchor without href gets a marker too, which makes it clickable: the parent is notified
    // with an empty href and ActivateLink goes no further.
    const std::optional<AttributeMatch> href = FindAttribute(attributes, u"href");
    // Must be read before the replacement below, which changes the text that the offsets in href
    // refer to.
    HtmlView::Link link{
        href ? attributes.substr(href->valueStart, href->valueEnd - href->valueStart) : std::u16string(),
        AttributeValue(attributes, u"class"), AttributeValue(attributes, u"id")};
    // The size before push_back is the index this link is about to get.
    std::u16string target = u"href=\"korvel-link:";
    for (char c : std::to_string(links.size())) target += static_cast<char16_t>(c);
    target += u'"';
    if (href)
      attributes.replace(href->start, href->end - href->start, target);
    else
      attributes += u' ' + target;
    marked.append(html.substr(last, tag->start - last));
    marked += u"<a";
    marked += attributes;
    marked += u'>';
    last = tag->end;
    links.push_back(std::move(link));
  }
  // The text after the last anchor, or the whole input when there is none.
  marked.append(html.substr(last));
  return marked;
}

// The first match wins, and the result is an index ActivateLink accepts. An empty id finds the
// first link without one.
int FindHtmlLink(const HtmlView& view, const std::u16string& elementId) {
  for (std::size_t i = 0; i < view.GetLinks().size(); ++i)
    if (view.GetLinks()[i].elementId == elementId) return static_cast<int>(i);
  return -1;
}

}  // namespace korvel::ui
