#pragma once
// The output-format options as data. Every format declares its options page beside its writer,
// in its codec's descriptor (`ImageCodec::options`, core/io/image_io.h): the fields of the
// parameter set that the page edits (field, label, kind, range or choices). The desktop
// program builds its options dialog from these pages and the command line's "--set
// FIELD=VALUE" checks against them, so both always edit the same fields the same way.
//
// Fields are reached by their names through the parameter set's own field table (the one the
// stream form and the JSON dump use); their defaults are the set's own (the field table's), so
// a page never states one again. A few options have no field in the stored layout (the WebP and
// AVIF writers are newer than it); they live in the set's dictionary under their own names, so
// "formatparams.dt" keeps them too, and their page declares their defaults.
//
// Values travel as text: integers and numbers in decimal ("." as separator), booleans as
// "true"/"false", enumerations by name ("ioTIFF_LZW") or number, colours as "#RRGGBB",
// texts as they are.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/params/io_params.h"

namespace vantrel {

enum class FormatOptionKind { Integer, Number, Boolean, Choice, Colour, Text };

// One entry of a choice: a caption and the field values it stands for (a colour depth sets
// BitsPerSample and SamplesPerPixel together).
struct FormatOptionChoice {
  std::string labelKey;
  std::vector<std::pair<std::string, std::string>> sets;  // field name, value text
};

struct FormatOption {
  std::string field;     // the field's name; for a choice of several fields, the choice's name
  std::string labelKey;  // English caption, translated by the window ("Quality:")
  FormatOptionKind kind = FormatOptionKind::Integer;
  double minimum = 0;    // Integer and Number
  double maximum = 0;
  std::vector<FormatOptionChoice> choices;  // Choice
  // Text form; for a choice, the default choice's caption. Declared only for an option of the
  // dictionary; the pages of FormatOptionsPages() carry it for every option.
  std::string defaultValue;
  bool inDictionary = false;  // kept in the set's dictionary, not in a field of the stored layout
};

// The options of a page, as the codec files declare them. The defaults of stored fields are
// the parameter set's own.
namespace format_option {
FormatOption Int(const char* field, const char* label, double lo, double hi);
FormatOption Num(const char* field, const char* label, double lo, double hi);
FormatOption Bool(const char* field, const char* label);
FormatOption Colour(const char* field, const char* label);
FormatOption Text(const char* field, const char* label);
// A choice over one enumeration field: caption and value name per entry.
FormatOption Enum(const char* field, const char* label,
                  std::vector<std::pair<const char*, const char*>> entries);
// A choice whose entries set several fields at once.
FormatOption Choice(const char* name, const char* label, std::vector<FormatOptionChoice> choices);
// The colour depth entries ("2", "256", "16M", ...): BitsPerSample and SamplesPerPixel.
FormatOptionChoice Depth(const char* caption, int bits, int samples);
// Options of the dictionary, with their defaults.
FormatOption DictionaryInt(const char* name, const char* label, int lo, int hi, int def);
FormatOption DictionaryBool(const char* name, const char* label, bool def);
}  // namespace format_option

struct FormatOptionsPage {
  std::string name;                     // "JPEG", "PNG", ...
  std::vector<std::string> extensions;  // lower case with the point; the page serves them all
  int32_t fileType = 0;                 // FileType set when the page is confirmed
  std::vector<FormatOption> options;
};

// Every page, built from the codecs' descriptors in the order of the export dialog's format
// list; a page serves every extension its codec writes.
std::span<const FormatOptionsPage> FormatOptionsPages();
// The page of an extension (".jpg", "JPG", or a path); nullptr when the format has none.
const FormatOptionsPage* FormatOptionsPageFor(std::string_view extensionOrPath);

// The option of a page that edits `field` (for choices: whose choices set it); nullptr when none.
const FormatOption* FindFormatOption(const FormatOptionsPage& page, std::string_view field);

// Reading and writing one field of a set by name. Every field of the stored layout with a
// single value (numbers, booleans, enumerations, colours, texts) can be set, plus the
// dictionary options of the table. SetFormatParam throws vantrel::Error with one sentence
// naming the field for an unknown field ("Unknown parameter field \"X\""), a field that cannot
// be set from text, or a bad value; the set is then unchanged. Linked fields (ImageIndex ...)
// go through their setters.
std::string GetFormatParam(const TIOParams& params, std::string_view field);
void SetFormatParam(TIOParams& params, std::string_view field, std::string_view value);
bool IsFormatParamField(std::string_view field);

// Applies "FIELD=VALUE" (the command line's --set). Values outside an option's range for the
// output format's page (without a page: the first page that edits the field) are refused
// ("JPEG_Quality must be between 1 and 100 (not 0)").
void ApplyFormatParamAssignment(TIOParams& params, std::string_view assignment,
                                const FormatOptionsPage* page);

// The value of an option in the set: the field's text, or for a choice the caption of the
// first choice whose values all hold (empty when none does).
std::string GetFormatOptionValue(const TIOParams& params, const FormatOption& option);
// Sets an option from its text (for a choice: its caption); checks the range.
void SetFormatOptionValue(TIOParams& params, const FormatOption& option, std::string_view value);

// An option of the dictionary as its writer reads it: the set's value, or the default its page
// declares when the set does not hold it; clamped to the page's range.
int DictionaryOptionInt(const TIOParams& params, std::string_view name);
// The dictionary options of the WebP and AVIF writers.
inline int WebpQuality(const TIOParams& params) { return DictionaryOptionInt(params, "WEBP_Quality"); }
inline bool WebpLossless(const TIOParams& params) { return DictionaryOptionInt(params, "WEBP_Lossless") != 0; }
inline int AvifQuality(const TIOParams& params) { return DictionaryOptionInt(params, "AVIF_Quality"); }

// "--quality N": the common quality 1..100, set on the option the output format's descriptor
// maps it to (`ImageCodec::qualityField`, N / `qualityDivisor`: JPEG_Quality, the WebP and AVIF
// quality, the JPEG 2000 rate N / 100). Throws vantrel::Error for a format without a quality, or
// N outside 1..100.
void SetOutputQuality(TIOParams& params, std::string_view extension, int quality);

}  // namespace vantrel
