// Painting a kit control tree on a device context with GDI (colours, borders, text) and GDI+
// (PNG pictures from the skin folder), and measuring text in the manager's fonts.
#pragma once

#include "ui_manager.h"
#include "ui_win32.h"

namespace ui {

// An option without pictures of its own is drawn with a mark left of its text: a box (a check
// option) or a circle (an option of a group), ticked or filled when the option is chosen, in the
// colour of its text. Offsets from the option's left edge; the mark is centred vertically.
constexpr int kOptionMarkLeft = 2;
constexpr int kOptionMarkSize = 13;
constexpr int kOptionTextLeft = 20;

// Starts GDI+ once per process; the pictures need it.
void StartPictures();

// Paints root and its visible children within clip on dc (window coordinates).
void PaintTree(HDC dc, CPaintManagerUI *manager, CControlUI *root, const RECT &clip);

// The deepest visible, mouse-enabled control under pt whose parents all contain pt.
CControlUI *ControlAt(CControlUI *root, KPoint pt);

// Text measure for a manager: the system's metrics of its fonts.
class CGdiTextMeasure : public ITextMeasure {
 public:
  KSize Measure(const CDuiString &text, const TFontInfo &font, unsigned style) override;
};

// A font of the kit's table as a GDI font; the caller deletes it.
HFONT CreateKitFont(const TFontInfo &font);

}  // namespace ui
