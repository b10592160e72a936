#pragma once
// Text conversions between the program's UTF-8 strings and the 8-bit and 16-bit forms that
// stored files use. The "system ANSI code page" of stored files is Windows-1252, so files
// written on the original platform read correctly.
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Windows-1252 bytes -> UTF-8. The five undefined bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to
// the C1 controls of the same number, as the platform's converter does.
std::string Cp1252ToUtf8(std::string_view bytes);
// UTF-8 -> Windows-1252. Characters outside the code page become '?'. Invalid UTF-8 bytes are
// taken as Windows-1252 bytes themselves.
std::string Utf8ToCp1252(std::string_view text);

std::u16string Utf8ToUtf16(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// The text without a leading UTF-8 byte-order mark.
std::string_view StripUtf8Bom(std::string_view text);

// Splits text into lines at CR LF, LF or CR. A break at the very end does not start another
// line, so a file saved with a final newline has no phantom empty line.
std::vector<std::string> SplitTextLines(std::string_view text);

// A decimal integer as the stored texts write them: optional leading blanks, an optional sign,
// at least one digit and nothing after the digits. Magnitudes above 10^9 are refused, so the
// value always fits an int.
bool ParseDecimalInteger(std::string_view s, long long& value);

}  // namespace vantrel
