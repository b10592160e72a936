#pragma once
// exiv2, set up once per process before any use: its messages muted (a damaged file is reported
// by the caller, never on the terminal), ISO base media files (HEIF, AVIF, CR3) read, and its
// XMP toolkit given a lock, since the export reads and writes several photos' metadata on threads
// of its own and the toolkit keeps process-wide state (its namespace registry).
namespace vantrel {

void PrepareExiv2();

}  // namespace vantrel
