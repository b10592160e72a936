#pragma once
// Small rules of the main window that need no window: the zoom box.
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// Enter in the zoom box: the text without surrounding blanks; empty or exactly "%" gives nothing;
// one trailing "%" is removed; the rest must be a whole decimal integer (an optional sign, no
// blanks inside) of at least 1. "250%" -> 250; "250 %" -> nothing (the blank stays and does not
// parse); "0" -> nothing.
std::optional<int> ParseZoomBoxText(std::string_view text);
// What the zoom box shows for a zoom in percent: rounded (halves to even), then "%".
std::string FormatZoomBoxText(double zoomPercent);

}  // namespace vantrel
