#pragma once
// Picture statics: CZubExtPicture shows one bitmap (a resource, base64 text or a file) with one colour
// made transparent and a constant opacity, keeping the previous picture underneath until refreshed;
// CPictureEx shows a picture of any format the system reads and plays a GIF animation, timed on its own
// worker thread and painted by the window.
#include <QImage>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/resources/resources.h"
#include "platform/ui/controls.h"
#include "platform/ui/image.h"

class CZubExtPicture : public CStatic {
 public:
  CZubExtPicture() = default;

  void SetImage(WORD imageId, COLORREF replace, COLORREF replacement, BYTE replacementOpacity, BYTE imageOpacity);
  void SetImageText(const std::u16string& base64, COLORREF replace, COLORREF replacement, BYTE replacementOpacity,
                    BYTE imageOpacity);
  void SetImageFile(const std::u16string& path, COLORREF replace, COLORREF replacement, BYTE replacementOpacity,
                    BYTE imageOpacity);
  void SetImageId(WORD imageId);
  void Refresh();
  void ClearImage();

  WORD GetImageId() const { return m_wImageId; }
  const QImage& GetImage() const { return m_Image; }
  const QImage& GetPreviousImage() const { return m_PreviousImage; }
  // What the control shows now: the previous picture, then the current one, each with its opacity.
  QImage Compose() const;

 private:
  void Reload();
  void Redraw();

  QImage m_Image;
  QImage m_PreviousImage;
  WORD m_wImageId = 0;
  COLORREF m_crReplace = RGB(255, 255, 255);
  COLORREF m_crReplacement = 0;
  BYTE m_nReplacementOpacity = 0;
  BYTE m_nImageOpacity = 255;
  BYTE m_nPreviousOpacity = 255;
  std::u16string m_sImageText;
  std::u16string m_sImageFile;
};

// Decodes base64 text of a bitmap file; an empty image for text or data that cannot be decoded.
QImage DecodeBase64Bitmap(const std::u16string& text);

class CPictureEx : public CStatic {
 public:
  CPictureEx();
  ~CPictureEx() override;

  BOOL LoadFromResource(const korvel::resources::ResId& name, const korvel::resources::ResId& type);
  BOOL Load(const BYTE* data, std::size_t size);
  // Starts the animation (false) or shows the still picture (true); false with nothing loaded.
  BOOL Draw();
  bool IsAnimatedGif() const { return m_bIsGif && m_Frames.FrameCount() > 1; }
  bool IsPlaying() const { return m_Thread.joinable(); }
  void SetBkColor(COLORREF colour);
  void SetPaintRect(const RECT& rect) { m_PaintRect = rect; }
  void Stop();
  void Unload();

  // The frame shown now (-1 before the first) and how many frames were shown in all.
  int GetShownFrame() const { return m_nShownFrame; }
  int GetFramesShown() const { return m_nFramesShown; }
  CSize GetPictureSize() const { return m_PictureSize; }

  LRESULT OnFrame(WPARAM frame, LPARAM);
  void OnDestroy();

 private:
  void ShowFrame(int index);
  void Animate();

  korvel::ui::AnimatedImage m_Frames;
  bool m_bLoaded = false;
  bool m_bIsGif = false;
  CSize m_PictureSize;
  COLORREF m_crBackground = RGB(255, 255, 255);
  CRect m_PaintRect;
  HWND m_hTarget = nullptr;
  int m_nShownFrame = -1;
  int m_nFramesShown = 0;

  std::thread m_Thread;
  std::mutex m_StopLock;
  std::condition_variable m_StopSignal;
  bool m_bStop = false;

  DECLARE_MESSAGE_MAP()
};
