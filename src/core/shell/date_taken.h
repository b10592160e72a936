#pragma once
// When a photo was taken, for the browser's "Date Taken" sort: EXIF DateTimeOriginal, else the
// EXIF DateTime of directory 0. Read with a few small reads at the places the file points to
// (the JPEG segments before the first scan, the TIFF directories, a PNG's eXIf chunk), never the
// whole file, so a folder of a thousand photos is dated in well under a second once cached;
// other forms (HEIF, camera RAW of other structures) go through exiv2, which maps the file.
// Nothing here throws: a damaged or missing date is simply no date.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vantrel {

// "YYYY:MM:DD HH:MM:SS" (trailing spaces or NUL allowed) as milliseconds since the epoch, the
// time read as local time as cameras write it. nullopt for anything else, also for the blank
// "0000:00:00 00:00:00" and impossible fields.
std::optional<int64_t> ParseExifDateTime(std::string_view text);

// The date a photo was taken, from the file at `path`; nullopt when it has none.
std::optional<int64_t> ReadDateTaken(const std::string& path);

// The same over a file held in memory (tests, fuzzing); exiv2's forms are not tried.
std::optional<int64_t> ReadDateTakenFromBytes(std::span<const uint8_t> file);

}  // namespace vantrel
