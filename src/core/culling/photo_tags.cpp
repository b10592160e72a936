/*
 * Implements colour label names, xmp:Rating parsing, keyword normalisation, the tag filter and the
 * keeping in step of the flat and hierarchical keyword lists. Levels splits "A|B|C" into its
 * levels, and Add, Remove and Shown all use it, so the flat list holds each level of each
 * hierarchy added through Add and Shown hides those levels again.
 */
#include "core/culling/photo_tags.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "core/util/error.h"
#include "core/util/rounding.h"

namespace vantrel {
namespace {

struct LabelName {
  ColourLabel label;
  std::string_view name;
};
// None is not in the table, so ColourLabelName(None) returns "" and ColourLabelFromName never
// yields None.
constexpr std::array<LabelName, 5> kLabelNames{{{ColourLabel::Red, "Red"},
                                                {ColourLabel::Yellow, "Yellow"},
                                                {ColourLabel::Green, "Green"},
                                                {ColourLabel::Blue, "Blue"},
                                                {ColourLabel::Purple, "Purple"}}};

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // Only A to Z are folded; other bytes, including non-ASCII, must match exactly.
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

// Only spaces and tabs are trimmed; newlines stay.
std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The levels of a hierarchy "A|B|C" (a plain keyword is a hierarchy of one level).
std::vector<std::string_view> Levels(std::string_view path) {
  // "A|B|C" gives {"A","B","C"}, "A||B" gives an empty middle level, and "" gives one empty level;
  // the views point into `path`, which must outlive them.
  std::vector<std::string_view> levels;
  size_t start = 0;
  for (;;) {
    const size_t bar = path.find('|', start);
    levels.push_back(path.substr(start, bar == std::string_view::npos ? bar : bar - start));
    if (bar == std::string_view::npos) return levels;
    start = bar + 1;
  }
}

bool IsLevelOfAny(const std::vector<std::string>& paths, std::string_view level) {
  for (const std::string& p : paths)
    for (std::string_view l : Levels(p))
      if (l == level) return true;
  return false;
}

bool Contains(const std::vector<std::string>& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

void Erase(std::vector<std::string>& list, std::string_view item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// Well-formed UTF-8 without overlong forms, surrogates or code points above U+10FFFF.
bool IsUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    int extra;
    uint32_t cp;
    // Lead bytes C0, C1 and F5 to FF are rejected outright, which rules out two-byte overlong
    // forms and values above F4's range.
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3, cp = c & 0x07;
    } else {
      return false;
    }
    // Needs the lead byte plus `extra` continuation bytes left in the string.
    if (s.size() - i <= static_cast<size_t>(extra)) return false;
    for (int k = 1; k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((d & 0xC0) != 0x80) return false;
      cp = cp << 6 | (d & 0x3F);
    }
    // Examples: E0 80 80 decodes to 0 below 0x800 (overlong); ED A0 80 decodes to U+D800 (a
    // surrogate); both fail.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

}  // namespace

std::string_view ColourLabelName(ColourLabel label) {
  for (const LabelName& l : kLabelNames)
    if (l.label == label) return l.name;
  return {};
}

std::optional<ColourLabel> ColourLabelFromName(std::string_view name) {
  for (const LabelName& l : kLabelNames)
    if (EqualIgnoringAsciiCase(name, l.name)) return l.label;
  return std::nullopt;
}

ColourLabel ColourLabelOfXmpText(std::string_view text) {
  return ColourLabelFromName(TrimSpaces(text)).value_or(ColourLabel::None);
}

std::optional<int> RatingOfXmpText(std::string_view text) {
  text = TrimSpaces(text);
  // from_chars does not accept a leading '+', so it is dropped first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  // Fixed format, so "1e1" fails; trailing text ("3 stars") fails on `end`. Examples: " 3.6 " is
  // 3.6 and Round makes the star; "-0.5" is a rejection; "7" is 5.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value))
    return std::nullopt;
  if (value < 0) return kRatingRejected;
  if (value > kRatingHighest) return kRatingHighest;
  return Round(value);
}

std::vector<std::string> PhotoKeywords::Shown() const {
  // Example: hierarchical {"Places|Paris"} and flat {"Places","Paris","Sunset"} show as
  // {"Places|Paris","Sunset"}; duplicates are dropped.
  std::vector<std::string> shown;
  for (const std::string& path : hierarchical)
    if (!Contains(shown, path)) shown.push_back(path);
  for (const std::string& k : flat)
    if (!IsLevelOfAny(hierarchical, k) && !Contains(shown, k)) shown.push_back(k);
  return shown;
}

void PhotoKeywords::Add(const std::string& keyword) {
  // Adding "Places|Paris" stores the hierarchy and puts "Places" and "Paris" into the flat list,
  // each only if absent.
  if (!Contains(hierarchical, keyword)) hierarchical.push_back(keyword);
  for (std::string_view level : Levels(keyword))
    if (!Contains(flat, level)) flat.emplace_back(level);
}

void PhotoKeywords::Remove(const std::string& keyword) {
  // The hierarchy is erased first so its own levels no longer count: removing "Places|Paris" while
  // "Places|Rome" remains keeps "Places" and drops "Paris".
  Erase(hierarchical, keyword);
  for (std::string_view level : Levels(keyword))
    if (!IsLevelOfAny(hierarchical, level)) Erase(flat, level);
}

bool TagFilter::Passes(const PhotoTags& tags) const {
  // A rejected photo fails any minimum, even 0; with minimum 0 an unrated photo passes.
  if (minRating && (tags.rating == kRatingRejected || tags.rating < *minRating)) return false;
  return labels.empty() || std::find(labels.begin(), labels.end(), tags.label) != labels.end();
}

std::string NormaliseKeyword(std::string_view keyword) {
  const std::string quoted = "\"" + std::string(keyword) + "\"";
  // The checks run on the whole keyword before splitting; tab is below 0x20, so only spaces are
  // ever trimmed from a level.
  if (!IsUtf8(keyword)) throw Error("The keyword " + quoted + " is not UTF-8 text");
  for (const char c : keyword)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      throw Error("The keyword " + quoted + " holds a control character");
  std::string out;
  for (std::string_view level : Levels(keyword)) {
    level = TrimSpaces(level);
    // Example: " A | B " becomes "A|B"; "A||B" fails as an empty level, and "  " as an empty
    // keyword.
    if (level.empty())
      throw Error(keyword.find('|') == std::string_view::npos
                      ? "A keyword cannot be empty"
                      : "The keyword " + quoted + " has an empty level");
    if (!out.empty()) out += '|';
    out += level;
  }
  return out;
}

}  // namespace vantrel
