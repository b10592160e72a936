#pragma once
// The output-format options as data: for every format with an options page, the fields of the
// parameter set that its page edits (field, label, kind, range or choices, default). The
// desktop program builds its options dialog from this table and the command line's
// "--set FIELD=VALUE" checks against it, so both always edit the same fields the same way.
//
// Fields are reached by their names through the parameter set's own field table (the one the
// stream form and the JSON dump use). A few options have no field in the stored layout (the
// WebP and AVIF writers are newer than it); they live in the set's dictionary under their own
// names, so "formatparams.dt" keeps them too.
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
  std::string defaultValue;  // text form; for a choice, the default choice's caption
};

struct FormatOptionsPage {
  std::string name;                     // "JPEG", "PNG", ...
  std::vector<std::string> extensions;  // lower case with the point; the page serves them all
  int32_t fileType = 0;                 // FileType set when the page is confirmed
  std::vector<FormatOption> options;
};

// Every page, in the order of the export dialog's format list.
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

// The dictionary options the writers read, with their defaults when the set does not hold them.
int WebpQuality(const TIOParams& params);   // 1..100, default 80
bool WebpLossless(const TIOParams& params);  // default false
int AvifQuality(const TIOParams& params);   // 1..100, default 60

// "--quality N": JPEG_Quality, the WebP and AVIF quality, or the JPEG 2000 rate (N / 100) by
// the output format. Throws vantrel::Error for a format without a quality, or N outside 1..100.
void SetOutputQuality(TIOParams& params, std::string_view extension, int quality);

}  // namespace vantrel
