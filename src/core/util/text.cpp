/*
 * Converts text between UTF-8, Windows-1252 and UTF-16, and splits stored text into lines and
 * integers. Every conversion goes through code points: DecodeUtf8 reads one UTF-8 sequence and
 * AppendUtf8 writes one. The kHigh table is used both ways: by index in Cp1252ToCodePoint and by
 * linear search in Utf8ToCp1252. Invalid UTF-8 never stops a conversion; the offending byte is
 * treated as a Windows-1252 byte and decoding resumes at the next byte.
 */
#include "core/util/text.h"

#include <array>
#include <cstdint>

namespace vantrel {
namespace {

// 0x80..0x9F of Windows-1252; 0 marks the five unassigned bytes (kept as C1 controls).
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Bytes outside 0x80..0x9F, and those with a zero entry, are their own code point, since
// Windows-1252 matches Latin-1 there.
char32_t Cp1252ToCodePoint(uint8_t b) {
  if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80] != 0) return kHigh[b - 0x80];
  return b;
}

// Picks 1 to 4 bytes by range without checking surrogates or the 0x10FFFF limit; its callers here
// pass only valid code points or U+FFFD. Example: 0xE9 gives 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one UTF-8 sequence at s[i]; returns false (and consumes one byte) when invalid.
bool DecodeUtf8(std::string_view s, size_t& i, char32_t& c) {
  const auto b0 = static_cast<uint8_t>(s[i]);
  int len = 0;
  if (b0 < 0x80) {
    c = b0;
    ++i;
    return true;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    c = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    c = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    c = b0 & 0x07;
  } else {
    ++i;
    return false;
  }
  // A sequence cut off by the end of the text is invalid, and only its lead byte is consumed.
  if (i + static_cast<size_t>(len) > s.size()) {
    ++i;
    return false;
  }
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<uint8_t>(s[i + static_cast<size_t>(k)]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return false;
    }
    c = (c << 6) | (b & 0x3F);
  }
  // Rejects overlong forms (the value must need this many bytes), values past Unicode's range and
  // surrogate halves. kMin is indexed by len, so entries 0 and 1 are unused; C0 80 decodes to 0,
  // which is below 0x80, and fails.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return false;
  }
  i += static_cast<size_t>(len);
  return true;
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) AppendUtf8(out, Cp1252ToCodePoint(static_cast<uint8_t>(ch)));
  return out;
}

std::string Utf8ToCp1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t at = i;
    char32_t c;
    if (!DecodeUtf8(text, i, c)) {
      // The undecodable byte is copied unchanged, and DecodeUtf8 has already advanced past it
      // alone.
      out += text[at];
      continue;
    }
    // These code points are the same single byte in Windows-1252.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += static_cast<char>(c);
      continue;
    }
    char mapped = '?';
    for (size_t k = 0; k < kHigh.size(); ++k) {
      // A zero entry matches the C1 control of its own number, which reverses Cp1252ToCodePoint,
      // so the undefined bytes round-trip.
      if ((kHigh[k] != 0 && kHigh[k] == c) || (kHigh[k] == 0 && c == 0x80 + k)) {
        mapped = static_cast<char>(0x80 + k);
        break;
      }
    }
    out += mapped;
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t at = i;
    char32_t c;
    // Here an invalid byte becomes the Windows-1252 character it stands for, where Utf8ToCp1252
    // copies the byte itself.
    if (!DecodeUtf8(text, i, c)) c = Cp1252ToCodePoint(static_cast<uint8_t>(text[at]));
    // Code points above 0xFFFF become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, which
    // gives 0xD83D then 0xDE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // A high surrogate directly followed by a low one combines into one code point, and the low
      // unit is skipped.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::string_view StripUtf8Bom(std::string_view text) {
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
    text.remove_prefix(3);
  return text;
}

std::vector<std::string> SplitTextLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      // CR LF counts as one break, and a lone CR or LF each end a line, so "a\r\n\nb" gives "a",
      // "", "b".
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  // Text after the last break becomes the final line, and empty text gives no lines at all.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

bool ParseDecimalInteger(std::string_view s, long long& value) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // Blanks only, a lone sign or empty input fail here; trailing blanks fail in the digit loop.
  if (i >= s.size()) return false;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    // Checked after every digit, so the value stays far from the long long limit however many
    // digits follow; exactly 1000000000 is still accepted.
    if (v > 1000000000LL) return false;
  }
  value = negative ? -v : v;
  return true;
}

}  // namespace vantrel
