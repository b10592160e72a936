#pragma once
// The typing rules of the number boxes: what the user may type into an edit box that stands for
// a number. Shared by the adjustment panels, the RAW options and the fine angle, which sit in
// folders that know nothing of each other.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// A decimal integer with an optional sign (surrounding blanks allowed), within int32; nothing
// otherwise ("abc", "", "1.5", "99999999999").
std::optional<int32_t> ParsePanelInteger(std::string_view text);
// The integer, or `fallback` when the text is not one.
int32_t PanelIntegerOr(std::string_view text, int32_t fallback);
// A decimal number with `separator` as decimal point; nothing otherwise.
std::optional<double> ParsePanelDecimal(std::string_view text, char separator);
// A number typed by the user: parsed with `decimalSeparator` (ParsePanelDecimal); when that
// fails, the first comma becomes a point (or, without a comma, the first point a comma) and it is
// parsed again with the separator that then appears. Nothing when neither parses. "2,5" and "2.5"
// both give 2.5.
std::optional<double> ParseLenientNumber(std::string_view text, char decimalSeparator);
// The pattern "0.#": one decimal at most, rounded half away from zero, no trailing ".0", no "-0"
// (2.5 -> "2.5", -3 -> "-3", 0.04 -> "0").
std::string FormatAngle(double degrees, char decimalSeparator);

}  // namespace vantrel
