/*
 * Provides file dialogs, opening of URLs, the clipboard and drag and drop on top of Qt. A
 * clipboard format is a number registered under a name; ClipboardFormatMime turns it into a MIME
 * type, which the clipboard, drag and drop functions share, so both ends must use the same name.
 * CFileDialog packs its settings into a FileDialogRequest, RunFileDialog fills in the chosen paths
 * and the filter index, and the path getters read the result.
 */
#include "platform/ui/shell.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <map>
#include <mutex>

#include "platform/ui/app.h"
#include "window_impl.h"

namespace korvel::ui {
namespace {

NameRegistry& Formats() {
  static NameRegistry formats;
  return formats;
}

QString QtFilter(const FileFilter& f) {
  // Qt reads the patterns from the last parentheses; a description that shows them already keeps its text.
  QString description = ToQ(f.description).trimmed();
  // "Text (*.txt)" is cut to "Text" before the patterns are added, which gives "Text (*.txt)"
  // again and not the patterns twice.
  if (description.endsWith(u')') && description.contains(u'('))
    description = description.left(description.lastIndexOf(u'(')).trimmed();
  QStringList patterns;
  for (const auto& p : f.patterns) patterns << ToQ(p);
  return QStringLiteral("%1 (%2)").arg(description, patterns.join(u' '));
}

// Takes drops of one registered format.
class DropFilter : public QObject {
 public:
  DropFilter(QObject* parent, QString mime, DropHandler handler)
      : QObject(parent), mime_(std::move(mime)), handler_(std::move(handler)) {}
  // True ends the event here; false passes it on to the widget.
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        // Qt's drag enter and move events derive from QDropEvent, so this cast holds for both.
        auto* d = static_cast<QDropEvent*>(e);
        if (d->mimeData()->hasFormat(mime_)) {
          d->setDropAction(Qt::CopyAction);
          d->accept();
        } else {
          d->ignore();
        }
        return true;
      }
      case QEvent::Drop: {
        auto* d = static_cast<QDropEvent*>(e);
        if (!d->mimeData()->hasFormat(mime_)) return false;
        QByteArray bytes = d->mimeData()->data(mime_);
        QPoint p = d->position().toPoint();
        // The handler has the last word: when it returns false the drop is ignored, and the source
        // doesn't see a copy.
        bool taken = handler_(std::vector<BYTE>(bytes.begin(), bytes.end()), CPoint(p.x(), p.y()));
        if (taken) {
          d->setDropAction(Qt::CopyAction);
          d->accept();
        } else {
          d->ignore();
        }
        return true;
      }
      default: return false;
    }
  }

 private:
  QString mime_;
  DropHandler handler_;
};

}  // namespace

// Splits "description|patterns" pairs. "Text|*.txt; *.log|All|*.*||" gives Text with *.txt and
// *.log, then All with *.*. A description left without a partner is dropped.
std::vector<FileFilter> ParseFilterString(std::u16string_view filter) {
  std::vector<std::u16string> parts;
  std::u16string current;
  for (char16_t c : filter) {
    if (c == u'|') {
      parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  // Picks up the last part when the string doesn't end with a bar.
  if (!current.empty()) parts.push_back(current);
  std::vector<FileFilter> out;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty() && parts[i + 1].empty()) break;  // the closing "||"
    FileFilter f;
    f.description = parts[i];
    std::u16string p;
    // The added semicolon closes the last pattern, which would otherwise stay in p.
    for (char16_t c : parts[i + 1] + u";") {
      if (c == u';') {
        std::size_t b = p.find_first_not_of(u' '), e = p.find_last_not_of(u' ');
        if (b != std::u16string::npos) f.patterns.push_back(p.substr(b, e - b + 1));
        p.clear();
      } else {
        p += c;
      }
    }
    // A pair without patterns is left out, so filter indices count the kept pairs.
    if (!f.patterns.empty()) out.push_back(std::move(f));
  }
  return out;
}

FileDialogHook SetFileDialogHook(FileDialogHook hook) { return EnsureState().fileHook.Set(std::move(hook)); }

bool RunFileDialog(FileDialogRequest& request, CWnd* owner) {
  // A hook that is set replaces the Qt dialog completely. Success still needs at least one chosen
  // path, so callers may use chosen.front() after true.
  if (ProcessState& state = EnsureState(); state.fileHook)
    return state.fileHook.Get()(request) && !request.chosen.empty();
  InitApplication();
  QFileDialog dialog(owner ? owner->GetWidget() : nullptr, ToQ(request.title));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  if (request.folder) {
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
  } else if (request.open) {
    dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  } else {
    dialog.setFileMode(QFileDialog::AnyFile);
  }
  QStringList filters;
  for (const auto& f : request.filters) filters << QtFilter(f);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // An index out of range selects the first filter.
    dialog.selectNameFilter(filters.value(request.filterIndex, filters.front()));
  }
  if (!request.defaultExtension.empty()) dialog.setDefaultSuffix(ToQ(request.defaultExtension));
  if (!request.initialPath.empty()) {
    QFileInfo info(ToQ(request.initialPath));
    // An existing folder is opened; another path is taken as a file to preselect.
    if (info.isDir())
      dialog.setDirectory(info.absoluteFilePath());
    else
      dialog.selectFile(ToQ(request.initialPath));
  }
  if (dialog.exec() != QDialog::Accepted) return false;
  // indexOf gives -1 when the name isn't in the list, for instance when there are no filters; the
  // index then becomes 0.
  request.filterIndex = std::max<int>(0, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())));
  // Paths are appended, so the request should come in with chosen empty.
  for (const QString& f : dialog.selectedFiles()) request.chosen.push_back(FromQ(f));
  return !request.chosen.empty();
}

// An empty string means that the user cancelled.
std::u16string BrowseForFolder(CWnd* owner, const std::u16string& title, const std::u16string& initialFolder) {
  FileDialogRequest r;
  r.folder = true;
  r.title = title;
  r.initialPath = initialFolder;
  return RunFileDialog(r, owner) ? r.chosen.front() : std::u16string();
}

bool ShellOpen(const std::u16string& url) {
  QString s = ToQ(url);
  // Also takes input without a scheme: a bare host name becomes a web address, an absolute path a
  // file URL.
  QUrl u = QUrl::fromUserInput(s);
  return u.isValid() && QDesktopServices::openUrl(u);
}

// A format without a registered name gives an empty string, which the functions below take as a
// reason to refuse.
std::u16string ClipboardFormatMime(UINT format) {
  std::u16string name = Formats().NameOf(format);
  return name.empty() ? std::u16string() : u"application/x-korvel-" + name;
}

bool SetClipboardText(const std::u16string& text) {
  InitApplication();
  QApplication::clipboard()->setText(ToQ(text));
  return true;
}

std::u16string GetClipboardText() {
  InitApplication();
  return FromQ(QApplication::clipboard()->text());
}

bool SetClipboardBytes(UINT format, const std::vector<BYTE>& data) {
  std::u16string mime = ClipboardFormatMime(format);
  if (mime.empty()) return false;
  InitApplication();
  auto* m = new QMimeData;
  m->setData(ToQ(mime), QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())));
  // The clipboard takes ownership of m, so it isn't deleted here.
  QApplication::clipboard()->setMimeData(m);
  return true;
}

bool GetClipboardBytes(UINT format, std::vector<BYTE>& data) {
  std::u16string mime = ClipboardFormatMime(format);
  // Cleared before the checks, so that a failed call doesn't leave old bytes with the caller.
  data.clear();
  if (mime.empty()) return false;
  InitApplication();
  const QMimeData* m = QApplication::clipboard()->mimeData();
  if (!m || !m->hasFormat(ToQ(mime))) return false;
  QByteArray bytes = m->data(ToQ(mime));
  data.assign(bytes.begin(), bytes.end());
  return true;
}

// Runs the whole drag and returns when it is over: DROPEFFECT_COPY if a target took the data, else
// DROPEFFECT_NONE. Qt disposes of the drag object, which in turn owns m.
DWORD StartDrag(CWnd* source, UINT format, const std::vector<BYTE>& data) {
  std::u16string mime = ClipboardFormatMime(format);
  QWidget* w = source ? source->GetWidget() : nullptr;
  if (mime.empty() || !w) return DROPEFFECT_NONE;
  auto* drag = new QDrag(w);
  auto* m = new QMimeData;
  m->setData(ToQ(mime), QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())));
  drag->setMimeData(m);
  return drag->exec(Qt::CopyAction) == Qt::CopyAction ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

bool RegisterDropTarget(CWnd* target, UINT format, DropHandler handler) {
  std::u16string mime = ClipboardFormatMime(format);
  QWidget* w = target ? target->GetWidget() : nullptr;
  if (mime.empty() || !w || !handler) return false;
  w->setAcceptDrops(true);
  // The widget is the filter's parent, so the filter and its handler live as long as the widget
  // does.
  w->installEventFilter(new DropFilter(w, ToQ(mime), std::move(handler)));
  return true;
}

}  // namespace korvel::ui

// A null name registers nothing and gives 0.
UINT RegisterClipboardFormat(LPCWSTR name) { return name ? korvel::ui::Formats().Register(name) : 0; }

// ---------------------------------------------------------------------------------------------------------
// CFileDialog

CFileDialog::CFileDialog(BOOL openFileDialog, LPCWSTR defaultExt, LPCWSTR fileName, DWORD flags, LPCWSTR filter,
                         CWnd* parent)
    : m_open(openFileDialog),
      m_defaultExt(defaultExt ? defaultExt : u""),
      m_fileName(fileName ? fileName : u""),
      m_filter(filter ? filter : u""),
      m_parent(parent) {
  m_ofn.Flags = flags;
  // Counts from 1, so the first filter is preselected.
  m_ofn.nFilterIndex = 1;
}

INT_PTR CFileDialog::DoModal() {
  korvel::ui::FileDialogRequest r;
  r.open = m_open != FALSE;
  r.multiple = (m_ofn.Flags & OFN_ALLOWMULTISELECT) != 0;
  r.title = m_ofn.lpstrTitle;
  // The start folder and the file name are joined when both are given: "docs" and "a.txt" make
  // "docs/a.txt". With one of them empty, the other stands alone.
  r.initialPath = m_fileName.empty()
                      ? m_ofn.lpstrInitialDir
                      : (m_ofn.lpstrInitialDir.empty() ? m_fileName : m_ofn.lpstrInitialDir + u"/" + m_fileName);
  r.defaultExtension = m_defaultExt;
  r.filters = korvel::ui::ParseFilterString(m_filter);
  // The request counts filters from 0, m_ofn from 1: 3 goes in as 2 and comes back below as 3. A 0
  // is treated like the first filter.
  r.filterIndex = m_ofn.nFilterIndex > 0 ? static_cast<int>(m_ofn.nFilterIndex) - 1 : 0;
  // Done before the dialog runs, so after a cancel the getters return empty strings and not the
  // last choice.
  m_chosen.clear();
  if (!korvel::ui::RunFileDialog(r, m_parent)) return IDCANCEL;
  m_chosen = r.chosen;
  // A saved name typed without an extension gets the default one, as the system dialog does.
  if (!m_open && !m_defaultExt.empty()) {
    for (auto& path : m_chosen) {
      std::size_t slash = path.find_last_of(u"/\\");
      // Only the part after the last separator is searched for a dot, so one in a folder name
      // doesn't count. With "txt", "v1.2/report" becomes "v1.2/report.txt", and "report.old" stays
      // as it is.
      std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
      if (name.find(u'.') == std::u16string::npos) path += u"." + m_defaultExt;
    }
  }
  m_ofn.nFilterIndex = static_cast<DWORD>(r.filterIndex + 1);
  return IDOK;
}

// With several files chosen this is the first, and the getters below describe that one.
std::u16string CFileDialog::GetPathName() const { return m_chosen.empty() ? std::u16string() : m_chosen.front(); }

std::u16string CFileDialog::GetFileName() const {
  std::u16string p = GetPathName();
  std::size_t slash = p.find_last_of(u"/\\");
  return slash == std::u16string::npos ? p : p.substr(slash + 1);
}

// Takes what follows the last dot, without the dot: "a.tar.gz" gives "gz", and GetFileTitle gives
// "a.tar".
std::u16string CFileDialog::GetFileExt() const {
  std::u16string n = GetFileName();
  std::size_t dot = n.find_last_of(u'.');
  return dot == std::u16string::npos ? std::u16string() : n.substr(dot + 1);
}

std::u16string CFileDialog::GetFileTitle() const {
  std::u16string n = GetFileName();
  std::size_t dot = n.find_last_of(u'.');
  return dot == std::u16string::npos ? n : n.substr(0, dot);
}

// The folder comes without its closing separator; a path with no separator gives an empty string.
std::u16string CFileDialog::GetFolderPath() const {
  std::u16string p = GetPathName();
  std::size_t slash = p.find_last_of(u"/\\");
  return slash == std::u16string::npos ? std::u16string() : p.substr(0, slash);
}
