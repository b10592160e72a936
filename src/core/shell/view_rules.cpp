/*
 * Reads and writes the zoom box's percent text.
 */
#include "core/shell/view_rules.h"

#include "core/util/rounding.h"

namespace vantrel {

std::optional<int> ParseZoomBoxText(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (text.empty() || text == "%") return std::nullopt;
  if (text.back() == '%') text.remove_suffix(1);
  size_t i = 0;
  bool negative = false;
  // One leading sign at most: "+250%" gives 250, while "-5" parses and is then rejected as below
  // 1.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size()) return std::nullopt;
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
    // Checked after every digit, so the value never passes the int range and a long digit string
    // cannot overflow the long long.
    if (value > 2147483647LL) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < 1) return std::nullopt;
  return static_cast<int>(value);
}

std::string FormatZoomBoxText(double zoomPercent) {
  return std::to_string(Round64(zoomPercent)) + "%";
}

}  // namespace vantrel
