/*
 * Turns the two fetched text pages into the offer the update window shows, and checks a downloaded
 * update against the SHA-256 digest published beside it. EvaluateNewVersion splits the version
 * page and parses its first line through ParseVersionLine, which builds the display text with
 * VersionText. It then compares both numbers with the caller's version and appends the non-empty
 * change lines. ParsePublishedDigest and VerifyDownloadedFile run once the file is downloaded, and
 * DownloadPercent feeds the progress bar in between. Nothing is shared between calls; each works
 * only on the strings passed in.
 */
#include "core/update/new_version.h"

#include <cctype>

#include "core/i18n/translation.h"
#include "core/store/md5.h"
#include "core/util/error.h"
#include "core/util/text.h"

namespace vantrel {
namespace {

constexpr const char* kCrLf = "\r\n";

// Only the first "%s" is replaced; a headline without one comes back unchanged, so a translation
// that drops the placeholder loses the version number rather than failing.
std::string ReplacePlaceholder(std::string text, const std::string& value) {
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

}  // namespace

// Puts the point before the last character: "11" gives "1.1" and "112" gives "11.2". The text is
// taken as written before the slash, so leading zeros stay.
std::string VersionText(std::string_view latest) {
  if (latest.empty()) return {};
  std::string text(latest.substr(0, latest.size() - 1));
  text += '.';
  text += latest.back();
  return text;
}

VersionLine ParseVersionLine(std::string_view line) {
  const size_t slash = line.find('/');
  if (slash == std::string_view::npos) throw Error("The version page has no \"/\" in its first line.");
  VersionLine v;
  const std::string_view latest = line.substr(0, slash);
  // The display text comes from the characters of `latest`, not from the parsed number.
  if (!ParseDecimalInteger(latest, v.latest) || !ParseDecimalInteger(line.substr(slash + 1), v.minimum))
    throw Error("The version page does not give two whole numbers.");
  v.versionText = VersionText(latest);
  return v;
}

std::vector<std::string> ChangeLines(std::string_view changesPage) {
  std::vector<std::string> lines = SplitTextLines(StripUtf8Bom(changesPage));
  std::erase_if(lines, [](const std::string& l) { return l.empty(); });
  return lines;
}

NewVersionOffer EvaluateNewVersion(std::string_view versionPage, std::string_view changesPage,
                                   int ownVersion) {
  const std::vector<std::string> versionLines = SplitTextLines(StripUtf8Bom(versionPage));
  // A page with no lines fails here; a blank first line fails in ParseVersionLine for lack of a
  // slash.
  if (versionLines.empty()) throw Error("The version page is empty.");
  const VersionLine v = ParseVersionLine(versionLines.front());
  NewVersionOffer offer;
  std::string headline;
  // The minimum is tested first, so for own version 10, "20/15" is mandatory even though the
  // latest is also newer, "20/5" is optional and "10/5" offers nothing.
  if (v.minimum > ownVersion) {
    offer.mandatory = true;
    // One literal, so the check that every translated text is in the table sees it.
    headline = Translate(
        "This version of the software is out of date. You must download the current version %s to continue using the software.");
  } else if (v.latest > ownVersion) {
    headline = Translate("The new version %s is available");
  } else {
    return offer;
  }
  offer.available = true;
  // For "20/5" the message starts "The new version 2.0 is available", then CR LF twice, "What's
  // new:" and CR LF; each change line follows with its own CR LF.
  offer.message = ReplacePlaceholder(headline, v.versionText) + kCrLf + kCrLf + Translate("What's new:") + kCrLf;
  for (const std::string& line : ChangeLines(changesPage)) offer.message += line + kCrLf;
  return offer;
}

int DownloadPercent(long long received, long long contentLength, std::string_view transferEncoding) {
  std::string encoding(transferEncoding);
  for (char& c : encoding) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // "chunked" matches in any case and anywhere in the header, so "gzip, Chunked" also counts.
  // Otherwise 512 of 2048 bytes gives 25, truncated by integer division.
  if (encoding.find("chunked") != std::string::npos || contentLength <= 0) return -1;
  return static_cast<int>(received * 100 / contentLength);
}

std::string ParsePublishedDigest(std::string_view text) {
  const std::vector<std::string> lines = SplitTextLines(StripUtf8Bom(text));
  std::string digest;
  if (!lines.empty()) {
    const std::string& first = lines.front();
    // Leading spaces and tabs are skipped and the word ends at the next space or tab, so a
    // sha256sum line "<digest>  file.exe" keeps only the digest.
    size_t begin = 0;
    while (begin < first.size() && (first[begin] == ' ' || first[begin] == '\t')) ++begin;
    size_t end = begin;
    while (end < first.size() && first[end] != ' ' && first[end] != '\t') ++end;
    digest = first.substr(begin, end - begin);
  }
  // Letters are upper-cased while they are checked, so the result compares directly with
  // ComputeFileSHA256's upper-case output. An empty page leaves the digest empty, and it fails
  // here.
  bool hex = digest.size() == 64;
  for (char& c : digest) {
    hex = hex && std::isxdigit(static_cast<unsigned char>(c));
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (!hex) throw Error("The published SHA-256 digest of the update is malformed.");
  return digest;
}

void VerifyDownloadedFile(const std::string& path, std::string_view publishedDigestText) {
  // The published text is parsed before hashing, so a malformed digest fails without the file
  // being read.
  const std::string expected = ParsePublishedDigest(publishedDigestText);
  const std::string actual = ComputeFileSHA256(path);
  // ComputeFileSHA256 returns empty for a missing or unreadable file, which is reported as a
  // missing download rather than as a mismatch.
  if (actual.empty()) throw Error(kDownloadMissingText);
  if (actual != expected)
    throw Error("The downloaded file does not match its published SHA-256 digest (expected " + expected +
                ", received " + actual + ").");
}

}  // namespace vantrel
