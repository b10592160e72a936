#pragma once
// The program's logo and toolbar pictures, drawn in code so they scale cleanly and need no
// resource files.
#include <QCursor>
#include <QIcon>

namespace vantrel::app {

enum class ToolIcon {
  Previous, Next, Mark, MarkAll, Scroll, Zoom, TurnLeft, TurnRight, Crop,
  AutoEnhance1, AutoEnhance2, AutoEnhance3
};

QIcon ToolbarIcon(ToolIcon icon);
QIcon AppIcon();
// The zoom tool's cursor: a magnifier with a plus, its hot spot in the middle of the lens.
QCursor ZoomInCursor();
// The logo as a picture of `size` pixels (the installed icon is made from it).
QImage AppLogo(int size);

}  // namespace vantrel::app
