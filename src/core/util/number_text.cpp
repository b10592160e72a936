/*
 * Reads numbers typed into panel fields and formats angles for them. Surrounding spaces and tabs
 * and a leading plus are accepted. The decimal separator is given by the caller, and
 * ParseLenientNumber retries with the other separator when the first reading fails.
 */
#include "core/util/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace vantrel {
namespace {

std::string_view Trim(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  return t;
}

}  // namespace

std::optional<int32_t> ParsePanelInteger(std::string_view text) {
  text = Trim(text);
  // from_chars takes a minus sign but not a plus, so the plus is dropped here.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number: "12px" is refused, and so is a value outside int32, which
  // from_chars reports as out of range.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int32_t PanelIntegerOr(std::string_view text, int32_t fallback) {
  return ParsePanelInteger(text).value_or(fallback);
}

std::optional<double> ParsePanelDecimal(std::string_view text, char separator) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  std::string s(text);
  if (separator != '.') {
    if (s.find('.') != std::string::npos) return std::nullopt;  // not this locale's form
    // With ',' as the separator, "1,5" becomes "1.5"; "1,2,3" becomes "1.2.3", which stops at the
    // second point and is refused.
    for (char& c : s)
      if (c == separator) c = '.';
  }
  if (s.front() == '+') s.erase(0, 1);
  double value = 0;
  const auto [end, ec] =
      std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<double> ParseLenientNumber(std::string_view text, char sep) {
  // With ',' as the separator, "2.5" is refused first, then becomes "2,5" and reads as 2.5. With
  // '.', "2,5" becomes "2.5".
  if (auto v = ParsePanelDecimal(text, sep)) return v;
  std::string t(text);
  const size_t comma = t.find(',');
  if (comma != std::string::npos) {
    t[comma] = '.';
    return ParsePanelDecimal(t, '.');
  }
  const size_t point = t.find('.');
  if (point == std::string::npos) return std::nullopt;
  t[point] = ',';
  return ParsePanelDecimal(t, ',');
}

std::string FormatAngle(double degrees, char sep) {
  // "0.#": one decimal at most, rounded half away from zero as the pattern formatter does;
  // no trailing ".0", no "-0".
  const long tenths = std::lround(degrees * 10.0);
  if (tenths == 0) return "0";
  const long whole = std::labs(tenths) / 10, frac = std::labs(tenths) % 10;
  std::string out = tenths < 0 ? "-" : "";
  out += std::to_string(whole);
  if (frac) {
    out += sep;
    out += static_cast<char>('0' + frac);
  }
  return out;
}

}  // namespace vantrel
