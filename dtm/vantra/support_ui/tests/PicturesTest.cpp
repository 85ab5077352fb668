// Picture statics: transparent colour, the previous picture underneath, base64 text, still and animated
// pictures, and data that cannot be decoded.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <vector>

#include "dtm/vantra/support_ui/Pictures.h"
#include "platform/uitest/harness.h"
#include "support_ui_test_ids.h"
#include "testing/support/TempFolder.h"

namespace {

// A GIF of `frames` (colour indices 0 black, 1 red, 2 green, 3 blue), each shown `delayCs` hundredths.
std::vector<BYTE> Gif(int width, int height, const std::vector<std::vector<BYTE>>& frames, int delayCs) {
  std::vector<BYTE> out = {'G', 'I', 'F', '8', '9', 'a'};
  // GIF stores its 16-bit numbers low byte first.
  auto word = [&out](int v) {
    out.push_back(static_cast<BYTE>(v & 0xFF));
    out.push_back(static_cast<BYTE>(v >> 8));
  };
  word(width);
  word(height);
  out.insert(out.end(), {0x81, 0, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
  // Only files with several frames get the loop block. A single frame stays a still picture, and
  // an animation starts over after its last frame, which the playback test relies on.
  if (frames.size() > 1) {
    const char* app = "NETSCAPE2.0";
    out.insert(out.end(), {0x21, 0xFF, 0x0B});
    // The name's 11 characters must match the length byte 0x0B written just before.
    out.insert(out.end(), app, app + 11);
    out.insert(out.end(), {0x03, 0x01, 0x00, 0x00, 0x00});
  }
  for (const auto& pixels : frames) {
    out.insert(out.end(), {0x21, 0xF9, 0x04, 0x04});
    word(delayCs);
    out.insert(out.end(), {0x00, 0x00, 0x2C, 0, 0, 0, 0});
    word(width);
    word(height);
    out.insert(out.end(), {0x00, 0x02});
    // Three-bit codes, a clear code before every pixel, so that the code table never grows.
    std::vector<BYTE> bits;
    unsigned acc = 0;
    int count = 0;
    auto code = [&](unsigned c) {
      // Codes fill each byte from its lowest bit. Codes 4, 1, 4 give 4 + 8 + 256 = 268 in nine
      // bits: 0x0C is written and one bit with value 1 stays for the next byte.
      acc |= c << count;
      count += 3;
      while (count >= 8) {
        bits.push_back(static_cast<BYTE>(acc & 0xFF));
        acc >>= 8;
        count -= 8;
      }
    };
    // Each frame must have width * height pixels with values 0 to 3, because 4 and 5 are the clear
    // and end codes.
    for (BYTE p : pixels) {
      code(4);
      code(p);
    }
    code(5);
    // Writes the bits that do not fill a byte. A 2 x 2 frame has 9 codes or 27 bits: three full
    // bytes and a fourth with the last three bits.
    if (count > 0) bits.push_back(static_cast<BYTE>(acc & 0xFF));
    // The length in front of each block is a single byte, so longer data is split into blocks of
    // at most 255.
    for (std::size_t i = 0; i < bits.size(); i += 255) {
      const std::size_t n = std::min<std::size_t>(255, bits.size() - i);
      out.push_back(static_cast<BYTE>(n));
      out.insert(out.end(), bits.begin() + static_cast<std::ptrdiff_t>(i),
                 bits.begin() + static_cast<std::ptrdiff_t>(i + n));
    }
    // A block of length zero ends the frame's data.
    out.push_back(0);
  }
  out.push_back(0x3B);
  return out;
}

std::vector<BYTE> Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return std::vector<BYTE>(bytes.begin(), bytes.end());
}

// A dialog-less parent for the statics.
struct Host {
  // Each test declares its host before the picture, so the picture is destroyed while its parent
  // still exists.
  CWnd window;
  Host() {
    window.Create(nullptr, u"Pictures", WS_OVERLAPPED | WS_CAPTION, CRect(0, 0, 200, 120), nullptr, 0);
    window.ShowWindow(SW_SHOW);
  }
};

TEST(ZubExtPicture, WhiteBecomesTransparentAndTheOldPictureStaysUnderneathUntilRefresh) {
  Host host;
  CZubExtPicture picture;
  picture.Create(u"", WS_CHILD | WS_VISIBLE | SS_BITMAP, CRect(0, 0, 40, 40), &host.window, 10);
  picture.SetImage(IDB_RED_PICTURE, RGB(255, 255, 255), RGB(0, 0, 0), 0, 255);
  ASSERT_EQ(picture.GetImage().size(), QSize(4, 4));
  // White is the transparent colour passed above, so this pixel loses its alpha while the red one
  // stays opaque.
  EXPECT_EQ(qAlpha(picture.GetImage().pixel(3, 3)), 0);
  EXPECT_EQ(picture.GetImage().pixel(0, 0), qRgba(255, 0, 0, 255));

  picture.SetImageId(IDB_RED_PICTURE);  // unchanged: no reload, nothing kept underneath
  EXPECT_TRUE(picture.GetPreviousImage().isNull());

  picture.SetImageId(IDB_BLUE_PICTURE);
  // Compose lays the current picture over the one before it, so pixels that are transparent in the
  // new picture let the old one through.
  QImage shown = picture.Compose();
  EXPECT_EQ(shown.pixel(0, 0), qRgba(255, 0, 0, 255));  // blue's transparent corner shows the red one
  EXPECT_EQ(shown.pixel(2, 2), qRgba(0, 0, 255, 255));
  // Drops the picture underneath: the same corner that showed red is now transparent.
  picture.Refresh();
  EXPECT_EQ(qAlpha(picture.Compose().pixel(0, 0)), 0);

  picture.ClearImage();
  EXPECT_TRUE(picture.Compose().isNull());
  EXPECT_EQ(picture.GetImageId(), 0);
}

TEST(ZubExtPicture, Base64TextLoadsABitmapAndHostileTextLeavesItEmpty) {
  QImage green(3, 2, QImage::Format_RGB32);
  green.fill(QColor(0, 255, 0));
  const std::vector<BYTE> bmp = Encoded(green, "BMP");
  const QByteArray base64 =
      QByteArray(reinterpret_cast<const char*>(bmp.data()), static_cast<int>(bmp.size())).toBase64();
  // Base64 text is plain ASCII, so the conversion to UTF-16 keeps every character.
  const std::u16string text = QString::fromLatin1(base64).toStdU16String();
  // The rows fail at different stages: cut off after 40 characters, which decode to just 30 bytes,
  // not base64 at all, a bare signature, and characters outside ASCII.
  struct Case {
    std::u16string text;
    bool loads;
  } cases[] = {{text, true},
               {text.substr(0, 40), false},  // the header without its pixels
               {u"!!!!****", false},
               {u"Qk0=", false},  // "BM" alone
               {u"\u00e4\u00f6\u00fc", false}};
  for (const Case& c : cases) {
    Host host;
    CZubExtPicture picture;
    picture.Create(u"", WS_CHILD | WS_VISIBLE | SS_BITMAP, CRect(0, 0, 40, 40), &host.window, 10);
    picture.SetImageText(c.text, RGB(255, 255, 255), 0, 0, 255);
    EXPECT_EQ(!picture.GetImage().isNull(), c.loads);
    if (c.loads) {
      // Green is not the transparent colour, so it must arrive with full alpha.
      EXPECT_EQ(picture.GetImage().pixel(1, 1), qRgba(0, 255, 0, 255));
    }
  }
}

TEST(ZubExtPicture, AFileLoadsWithTheSameColourRulesAndAResourceIdKeepsPriority) {
  korvel::testing::TempFolder folder;
  QImage image(2, 2, QImage::Format_RGB32);
  image.fill(QColor(255, 255, 255));
  // One blue pixel on white lets the test check both outcomes of the colour rule in a single file:
  // white turns transparent and blue stays.
  image.setPixel(1, 1, qRgb(0, 0, 255));
  const std::string path = folder.Path() + "/sketch.png";
  ASSERT_TRUE(image.save(QString::fromStdString(path)));
  Host host;
  CZubExtPicture picture;
  picture.Create(u"", WS_CHILD | WS_VISIBLE | SS_BITMAP, CRect(0, 0, 40, 40), &host.window, 10);
  picture.SetImageFile(std::u16string(path.begin(), path.end()), RGB(255, 255, 255), RGB(0, 0, 0), 0, 255);
  ASSERT_EQ(picture.GetImage().size(), QSize(2, 2));
  EXPECT_EQ(qAlpha(picture.GetImage().pixel(0, 0)), 0);
  EXPECT_EQ(picture.GetImage().pixel(1, 1), qRgba(0, 0, 255, 255));
  picture.SetImage(IDB_RED_PICTURE, RGB(255, 255, 255), 0, 0, 255);
  // The file is set after the resource, so the order of the calls does not decide which is shown.
  // The size of 4 x 4 tells the resource from the earlier 2 x 2 file.
  picture.SetImageFile(u"/nonexistent/picture.png", RGB(255, 255, 255), 0, 0, 255);
  EXPECT_EQ(picture.GetImage().size(), QSize(4, 4));  // the resource is still shown
}

TEST(PictureEx, StillPicturesShowAtTheirNaturalSizeWithoutAThread) {
  QImage still(7, 5, QImage::Format_RGB32);
  still.fill(QColor(10, 20, 30));
  struct Case {
    std::vector<BYTE> data;
    int width, height;
  } cases[] = {
      {Gif(2, 3, {{1, 1, 1, 1, 1, 1}}, 0), 2, 3}, {Encoded(still, "BMP"), 7, 5}, {Encoded(still, "PNG"), 7, 5}};
  for (const Case& c : cases) {
    Host host;
    CPictureEx picture;
    picture.Create(u"", WS_CHILD | WS_VISIBLE | SS_BITMAP, CRect(5, 5, 100, 100), &host.window, 11);
    ASSERT_TRUE(picture.Load(c.data.data(), c.data.size()));
    EXPECT_FALSE(picture.IsAnimatedGif());
    // TRUE means the picture was shown at once and is complete; an animation returns FALSE here
    // and keeps playing.
    EXPECT_TRUE(picture.Draw());
    EXPECT_FALSE(picture.IsPlaying());
    EXPECT_EQ(picture.GetFramesShown(), 1);
    CRect rect;
    picture.GetClientRect(&rect);
    // The control is created 95 x 95 and takes the picture's size, for example 7 x 5.
    EXPECT_EQ(rect.Width(), c.width);
    EXPECT_EQ(rect.Height(), c.height);
  }
}

TEST(PictureEx, AnAnimationRunsUntilStopAndNoFrameFollowsIt) {
  Host host;
  CPictureEx picture;
  picture.Create(u"", WS_CHILD | WS_VISIBLE | SS_BITMAP, CRect(5, 5, 100, 100), &host.window, 11);
  // The delay is in hundredths of a second, so each of the three frames stands for 20 ms.
  const std::vector<BYTE> gif = Gif(2, 2, {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}}, 2);
  ASSERT_TRUE(picture.Load(gif.data(), gif.size()));
  EXPECT_TRUE(picture.IsAnimatedGif());
  EXPECT_FALSE(picture.Draw());
  EXPECT_TRUE(picture.IsPlaying());
  // The file has three frames, so a count of four is reached only after the animation has started
  // over.
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return picture.GetFramesShown() >= 4; }));
  picture.Stop();
  EXPECT_FALSE(picture.IsPlaying());
  // The count is taken after Stop, so it is final unless a late frame still gets through.
  const int shown = picture.GetFramesShown();
  // The condition is never true, so the wait runs to its limit and gives such a frame the time to
  // arrive.
  korvel::uitest::WaitFor([] { return false; }, 60);  // frames already posted are not shown
  EXPECT_EQ(picture.GetFramesShown(), shown);
}

TEST(PictureEx, DataThatCannotBeDecodedLeavesAnEmptyPicture) {
  std::vector<BYTE> truncated = Gif(2, 2, {{1, 1, 1, 1}, {2, 2, 2, 2}}, 2);
  // Twenty bytes end inside the colour table, which runs from byte 13 to byte 24, so no frame is
  // left to decode.
  truncated.resize(20);
  // A GIF that claims 65535 x 65535 pixels for a frame of four.
  std::vector<BYTE> huge = Gif(2, 2, {{1, 1, 1, 1}}, 0);
  // Width and height follow the six signature bytes as two words, so bytes 6 to 9 set to 0xFF make
  // both 65535.
  huge[6] = huge[7] = huge[8] = huge[9] = 0xFF;
  const std::vector<BYTE> cases[] = {
      {'G', 'I', 'F', '8', '9', 'a'}, truncated, huge, {'B', 'M', 0xFF, 0xFF, 0xFF, 0x7F, 0, 0}, {0x00, 0x01, 0x02}};
  for (const auto& data : cases) {
    Host host;
    CPictureEx picture;
    picture.Create(u"", WS_CHILD | WS_VISIBLE | SS_BITMAP, CRect(5, 5, 100, 100), &host.window, 11);
    EXPECT_FALSE(picture.Load(data.data(), data.size()));
    // A failed Load leaves nothing to show: Draw returns FALSE as it does for an animation, and
    // only IsPlaying tells the two apart.
    EXPECT_FALSE(picture.Draw());
    EXPECT_FALSE(picture.IsPlaying());
  }
  // This picture never gets a window, so loading an absent resource has to fail cleanly without
  // one.
  CPictureEx missing;
  EXPECT_FALSE(missing.LoadFromResource(korvel::resources::ResId(9999), korvel::resources::ResId(u"GIF")));
}

}  // namespace
