/*
 * Shows pictures on label windows, with Qt doing the decoding and drawing. CZubExtPicture loads
 * one bitmap from a resource, a Base64 text or a file, swaps one colour and blends it over the
 * previous picture. CPictureEx shows a still picture or plays an animation: Load decodes it, Draw
 * shows it or starts a worker thread, and the worker posts frame messages which the window thread
 * draws. The worker reads the frames without copying them, so it has to be stopped before they are
 * replaced or the window goes away.
 */
#include "dtm/vantra/support_ui/Pictures.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dtm/vantra/support/Base64.h"
#include "platform/resources/resources.h"
#include "platform/system/clock.h"

namespace {

// The frame message of the animation worker.
constexpr UINT WM_PICTURE_FRAME = WM_APP + 0x123;

QImage LoadBitmapBytes(const BYTE* data, std::size_t size) {
  QImage image;
  if (!data || size == 0) return image;
  image.loadFromData(data, static_cast<int>(size), "BMP");
  return image;
}

// Every frame is decoded up front: a picture whose frames would take more than this many pixels in all
// (a hostile file claims huge sizes or thousands of frames) is refused before decoding.
constexpr qint64 kMaxPixels = qint64{1} << 26;

bool FitsInMemory(const BYTE* data, std::size_t size) {
  // The array only refers to the caller's bytes, which must therefore outlive the reader.
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize dimensions = reader.size();
  if (!dimensions.isValid()) return true;  // the decoder decides
  // A reader that cannot tell the number of frames may report 0, which would make the product 0
  // and let any size pass; it counts as at least one.
  const qint64 frames = std::max(1, reader.imageCount());
  // Computed in 64 bits, as 50000 x 50000 already overflows an int. The limit is 67,108,864
  // pixels: one frame of 8192 x 8192 just fits, and of 1000 x 1000 frames 67 fit but 68 do not.
  return qint64{dimensions.width()} * dimensions.height() * frames <= kMaxPixels;
}

void ShowOnLabel(CWnd* wnd, const QImage& image) {
  // A window whose widget is no label is left alone; a null image empties the label.
  auto* label = qobject_cast<QLabel*>(wnd->GetWidget());
  if (!label) return;
  if (image.isNull())
    label->setPixmap(QPixmap());
  else
    label->setPixmap(QPixmap::fromImage(image));
}

}  // namespace

QImage DecodeBase64Bitmap(const std::u16string& text) {
  if (text.empty()) return {};
  std::string narrow;
  narrow.reserve(text.size());
  // A character outside ASCII becomes '?', which is not in the Base64 alphabet, instead of being
  // cut down to a byte that might look valid.
  for (char16_t c : text) narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  // Base64 turns four characters into at most three bytes, so this is ample: 8 characters give up
  // to 6 bytes and the buffer has 16.
  std::vector<std::uint8_t> bytes(text.size() * 2);
  const int length = Base64Decode(narrow.c_str(), bytes.data(), static_cast<unsigned>(bytes.size()));
  if (length <= 0) return {};
  return LoadBitmapBytes(bytes.data(), static_cast<std::size_t>(length));
}

// ---------------------------------------------------------------------------------------------------------
// CZubExtPicture

void CZubExtPicture::SetImage(WORD imageId, COLORREF replace, COLORREF replacement, BYTE replacementOpacity,
                              BYTE imageOpacity) {
  // Text and path stay set, but Reload looks at them only when the id is 0.
  m_wImageId = imageId;
  m_crReplace = replace;
  m_crReplacement = replacement;
  m_nReplacementOpacity = replacementOpacity;
  m_nImageOpacity = imageOpacity;
  Reload();
}

void CZubExtPicture::SetImageText(const std::u16string& base64, COLORREF replace, COLORREF replacement,
                                  BYTE replacementOpacity, BYTE imageOpacity) {
  // The resource id is not reset, so the text is shown only while the id is 0.
  m_sImageText = base64;
  m_crReplace = replace;
  m_crReplacement = replacement;
  m_nReplacementOpacity = replacementOpacity;
  m_nImageOpacity = imageOpacity;
  Reload();
}

void CZubExtPicture::SetImageFile(const std::u16string& path, COLORREF replace, COLORREF replacement,
                                  BYTE replacementOpacity, BYTE imageOpacity) {
  // Like the text: the resource id keeps priority while it is set.
  m_sImageFile = path;
  // Reload tries the text before the file, so a text left in place would hide the new file.
  m_sImageText.clear();
  m_crReplace = replace;
  m_crReplacement = replacement;
  m_nReplacementOpacity = replacementOpacity;
  m_nImageOpacity = imageOpacity;
  Reload();
}

void CZubExtPicture::SetImageId(WORD imageId) {
  // The same id again does not reload. A new one becomes the only source, and 0 leaves the control
  // without any.
  if (imageId == m_wImageId) return;
  m_wImageId = imageId;
  m_sImageText.clear();
  m_sImageFile.clear();
  Reload();
}

void CZubExtPicture::Refresh() {
  // Takes the previous picture out of the blend, so only the current one is drawn.
  m_nPreviousOpacity = 0;
  Redraw();
}

void CZubExtPicture::ClearImage() {
  const BYTE opacity = m_nImageOpacity;
  m_nImageOpacity = 0;
  Redraw();
  // The opacity was 0 only for the redraw above; it is restored so that the next picture set by id
  // alone is visible.
  m_nImageOpacity = opacity;
  m_Image = QImage();
  m_PreviousImage = QImage();
  m_wImageId = 0;
  Redraw();
}

void CZubExtPicture::Reload() {
  // The outgoing picture is kept for Compose, even if the new one then fails to load.
  m_PreviousImage = m_Image;
  m_Image = QImage();
  if (m_wImageId != 0) {
    using korvel::resources::ResId;
    // A nonzero id settles the source: if the resource is not found, neither text nor file is
    // tried.
    if (const auto* file = korvel::resources::FindFile(ResId(korvel::resources::kTypeBitmap), ResId(m_wImageId)))
      m_Image = LoadBitmapBytes(file->data.data(), file->data.size());
  } else if (!m_sImageText.empty()) {
    m_Image = DecodeBase64Bitmap(m_sImageText);
  } else if (!m_sImageFile.empty()) {
    QFile file(QString::fromStdU16String(m_sImageFile));
    if (file.open(QIODevice::ReadOnly)) {
      const QByteArray bytes = file.readAll();
      m_Image.loadFromData(bytes);
    }
  }
  if (!m_Image.isNull()) {
    // The loop below treats each pixel as one 32-bit QRgb, which holds only in this format.
    m_Image = m_Image.convertToFormat(QImage::Format_ARGB32);
    // COLORREF keeps red in the lowest byte and QRgb keeps blue there, so the channels are moved
    // one by one: 0x000000FF, pure red, becomes 0xFFFF0000.
    const QRgb from = qRgb(GetRValue(m_crReplace), GetGValue(m_crReplace), GetBValue(m_crReplace));
    const QRgb to = qRgba(GetRValue(m_crReplacement), GetGValue(m_crReplacement), GetBValue(m_crReplacement),
                          m_nReplacementOpacity);
    for (int y = 0; y < m_Image.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(m_Image.scanLine(y));
      // Alpha is left out of the comparison, so a pixel matches by colour alone. A replacement
      // opacity of 0 makes the matching pixels transparent.
      for (int x = 0; x < m_Image.width(); ++x)
        if ((line[x] & 0x00FFFFFF) == (from & 0x00FFFFFF)) line[x] = to;
    }
  }
  Redraw();
}

QImage CZubExtPicture::Compose() const {
  // The canvas covers both pictures, each drawn from the top left corner: 16 x 16 and 24 x 10 give
  // 24 x 16.
  const int width = std::max(m_Image.width(), m_PreviousImage.width());
  const int height = std::max(m_Image.height(), m_PreviousImage.height());
  if (width == 0 || height == 0) return {};
  QImage canvas(width, height, QImage::Format_ARGB32);
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  // The previous picture is drawn first and so lies beneath the current one.
  if (!m_PreviousImage.isNull() && m_nPreviousOpacity) {
    painter.setOpacity(m_nPreviousOpacity / 255.0);
    painter.drawImage(0, 0, m_PreviousImage);
  }
  if (!m_Image.isNull() && m_nImageOpacity) {
    painter.setOpacity(m_nImageOpacity / 255.0);
    painter.drawImage(0, 0, m_Image);
  }
  return canvas;
}

void CZubExtPicture::Redraw() {
  if (!m_hWnd) return;
  ShowOnLabel(this, (m_wImageId != 0 || !m_sImageText.empty() || !m_sImageFile.empty()) ? Compose() : QImage());
  if (CWnd* parent = GetParent()) parent->UpdateWindow();
}

// ---------------------------------------------------------------------------------------------------------
// CPictureEx

BEGIN_MESSAGE_MAP(CPictureEx, CStatic)
ON_MESSAGE(WM_PICTURE_FRAME, &CPictureEx::OnFrame)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CPictureEx::CPictureEx() = default;

// Destroying a std::thread that is still joinable ends the program, so the worker is joined first.
CPictureEx::~CPictureEx() { Stop(); }

BOOL CPictureEx::LoadFromResource(const korvel::resources::ResId& name, const korvel::resources::ResId& type) {
  const auto* file = korvel::resources::FindFile(type, name);
  if (!file || file->data.empty()) return FALSE;
  // The resource's bytes are copied, so that the picture never depends on the module staying loaded.
  const std::vector<BYTE> copy = file->data;
  return Load(copy.data(), copy.size());
}

BOOL CPictureEx::Load(const BYTE* data, std::size_t size) {
  // The old picture goes before the new data is checked, so a failed load leaves the control
  // empty.
  Unload();
  if (!data || size == 0) return FALSE;
  m_bIsGif = size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
  if (!FitsInMemory(data, size) || !m_Frames.LoadFromData(data, size)) {
    m_bIsGif = false;
    return FALSE;
  }
  m_bLoaded = true;
  m_PictureSize = CSize(m_Frames.Frame(0).width(), m_Frames.Frame(0).height());
  if (m_hWnd) {
    CRect rect;
    GetWindowRect(&rect);
    // GetWindowRect gives screen coordinates, but a child is placed in its parent's client
    // coordinates; without the conversion, resizing to the picture would also move the control.
    if (CWnd* parent = GetParent()) parent->ScreenToClient(&rect);
    SetWindowPos(nullptr, rect.left, rect.top, m_PictureSize.cx, m_PictureSize.cy, 0);
  }
  return TRUE;
}

// Returns TRUE only for a still picture; an animation gives FALSE whether or not the worker was
// started by this call.
BOOL CPictureEx::Draw() {
  if (!m_bLoaded) return FALSE;
  if (!IsAnimatedGif()) {
    ShowFrame(0);
    return TRUE;
  }
  // A joinable thread means the animation already has its worker; a second one is not started.
  if (m_Thread.joinable()) return FALSE;
  {
    std::lock_guard<std::mutex> lock(m_StopLock);
    m_bStop = false;
  }
  // Set before the thread starts, so the worker posts to a fixed handle and does not read m_hWnd.
  m_hTarget = m_hWnd;
  m_Thread = std::thread([this] { Animate(); });
  return FALSE;
}

void CPictureEx::Animate() {
  // The worker only times the frames: the window shows each one when its message arrives.
  const int count = m_Frames.FrameCount();
  // The lock is held except during the wait, so Stop can set the flag only while the worker is
  // waiting and its signal cannot fall between test and wait.
  std::unique_lock<std::mutex> lock(m_StopLock);
  for (int frame = 0; !m_bStop; frame = (frame + 1) % count) {
    ::PostMessage(m_hTarget, WM_PICTURE_FRAME, static_cast<WPARAM>(frame), 0);
    // Browsers treat delays under 20 ms as 100 ms; so does this.
    int delay = m_Frames.Delay(frame);
    if (delay < 20) delay = 100;
    korvel::system::Clock::Real().WaitFor(lock, m_StopSignal, static_cast<DWORD>(delay), [this] { return m_bStop; });
  }
}

void CPictureEx::Stop() {
  if (!m_Thread.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(m_StopLock);
    m_bStop = true;
  }
  m_StopSignal.notify_all();
  // The worker waits only on the signal, so it ends at once; the wait is bounded all the same.
  m_Thread.join();
}

void CPictureEx::Unload() {
  // The worker must have ended before m_Frames is replaced, as it reads the frames without a lock.
  Stop();
  m_Frames = korvel::ui::AnimatedImage();
  m_bLoaded = false;
  m_bIsGif = false;
  m_PictureSize = CSize();
  m_nShownFrame = -1;
  if (m_hWnd) ShowOnLabel(this, QImage());
}

void CPictureEx::SetBkColor(COLORREF colour) {
  if (!m_bLoaded) return;
  m_crBackground = colour;
  // Only a frame already on display is redrawn; before the first Draw the colour is just kept.
  if (m_nShownFrame >= 0) ShowFrame(m_nShownFrame);
}

LRESULT CPictureEx::OnFrame(WPARAM frame, LPARAM) {
  const int index = static_cast<int>(frame);
  // A frame message may still be in the queue after Stop or after another picture was loaded, so
  // the state and the index are checked again on arrival.
  if (m_bLoaded && index < m_Frames.FrameCount() && IsPlaying()) ShowFrame(index);
  return 0;
}

void CPictureEx::OnDestroy() {
  // Stopped while the window still exists, so that no more frames are posted to a destroyed one.
  Stop();
  CStatic::OnDestroy();
}

void CPictureEx::ShowFrame(int index) {
  QImage canvas(m_PictureSize.cx, m_PictureSize.cy, QImage::Format_ARGB32);
  // The background shows wherever the frame is transparent.
  canvas.fill(QColor(GetRValue(m_crBackground), GetGValue(m_crBackground), GetBValue(m_crBackground)));
  QPainter painter(&canvas);
  painter.drawImage(0, 0, m_Frames.Frame(index));
  // Painting must be finished before the canvas is turned into a pixmap below.
  painter.end();
  m_nShownFrame = index;
  ++m_nFramesShown;
  if (m_hWnd) ShowOnLabel(this, canvas);
}
