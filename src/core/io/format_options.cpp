/*
 * Converts image-parameter values to and from text, for the options that codecs declare on their
 * option pages and for the fields of TIOParams. A name is first looked up among the codecs'
 * dictionary options, which live in TIOParams::Dict with a declared kind and default, and
 * otherwise in the ioparams field table, where the field's encoding chooses the parser and
 * formatter. Choice options stand for several field assignments under one label key, so reading
 * one means finding the first choice whose assignments all hold. SetFormatParam only parses and
 * stores; the range checks of numeric options happen one level up, in SetFormatOptionValue and
 * ApplyFormatParamAssignment.
 */
#include "core/io/format_options.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/io/image_io.h"
#include "core/params/io_params_table.h"
#include "core/util/error.h"
#include "core/util/path.h"

namespace vantrel {
namespace {

using ioparams::FieldDesc;
using K = FormatOptionKind;

// ---- The options that live in the dictionary --------------------------------------------

// Declared on their formats' pages; the first page that names one gives its kind and default.
const FormatOption* FindDictOption(std::string_view name) {
  // Codecs are searched in registry order and the first match wins, so a later codec that declares
  // the same name is never consulted.
  for (const ImageCodec& codec : ImageCodecs())
    for (const FormatOption& o : codec.options)
      if (o.inDictionary && o.field == name) return &o;
  return nullptr;
}

// Linear search of the field table by exact, case-sensitive name.
const FieldDesc* FindField(std::string_view name) {
  for (const FieldDesc& d : ioparams::Fields())
    if (name == d.name) return &d;
  return nullptr;
}

// Fields whose value is a single thing that a line of text can say.
bool SettableEncoding(IOEnc enc) {
  switch (enc) {
    case IOEnc::Int32: case IOEnc::Bool8: case IOEnc::Enum8: case IOEnc::Double:
    case IOEnc::DateTime: case IOEnc::FrameDelay: case IOEnc::Colour: case IOEnc::Ansi:
    case IOEnc::Wide:
      return true;
    default:
      return false;
  }
}

// No escaping: a quote inside `s` is copied as it stands.
std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Every parse failure in SetFormatParam goes through here, giving messages like: Bad value "x" for
// Quality (a whole number).
[[noreturn]] void BadValue(std::string_view field, std::string_view value, std::string_view what) {
  throw Error("Bad value " + Quoted(value) + " for " + std::string(field) + " (" +
              std::string(what) + ")");
}

// from_chars rejects a leading '+', so it is stepped over here; a value that overflows long long,
// or any trailing character, gives nullopt.
std::optional<long long> ParseInteger(std::string_view text) {
  long long v = 0;
  const char* end = text.data() + text.size();
  if (text.empty()) return std::nullopt;
  const auto [ptr, ec] = std::from_chars(text.data() + (text[0] == '+' ? 1 : 0), end, v);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return v;
}

std::optional<double> ParseNumber(std::string_view text) {
  // The 64-character cap keeps the copy small; strtod needs a NUL-terminated string, hence the
  // std::string copy.
  if (text.empty() || text.size() > 64) return std::nullopt;
  const std::string s(text);
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  // errno catches out-of-range results (ERANGE) and isfinite catches infinities, so "1e999" is
  // refused.
  if (end != s.c_str() + s.size() || errno != 0 || !std::isfinite(v)) return std::nullopt;
  // strtod reads "0x10" and "inf"; the form here is plain decimal.
  if (s.find_first_not_of("+-0123456789.eE") != std::string::npos) return std::nullopt;
  return v;
}

std::optional<bool> ParseBool(std::string_view text) {
  // Case-insensitive: "Yes", "ON" and "TRUE" are all accepted.
  const std::string t = AsciiLower(text);
  if (t == "true" || t == "1" || t == "yes" || t == "on") return true;
  if (t == "false" || t == "0" || t == "no" || t == "off") return false;
  return std::nullopt;
}

std::optional<TRGB> ParseColour(std::string_view text) {
  // Only the form "#RRGGBB" is accepted, with exactly six hex digits after the '#'.
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  unsigned v = 0;
  const auto [ptr, ec] = std::from_chars(text.data() + 1, text.data() + 7, v, 16);
  if (ec != std::errc() || ptr != text.data() + 7) return std::nullopt;
  // The six digits are parsed as one number, then split: "#102030" gives v = 0x102030, so TRGB's
  // first member gets 0x30, the second 0x20 and the third 0x10.
  return TRGB{static_cast<uint8_t>(v & 255), static_cast<uint8_t>((v >> 8) & 255),
              static_cast<uint8_t>(v >> 16)};
}

std::string ColourText(TRGB c) {
  // Seven characters plus the terminating NUL; the digits are written in upper case.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c.r, c.g, c.b);
  return buf;
}

std::string NumberText(double v) { return ShortestDouble(v); }

int DictInt(const TIOParams& params, const FormatOption& o) {
  // A boolean default counts as 1 only when it is exactly "true"; any other default goes through
  // atoi, so a non-numeric default reads as 0.
  const int fallback = o.kind == K::Boolean ? (o.defaultValue == "true" ? 1 : 0) : std::atoi(o.defaultValue.c_str());
  const DictValue* v = params.Dict.Find(o.field);
  if (!v) return fallback;
  // A stored double is rounded to the nearest integer (2.5 gives 3); a stored value of any other
  // kind falls back to the declared default.
  switch (v->kind) {
    case DictValue::Kind::Int:
      return v->intValue;
    case DictValue::Kind::Bool:
      return v->boolValue ? 1 : 0;
    case DictValue::Kind::Double:
      return static_cast<int>(std::lround(v->doubleValue));
    default: return fallback;
  }
}

}  // namespace

namespace format_option {

FormatOption Int(const char* field, const char* label, double lo, double hi) {
  return {field, label, K::Integer, lo, hi, {}, {}};
}
FormatOption Num(const char* field, const char* label, double lo, double hi) {
  return {field, label, K::Number, lo, hi, {}, {}};
}
FormatOption Bool(const char* field, const char* label) { return {field, label, K::Boolean, 0, 0, {}, {}}; }
FormatOption Colour(const char* field, const char* label) { return {field, label, K::Colour, 0, 0, {}, {}}; }
FormatOption Text(const char* field, const char* label) { return {field, label, K::Text, 0, 0, {}, {}}; }
// Each entry becomes one choice that sets this same field to the entry's value, with the caption
// used as the label key.
FormatOption Enum(const char* field, const char* label,
                  std::vector<std::pair<const char*, const char*>> entries) {
  FormatOption o{field, label, K::Choice, 0, 0, {}, {}};
  for (const auto& [caption, value] : entries) o.choices.push_back({caption, {{field, value}}});
  return o;
}
FormatOption Choice(const char* name, const char* label, std::vector<FormatOptionChoice> choices) {
  return {name, label, K::Choice, 0, 0, std::move(choices), {}};
}
// For example Depth(caption, 8, 3) sets BitsPerSample to "8" and SamplesPerPixel to "3"; the
// choice matches later only when GetFormatParam returns exactly those texts.
FormatOptionChoice Depth(const char* caption, int bits, int samples) {
  return {caption, {{"BitsPerSample", std::to_string(bits)}, {"SamplesPerPixel", std::to_string(samples)}}};
}
FormatOption DictionaryInt(const char* name, const char* label, int lo, int hi, int def) {
  FormatOption o{name, label, K::Integer, static_cast<double>(lo), static_cast<double>(hi), {}, std::to_string(def)};
  o.inDictionary = true;
  return o;
}
FormatOption DictionaryBool(const char* name, const char* label, bool def) {
  // The default is spelled "true" or "false", which is the form DictInt compares against.
  FormatOption o{name, label, K::Boolean, 0, 1, {}, def ? "true" : "false"};
  o.inDictionary = true;
  return o;
}

}  // namespace format_option

std::span<const FormatOptionsPage> FormatOptionsPages() {
  // Built once, on the first call; the pointers returned by FormatOptionsPageFor and
  // FindFormatOption point into this static vector and stay valid afterwards.
  static const std::vector<FormatOptionsPage> kPages = [] {
    // Export formats come first in their own order, and every other codec follows in registry
    // order, each listed only once.
    std::vector<const ImageCodec*> order = ExportFormats();
    for (const ImageCodec& codec : ImageCodecs())
      if (std::find(order.begin(), order.end(), &codec) == order.end()) order.push_back(&codec);
    const TIOParams defaults;
    std::vector<FormatOptionsPage> pages;
    for (const ImageCodec* codec : order) {
      if (codec->options.empty()) continue;
      FormatOptionsPage page{codec->optionsTitle ? codec->optionsTitle : codec->name, {}, codec->fileType,
                             codec->options};
      // Only the extensions that can be written are listed, so a lookup by an extension that is
      // read but not written finds no page.
      for (const std::string& e : codec->extensions)
        if (IsWritableExtension(e)) page.extensions.push_back(e);
      // What the page shows for a fresh set: the set's own defaults, the dictionary's declared.
      for (FormatOption& o : page.options)
        if (!o.inDictionary) o.defaultValue = GetFormatOptionValue(defaults, o);
      pages.push_back(std::move(page));
    }
    return pages;
  }();
  return kPages;
}

const FormatOptionsPage* FormatOptionsPageFor(std::string_view extensionOrPath) {
  std::string ext = AsciiLower(extensionOrPath);
  // "photo.JPG" becomes ".jpg" and "jpg" becomes ".jpg", so both a path and a bare extension are
  // accepted.
  if (const size_t dot = ext.rfind('.'); dot != std::string::npos) ext = ext.substr(dot);
  else ext = "." + ext;
  for (const auto& page : FormatOptionsPages())
    if (std::find(page.extensions.begin(), page.extensions.end(), ext) != page.extensions.end())
      return &page;
  return nullptr;
}

const FormatOption* FindFormatOption(const FormatOptionsPage& page, std::string_view field) {
  for (const auto& o : page.options) {
    if (o.field == field) return &o;
    // A field set by one of an option's choices also finds that option, so "BitsPerSample" finds
    // the option built with Depth.
    for (const auto& c : o.choices)
      for (const auto& [name, value] : c.sets)
        if (name == field) return &o;
  }
  return nullptr;
}

bool IsFormatParamField(std::string_view field) {
  if (FindDictOption(field)) return true;
  const FieldDesc* d = FindField(field);
  return d && SettableEncoding(d->enc);
}

std::string GetFormatParam(const TIOParams& params, std::string_view field) {
  // Dictionary values are returned unclamped here; DictionaryOptionInt is the reader that clamps.
  if (const FormatOption* o = FindDictOption(field)) {
    const int v = DictInt(params, *o);
    return o->kind == K::Boolean ? (v ? "true" : "false") : std::to_string(v);
  }
  const FieldDesc* d = FindField(field);
  if (!d || !SettableEncoding(d->enc))
    throw Error("Unknown parameter field " + Quoted(field));
  switch (d->enc) {
    case IOEnc::Int32: return std::to_string(d->Of<int32_t>(params));
    case IOEnc::Bool8: return d->Of<bool>(params) ? "true" : "false";
    // Enums are returned by name, which is the form choice assignments must use in order to match.
    case IOEnc::Enum8: return ioparams::EnumName(*d, d->EnumOf(params));
    case IOEnc::Double: case IOEnc::DateTime: case IOEnc::FrameDelay:
      return NumberText(d->Of<double>(params));
    case IOEnc::Colour: return ColourText(d->Of<TRGB>(params));
    default: return d->Of<std::string>(params);
  }
}

void SetFormatParam(TIOParams& params, std::string_view field, std::string_view value) {
  if (const FormatOption* o = FindDictOption(field)) {
    if (o->kind == K::Boolean) {
      const auto b = ParseBool(value);
      if (!b) BadValue(field, value, "true or false");
      params.Dict.Insert(o->field, DictValue::Bool(*b));
    } else {
      const auto v = ParseInteger(value);
      // Stored as is, with no check against the option's minimum or maximum.
      if (!v || *v < INT32_MIN || *v > INT32_MAX) BadValue(field, value, "a whole number");
      params.Dict.Insert(o->field, DictValue::Int(static_cast<int32_t>(*v)));
    }
    return;
  }
  const FieldDesc* d = FindField(field);
  if (!d) throw Error("Unknown parameter field " + Quoted(field));
  if (!SettableEncoding(d->enc))
    throw Error("The parameter field " + std::string(field) + " cannot be set from text");
  switch (d->enc) {
    case IOEnc::Int32: {
      const auto v = ParseInteger(value);
      if (!v || *v < INT32_MIN || *v > INT32_MAX) BadValue(field, value, "a whole number");
      const auto i = static_cast<int32_t>(*v);
      // Linked fields move together with their partners.
      if (field == "ImageIndex") params.SetImageIndex(i);
      else if (field == "ImageCount") params.SetImageCount(i);
      else if (field == "DpiX") params.SetDpiX(i);
      else if (field == "DpiY") params.SetDpiY(i);
      else if (field == "TIFF_Orientation") params.SetTIFF_Orientation(i);
      else if (field == "TIFF_ImageIndex" || field == "GIF_ImageIndex" || field == "ICO_ImageIndex" ||
               field == "CUR_ImageIndex") params.SetImageIndex(i);
      else d->Of<int32_t>(params) = i;
      return;
    }
    case IOEnc::Bool8: {
      const auto b = ParseBool(value);
      if (!b) BadValue(field, value, "true or false");
      d->Of<bool>(params) = *b;
      return;
    }
    case IOEnc::Enum8: {
      // Names are compared exactly, before any attempt to read a number, so a name made of digits
      // takes priority over an index.
      for (size_t i = 0; i < d->enumNames.size(); ++i)
        if (value == d->enumNames[i]) {
          d->SetEnum(params, static_cast<uint8_t>(i));
          return;
        }
      const auto v = ParseInteger(value);
      // An index is accepted too: with names {a, b, c}, "1" selects b and "3" is refused.
      if (v && *v >= 0 && static_cast<size_t>(*v) < d->enumNames.size()) {
        d->SetEnum(params, static_cast<uint8_t>(*v));
        return;
      }
      std::string names;
      for (const char* n : d->enumNames) names += (names.empty() ? "" : ", ") + std::string(n);
      // BadValue never returns, so this case cannot run into the next one.
      BadValue(field, value, "one of " + names);
    }
    case IOEnc::Double: case IOEnc::DateTime: case IOEnc::FrameDelay: {
      const auto v = ParseNumber(value);
      if (!v) BadValue(field, value, "a number");
      d->Of<double>(params) = *v;
      return;
    }
    case IOEnc::Colour: {
      const auto c = ParseColour(value);
      if (!c) BadValue(field, value, "a colour #RRGGBB");
      d->Of<TRGB>(params) = *c;
      return;
    }
    default:
      // Text fields take the value exactly as given, including an empty string.
      d->Of<std::string>(params) = std::string(value);
      return;
  }
}

std::string GetFormatOptionValue(const TIOParams& params, const FormatOption& option) {
  if (option.kind != K::Choice) return GetFormatParam(params, option.field);
  for (const auto& c : option.choices) {
    // A choice with no assignments always matches, because all_of on an empty range is true; the
    // comparison is of text, not of values.
    const bool holds = std::all_of(c.sets.begin(), c.sets.end(), [&](const auto& s) {
      return GetFormatParam(params, s.first) == s.second;
    });
    if (holds) return c.labelKey;
  }
  // No choice matches the current state of the set.
  return {};
}

namespace {

void CheckRange(const FormatOption& option, std::string_view field, double v, std::string_view value) {
  // Both limits are included in the allowed range.
  if (v < option.minimum || v > option.maximum)
    throw Error(std::string(field) + " must be between " + NumberText(option.minimum) + " and " +
                NumberText(option.maximum) + " (not " + std::string(value) + ")");
}

}  // namespace

void SetFormatOptionValue(TIOParams& params, const FormatOption& option, std::string_view value) {
  if (option.kind == K::Choice) {
    for (const auto& c : option.choices)
      if (c.labelKey == value) {
        // All assignments are made on a copy, so when one of them throws, `params` is left exactly
        // as it was.
        TIOParams copy = params;
        for (const auto& [field, v] : c.sets) SetFormatParam(copy, field, v);
        params = std::move(copy);
        return;
      }
    std::string names;
    for (const auto& c : option.choices) names += (names.empty() ? "" : ", ") + c.labelKey;
    throw Error("Bad value " + Quoted(value) + " for " + option.field + " (one of " + names + ")");
  }
  if (option.kind == K::Integer || option.kind == K::Number) {
    const auto v = ParseNumber(value);
    // A value that does not parse as a number skips this check and is refused by SetFormatParam
    // instead.
    if (v) CheckRange(option, option.field, *v, value);
  }
  SetFormatParam(params, option.field, value);
}

void ApplyFormatParamAssignment(TIOParams& params, std::string_view assignment,
                                const FormatOptionsPage* page) {
  // The split is at the first '=', so the value may itself contain '='; an empty value is still
  // passed on to SetFormatParam.
  const size_t eq = assignment.find('=');
  if (eq == std::string_view::npos || eq == 0)
    throw Error("Bad parameter assignment " + Quoted(assignment) + " (FIELD=VALUE)");
  const std::string_view field = assignment.substr(0, eq);
  const std::string_view value = assignment.substr(eq + 1);
  // The range of the output format's page, or without one of the first page that edits it.
  const std::span<const FormatOptionsPage> pages =
      page ? std::span<const FormatOptionsPage>(page, 1) : FormatOptionsPages();
  for (const FormatOptionsPage& p : pages) {
    const FormatOption* o = FindFormatOption(p, field);
    // Only an option that names the field itself supplies the range, not a choice that merely sets
    // it; the first page with such an option decides.
    if (o && o->field == field && (o->kind == K::Integer || o->kind == K::Number)) {
      const auto v = ParseNumber(value);
      if (v) CheckRange(*o, field, *v, value);
      break;
    }
  }
  SetFormatParam(params, field, value);
}

int DictionaryOptionInt(const TIOParams& params, std::string_view name) {
  const FormatOption* o = FindDictOption(name);
  if (!o) throw Error("Unknown parameter field " + Quoted(name));
  const int v = DictInt(params, *o);
  if (o->kind != K::Integer) return v;
  // Only integer options are clamped: with range 0..100, a stored 150 reads as 100.
  return std::clamp(v, static_cast<int>(o->minimum), static_cast<int>(o->maximum));
}

void SetOutputQuality(TIOParams& params, std::string_view extension, int quality) {
  if (quality < 1 || quality > 100)
    throw Error("The quality must be between 1 and 100 (not " + std::to_string(quality) + ")");
  const ImageCodec* codec = CodecForExtension(extension);
  if (!codec || !codec->qualityField || !IsWritableExtension(extension))
    throw Error("The format " + Quoted(extension) + " has no quality setting");
  const std::string_view field = codec->qualityField;
  if (const FormatOption* o = FindDictOption(field)) {
    // Integer division: a quality of 75 with a divisor of 10 stores 7, without any check against
    // the option's declared range.
    params.Dict.Insert(o->field, DictValue::Int(quality / codec->qualityDivisor));
    return;
  }
  const FieldDesc* d = FindField(field);
  // An Int32 field accepts the quality only when the divisor is 1; a Double field stores the
  // fraction, so 75 with a divisor of 100 becomes 0.75.
  if (d && d->enc == IOEnc::Int32 && codec->qualityDivisor == 1) d->Of<int32_t>(params) = quality;
  else if (d && d->enc == IOEnc::Double) d->Of<double>(params) = quality / static_cast<double>(codec->qualityDivisor);
  else throw Error("The quality of " + Quoted(extension) + " maps onto " + Quoted(field) + ", which takes no number");
}

}  // namespace vantrel
