#include "core/io/format_options.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/params/io_params_table.h"
#include "core/util/error.h"
#include "core/util/path.h"

namespace vantrel {
namespace {

using ioparams::FieldDesc;
using K = FormatOptionKind;

// ---- The options that live in the dictionary --------------------------------------------

struct DictOption {
  const char* name;
  K kind;
  int defaultValue;  // integers and booleans (0/1)
};
constexpr DictOption kDictOptions[] = {
    {"WEBP_Quality", K::Integer, 80},
    {"WEBP_Lossless", K::Boolean, 0},
    {"AVIF_Quality", K::Integer, 60},
};

const DictOption* FindDictOption(std::string_view name) {
  for (const auto& o : kDictOptions)
    if (name == o.name) return &o;
  return nullptr;
}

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

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

[[noreturn]] void BadValue(std::string_view field, std::string_view value, std::string_view what) {
  throw Error("Bad value " + Quoted(value) + " for " + std::string(field) + " (" +
              std::string(what) + ")");
}

std::optional<long long> ParseInteger(std::string_view text) {
  long long v = 0;
  const char* end = text.data() + text.size();
  if (text.empty()) return std::nullopt;
  const auto [ptr, ec] = std::from_chars(text.data() + (text[0] == '+' ? 1 : 0), end, v);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return v;
}

std::optional<double> ParseNumber(std::string_view text) {
  if (text.empty() || text.size() > 64) return std::nullopt;
  const std::string s(text);
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || errno != 0 || !std::isfinite(v)) return std::nullopt;
  // strtod reads "0x10" and "inf"; the form here is plain decimal.
  if (s.find_first_not_of("+-0123456789.eE") != std::string::npos) return std::nullopt;
  return v;
}

std::optional<bool> ParseBool(std::string_view text) {
  const std::string t = AsciiLower(text);
  if (t == "true" || t == "1" || t == "yes" || t == "on") return true;
  if (t == "false" || t == "0" || t == "no" || t == "off") return false;
  return std::nullopt;
}

std::optional<TRGB> ParseColour(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  unsigned v = 0;
  const auto [ptr, ec] = std::from_chars(text.data() + 1, text.data() + 7, v, 16);
  if (ec != std::errc() || ptr != text.data() + 7) return std::nullopt;
  return TRGB{static_cast<uint8_t>(v & 255), static_cast<uint8_t>((v >> 8) & 255),
              static_cast<uint8_t>(v >> 16)};
}

std::string ColourText(TRGB c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c.r, c.g, c.b);
  return buf;
}

std::string NumberText(double v) { return ShortestDouble(v); }

// ---- The pages --------------------------------------------------------------------------

FormatOption Int(const char* field, const char* label, double lo, double hi, int def) {
  return {field, label, K::Integer, lo, hi, {}, std::to_string(def)};
}
FormatOption Num(const char* field, const char* label, double lo, double hi, double def) {
  return {field, label, K::Number, lo, hi, {}, NumberText(def)};
}
FormatOption Bool(const char* field, const char* label, bool def) {
  return {field, label, K::Boolean, 0, 0, {}, def ? "true" : "false"};
}
FormatOption Colour(const char* field, const char* label) {
  return {field, label, K::Colour, 0, 0, {}, "#000000"};
}
FormatOption Text(const char* field, const char* label) {
  return {field, label, K::Text, 0, 0, {}, {}};
}
// A choice over one enumeration field: caption and value name per entry.
FormatOption Enum(const char* field, const char* label,
                  std::vector<std::pair<const char*, const char*>> entries, const char* def) {
  FormatOption o{field, label, K::Choice, 0, 0, {}, def};
  for (const auto& [caption, value] : entries) o.choices.push_back({caption, {{field, value}}});
  return o;
}
FormatOption Choice(const char* name, const char* label, std::vector<FormatOptionChoice> choices,
                    const char* def) {
  return {name, label, K::Choice, 0, 0, std::move(choices), def};
}

FormatOptionChoice Depth(const char* caption, int bits, int samples) {
  return {caption, {{"BitsPerSample", std::to_string(bits)}, {"SamplesPerPixel", std::to_string(samples)}}};
}

FormatOptionChoice Paper(const char* caption, int width, int height) {
  return {caption, {{"PDF_PaperWidth", std::to_string(width)}, {"PDF_PaperHeight", std::to_string(height)}}};
}

FormatOptionChoice J2000Space(const char* caption, const char* space, int samples) {
  return {caption,
          {{"J2000_ColorSpace", space}, {"BitsPerSample", "8"}, {"SamplesPerPixel", std::to_string(samples)}}};
}

std::vector<FormatOptionsPage> BuildPages() {
  std::vector<FormatOptionsPage> pages;
  pages.push_back({"JPEG", {".jpg", ".jpeg", ".jpe", ".jfif"}, kFileTypeJPEG, {
      Int("JPEG_Quality", "Quality:", 1, 100, 80),
      Enum("JPEG_ColorSpace", "Color space:",
           {{"YCbCr", "ioJPEG_YCbCr"}, {"Gray scale", "ioJPEG_GRAYLEV"}, {"RGB", "ioJPEG_RGB"},
            {"CMYK", "ioJPEG_CMYK"}, {"YCbCrK", "ioJPEG_YCbCrK"}}, "YCbCr"),
      Enum("JPEG_DCTMethod", "DCT method:",
           {{"Integer (slow)", "ioJPEG_ISLOW"}, {"Integer (fast)", "ioJPEG_IFAST"},
            {"Floating point", "ioJPEG_FLOAT"}}, "Integer (slow)"),
      Bool("JPEG_OptimalHuffman", "Optimal Huffman", false),
      Int("JPEG_Smooth", "Smoothing:", 0, 100, 0),
      Bool("JPEG_Progressive", "Progressive", false),
  }});
  pages.push_back({"PNG", {".png"}, kFileTypePNG, {
      Choice("Colors", "Colors:", {Depth("2", 1, 1), Depth("256", 8, 1), Depth("16M", 8, 3)}, "16M"),
      Colour("PNG_Background", "Background:"),
      Bool("PNG_Interlaced", "Interlaced", false),
      Enum("PNG_Filter", "Filter:",
           {{"None", "ioPNG_FILTER_NONE"}, {"Sub", "ioPNG_FILTER_SUB"}, {"Up", "ioPNG_FILTER_UP"},
            {"Average", "ioPNG_FILTER_AVG"}, {"Paeth", "ioPNG_FILTER_PAETH"},
            {"All", "ioPNG_FILTER_ALL"}}, "None"),
      Int("PNG_Compression", "Compression:", 0, 9, 5),
  }});
  pages.push_back({"BMP", {".bmp"}, kFileTypeBMP, {
      Enum("BMP_Compression", "Compression:",
           {{"Uncompressed", "ioBMP_UNCOMPRESSED"}, {"RLE", "ioBMP_RLE"}}, "Uncompressed"),
      Choice("Colors", "Colors:",
             {Depth("2", 1, 1), Depth("16", 4, 1), Depth("256", 8, 1), Depth("16M", 8, 3)}, "16M"),
  }});
  pages.push_back({"TIFF", {".tif", ".tiff"}, kFileTypeTIFF, {
      Enum("TIFF_Compression", "Compression:",
           {{"Uncompressed", "ioTIFF_UNCOMPRESSED"}, {"LZW", "ioTIFF_LZW"},
            {"ZIP", "ioTIFF_ZIP"}, {"Deflate", "ioTIFF_DEFLATE"}, {"PackBits", "ioTIFF_PACKBITS"},
            {"JPEG", "ioTIFF_JPEG"}, {"CCITT 1D", "ioTIFF_CCITT1D"},
            {"G3 fax 1D", "ioTIFF_G3FAX1D"}, {"G3 fax 2D", "ioTIFF_G3FAX2D"},
            {"G4 fax", "ioTIFF_G4FAX"}}, "Uncompressed"),
      Int("ImageIndex", "Page:", 0, 65535, 0),
      Enum("TIFF_PhotometInterpret", "Photometric:",
           {{"RGB", "ioTIFF_RGB"}, {"Black is zero", "ioTIFF_BLACKISZERO"},
            {"White is zero", "ioTIFF_WHITEISZERO"}, {"Palette", "ioTIFF_RGBPALETTE"},
            {"CMYK", "ioTIFF_CMYK"}, {"YCbCr", "ioTIFF_YCBCR"}, {"CIE L*a*b*", "ioTIFF_CIELAB"}},
           "RGB"),
      Int("TIFF_XPos", "X position:", 0, 1000000, 0),
      Int("TIFF_YPos", "Y position:", 0, 1000000, 0),
      Text("TIFF_DocumentName", "Document name:"),
      Text("TIFF_ImageDescription", "Image description:"),
      Text("TIFF_PageName", "Page name:"),
      Int("TIFF_PageNumber", "Page number:", -1, 65535, -1),
      Int("TIFF_PageCount", "Page count:", -1, 65535, -1),
      Choice("Colors", "Colors:", {Depth("2", 1, 1), Depth("256", 8, 1), Depth("16M", 8, 3)}, "16M"),
  }});
  pages.push_back({"GIF", {".gif"}, kFileTypeGIF, {
      Int("ImageIndex", "Frame:", 0, 65535, 0),
      Int("GIF_XPos", "X position:", 0, 65535, 0),
      Int("GIF_YPos", "Y position:", 0, 65535, 0),
      Int("GIF_DelayTime", "Delay (1/100 s):", 0, 65535, 0),
      Bool("GIF_FlagTranspColor", "Transparent color", false),
      Colour("GIF_TranspColor", "Transparent:"),
      Bool("GIF_Interlaced", "Interlaced", false),
      Colour("GIF_Background", "Background:"),
      Choice("Colors", "Colors:",
             {{"2", {{"BitsPerSample", "1"}}}, {"4", {{"BitsPerSample", "2"}}},
              {"8", {{"BitsPerSample", "3"}}}, {"16", {{"BitsPerSample", "4"}}},
              {"32", {{"BitsPerSample", "5"}}}, {"64", {{"BitsPerSample", "6"}}},
              {"128", {{"BitsPerSample", "7"}}}, {"256", {{"BitsPerSample", "8"}}}},
             "256"),
  }});
  pages.push_back({"TGA", {".tga"}, kFileTypeTGA, {
      Choice("Colors", "Colors:", {Depth("2", 1, 1), Depth("256", 8, 1), Depth("16M", 8, 3)}, "16M"),
      Colour("TGA_Background", "Background:"),
      Bool("TGA_Compressed", "Compressed", true),
      Text("TGA_ImageName", "Image name:"),
      Text("TGA_Descriptor", "Description:"),
  }});
  pages.push_back({"PDF", {".pdf"}, kFileTypePDF, {
      Enum("PDF_Compression", "Compression:",
           {{"Uncompressed", "ioPDF_UNCOMPRESSED"}, {"RLE", "ioPDF_RLE"}, {"G4 fax", "ioPDF_G4FAX"},
            {"G3 fax 2D", "ioPDF_G3FAX2D"}, {"JPEG", "ioPDF_JPEG"}, {"LZW", "ioPDF_LZW"}},
           "G4 fax"),
      Int("PDF_PageMargin", "Margin (1/72 inch):", 0, 1000, 0),
      Text("PDF_Title", "Title:"),
      Text("PDF_Author", "Author:"),
      Choice("Paper", "Paper:",
             {Paper("A4 portrait", 595, 842), Paper("A4 landscape", 842, 595),
              Paper("Letter portrait", 612, 792), Paper("Letter landscape", 792, 612),
              Paper("A3 portrait", 842, 1191), Paper("A3 landscape", 1191, 842),
              Paper("Legal portrait", 612, 1008), Paper("Legal landscape", 1008, 612)},
             "A4 portrait"),
  }});
  pages.push_back({"JPEG 2000", {".j2k"}, kFileTypeJ2K, {
      Choice("J2000_ColorSpace", "Color space:",
             {J2000Space("RGB", "ioJ2000_RGB", 3), J2000Space("YCbCr", "ioJ2000_YCbCr", 3),
              J2000Space("Gray scale", "ioJ2000_GRAYLEV", 1)}, "RGB"),
      Num("J2000_Rate", "Rate:", 0, 1, 0.95),
  }});
  pages.push_back({"PCX", {".pcx"}, kFileTypePCX, {
      Enum("PCX_Compression", "Compression:",
           {{"Uncompressed", "ioPCX_UNCOMPRESSED"}, {"RLE", "ioPCX_RLE"}}, "RLE"),
      Choice("Colors", "Colors:",
             {Depth("2", 1, 1), Depth("16", 4, 1), Depth("256", 8, 1), Depth("16M", 8, 3)}, "16M"),
  }});
  pages.push_back({"WebP", {".webp"}, 40, {
      Int("WEBP_Quality", "Quality:", 1, 100, 80),
      Bool("WEBP_Lossless", "Lossless", false),
  }});
  pages.push_back({"AVIF", {".avif"}, 41, {
      Int("AVIF_Quality", "Quality:", 1, 100, 60),
  }});
  return pages;
}

int DictInt(const TIOParams& params, const DictOption& o) {
  const DictValue* v = params.Dict.Find(o.name);
  if (!v) return o.defaultValue;
  switch (v->kind) {
    case DictValue::Kind::Int:
      return v->intValue;
    case DictValue::Kind::Bool:
      return v->boolValue ? 1 : 0;
    case DictValue::Kind::Double:
      return static_cast<int>(std::lround(v->doubleValue));
    default: return o.defaultValue;
  }
}

}  // namespace

std::span<const FormatOptionsPage> FormatOptionsPages() {
  static const std::vector<FormatOptionsPage> kPages = BuildPages();
  return kPages;
}

const FormatOptionsPage* FormatOptionsPageFor(std::string_view extensionOrPath) {
  std::string ext = AsciiLower(extensionOrPath);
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
  if (const DictOption* o = FindDictOption(field)) {
    const int v = DictInt(params, *o);
    return o->kind == K::Boolean ? (v ? "true" : "false") : std::to_string(v);
  }
  const FieldDesc* d = FindField(field);
  if (!d || !SettableEncoding(d->enc))
    throw Error("Unknown parameter field " + Quoted(field));
  switch (d->enc) {
    case IOEnc::Int32: return std::to_string(d->Of<int32_t>(params));
    case IOEnc::Bool8: return d->Of<bool>(params) ? "true" : "false";
    case IOEnc::Enum8: return ioparams::EnumName(*d, d->EnumOf(params));
    case IOEnc::Double: case IOEnc::DateTime: case IOEnc::FrameDelay:
      return NumberText(d->Of<double>(params));
    case IOEnc::Colour: return ColourText(d->Of<TRGB>(params));
    default: return d->Of<std::string>(params);
  }
}

void SetFormatParam(TIOParams& params, std::string_view field, std::string_view value) {
  if (const DictOption* o = FindDictOption(field)) {
    if (o->kind == K::Boolean) {
      const auto b = ParseBool(value);
      if (!b) BadValue(field, value, "true or false");
      params.Dict.Insert(o->name, DictValue::Bool(*b));
    } else {
      const auto v = ParseInteger(value);
      if (!v || *v < INT32_MIN || *v > INT32_MAX) BadValue(field, value, "a whole number");
      params.Dict.Insert(o->name, DictValue::Int(static_cast<int32_t>(*v)));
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
      for (size_t i = 0; i < d->enumNames.size(); ++i)
        if (value == d->enumNames[i]) {
          d->SetEnum(params, static_cast<uint8_t>(i));
          return;
        }
      const auto v = ParseInteger(value);
      if (v && *v >= 0 && static_cast<size_t>(*v) < d->enumNames.size()) {
        d->SetEnum(params, static_cast<uint8_t>(*v));
        return;
      }
      std::string names;
      for (const char* n : d->enumNames) names += (names.empty() ? "" : ", ") + std::string(n);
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
      d->Of<std::string>(params) = std::string(value);
      return;
  }
}

std::string GetFormatOptionValue(const TIOParams& params, const FormatOption& option) {
  if (option.kind != K::Choice) return GetFormatParam(params, option.field);
  for (const auto& c : option.choices) {
    const bool holds = std::all_of(c.sets.begin(), c.sets.end(), [&](const auto& s) {
      return GetFormatParam(params, s.first) == s.second;
    });
    if (holds) return c.labelKey;
  }
  return {};
}

namespace {

void CheckRange(const FormatOption& option, std::string_view field, double v, std::string_view value) {
  if (v < option.minimum || v > option.maximum)
    throw Error(std::string(field) + " must be between " + NumberText(option.minimum) + " and " +
                NumberText(option.maximum) + " (not " + std::string(value) + ")");
}

}  // namespace

void SetFormatOptionValue(TIOParams& params, const FormatOption& option, std::string_view value) {
  if (option.kind == K::Choice) {
    for (const auto& c : option.choices)
      if (c.labelKey == value) {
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
    if (v) CheckRange(option, option.field, *v, value);
  }
  SetFormatParam(params, option.field, value);
}

void ApplyFormatParamAssignment(TIOParams& params, std::string_view assignment,
                                const FormatOptionsPage* page) {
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
    if (o && o->field == field && (o->kind == K::Integer || o->kind == K::Number)) {
      const auto v = ParseNumber(value);
      if (v) CheckRange(*o, field, *v, value);
      break;
    }
  }
  SetFormatParam(params, field, value);
}

int WebpQuality(const TIOParams& params) {
  return std::clamp(DictInt(params, *FindDictOption("WEBP_Quality")), 1, 100);
}
bool WebpLossless(const TIOParams& params) { return DictInt(params, *FindDictOption("WEBP_Lossless")) != 0; }
int AvifQuality(const TIOParams& params) {
  return std::clamp(DictInt(params, *FindDictOption("AVIF_Quality")), 1, 100);
}

void SetOutputQuality(TIOParams& params, std::string_view extension, int quality) {
  if (quality < 1 || quality > 100)
    throw Error("The quality must be between 1 and 100 (not " + std::to_string(quality) + ")");
  const FormatOptionsPage* page = FormatOptionsPageFor(extension);
  const std::string name = page ? page->name : std::string();
  if (name == "JPEG") params.JPEG_Quality = quality;
  else if (name == "WebP")
    params.Dict.Insert("WEBP_Quality", DictValue::Int(quality));
  else if (name == "AVIF")
    params.Dict.Insert("AVIF_Quality", DictValue::Int(quality));
  else if (name == "JPEG 2000" || AsciiLower(extension).ends_with(".jp2") || AsciiLower(extension) == "jp2")
    params.J2000_Rate = quality / 100.0;
  else
    throw Error("The format " + Quoted(extension) + " has no quality setting");
}

}  // namespace vantrel
