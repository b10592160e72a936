#pragma once
// The new-version check without the network: the maker's version and changes pages turned into
// the offer the update window shows, the download's progress rule, and the check of a downloaded
// file against the SHA-256 digest published beside it.
//
// The version page's first line is "latest/minimum": two decimal integers in tenths of a version
// (11 is 1.1). A minimum above our own version makes the update mandatory; otherwise a latest
// above ours offers an optional one; anything else offers nothing.
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Our own version in tenths (1.0).
inline constexpr int kOwnVersionTenths = 10;

// The maker's server: paths below its base address, and how we ask.
inline constexpr const char* kVersionPagePath = "/download/version/vantrel-version.html";
inline constexpr const char* kChangesPagePath = "/download/version/vantrel-changes.html";
inline constexpr const char* kUpdateFilePath = "/download/vantrel.exe";
inline constexpr const char* kUpdateDigestPath = "/download/vantrel.exe.sha256";
inline constexpr const char* kUpdateUserAgent = "Mozilla/4.0 (compatible; MyApp)";
inline constexpr int kVersionCheckMaxRedirects = 10;
inline constexpr int kVersionCheckReadTimeoutMs = 10000;
// The downloaded update's name in the temporary folder.
inline constexpr const char* kUpdateFileName = "orbelin_update.exe";

// Texts the update shows (the English keys of the translation table where they are translated).
inline constexpr const char* kNoUpdatesText = "There are no available updates.";
inline constexpr const char* kDownloadFailedText =
    "Failed to download update. Please download manually on website.";
inline constexpr const char* kDownloadCancelledText = "Download is cancelled. Please download manually.";
inline constexpr const char* kDownloadMissingText = "Cannot find downloaded file.";

// The first line of the version page. Throws vantrel::Error when it has no "/" or either side is
// not a decimal integer ("1.1/10" is refused).
struct VersionLine {
  long long latest = 0;
  long long minimum = 0;
  std::string versionText;  // what the user reads: "11" -> "1.1", "112" -> "11.2"
};
VersionLine ParseVersionLine(std::string_view line);

// The latest version as written before the "/", with a "." before its last character.
std::string VersionText(std::string_view latest);

// The changes page's lines without the empty ones, in page order.
std::vector<std::string> ChangeLines(std::string_view changesPage);

struct NewVersionOffer {
  bool available = false;  // the update window is to be shown
  bool mandatory = false;  // the program may not go on without updating
  std::string message;     // headline, blank line, "What's new:" and the changes; CR LF breaks
};
// Reads both pages (UTF-8, any line breaks, an optional byte-order mark) and builds the offer;
// the headlines go through the translation table. Throws vantrel::Error for a malformed version
// page; the caller turns every failure into "no offer".
NewVersionOffer EvaluateNewVersion(std::string_view versionPage, std::string_view changesPage,
                                   int ownVersion = kOwnVersionTenths);

// The progress bar's position for `received` bytes, or -1 when the response gives no measure of
// its size (chunked transfer encoding, or no content length above 0): the bar then stays put.
int DownloadPercent(long long received, long long contentLength, std::string_view transferEncoding);

// The digest published beside the update: the first word of its first line, 64 hexadecimal
// digits (as sha256sum writes them), returned in upper case. Throws vantrel::Error otherwise.
std::string ParsePublishedDigest(std::string_view text);

// Throws vantrel::Error unless the file's SHA-256 equals the published digest text.
void VerifyDownloadedFile(const std::string& path, std::string_view publishedDigestText);

}  // namespace vantrel
