#pragma once
// The resizing rules of a resizable dialog: each control's rectangle at the template's size and how much of
// a change of the dialog's width and height (in per cent) its left, top, right and bottom edges follow.
#include <vector>

#include "platform/ui/wnd.h"

class CControlAnchors {
 public:
  // Takes the dialog's client size as the size the rectangles belong to; nothing moves before.
  void Start(CWnd& dialog);
  // The control's present rectangle with the share of the size change each edge follows; a missing control
  // is left out.
  void Add(CWnd& dialog, int id, int left, int top, int right, int bottom);
  // Moves every anchored control for the dialog's client size cx x cy.
  void Apply(CWnd& dialog, int cx, int cy) const;

 private:
  struct Anchored {
    int id;
    CRect start;
    int left, top, right, bottom;
  };
  std::vector<Anchored> m_Anchors;
  CSize m_StartSize;
  bool m_bStarted = false;
};
