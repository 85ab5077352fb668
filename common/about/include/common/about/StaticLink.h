#pragma once
// A static text control turned into a hyperlink: drawn underlined in the link colour, with the hand
// pointer over it; a click opens its target with the desktop (the control's own text when the target is
// empty), and the colour turns to the visited colour once an open succeeded. A failed open beeps.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/controls.h"

inline constexpr COLORREF kLinkColor = 0xFF0000;         // blue
inline constexpr COLORREF kVisitedLinkColor = 0x800080;  // purple

// Opens a document or an address with the desktop's handler, handed over as one argument and never
// through a shell; false for an empty text, a target that is neither an http, https or file address nor
// an absolute path, or when nothing could open it.
bool OpenWithShell(const std::u16string& target);
// Whether OpenWithShell would hand `target` on: an http, https or file address, or an absolute path.
bool IsShellOpenTarget(const std::u16string& target);

class CStaticLink : public CStatic {
 public:
  // A null target leaves the target empty. With `autoDelete` the object deletes itself once its window
  // is destroyed.
  explicit CStaticLink(LPCWSTR target = nullptr, bool autoDelete = false);
  ~CStaticLink() override;

  void SetTarget(const std::u16string& target) { m_Target = target; }
  const std::u16string& GetTarget() const { return m_Target; }
  COLORREF GetLinkColor() const { return m_Color; }
  // What a click does: opens the target (or the window text) and, when that worked, shows the visited
  // colour; beeps when it failed; nothing when both are empty.
  void OnClick();

  // The desktop call every link uses; tests replace it. Returns the one it replaces.
  using Opener = std::function<bool(const std::u16string&)>;
  static Opener SetOpener(Opener opener);

  void PreSubclassWindow() override;
  void PostNcDestroy() override;

 private:
  void ApplyLook();
  struct Filter;

  std::u16string m_Target;
  COLORREF m_Color = kLinkColor;
  bool m_AutoDelete = false;
  std::unique_ptr<Filter> m_Filter;
};
