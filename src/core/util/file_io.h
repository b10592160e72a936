#pragma once
// Whole-file reads and crash-safe writes. Everything that holds a user's work (edit store,
// parameter files, exported images) is written to a temporary file in the same folder, flushed,
// and renamed over the target, so a crash leaves either the old file or the new one.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

bool FileExists(const std::string& path);  // a regular file (or a link to one)
bool FolderExists(const std::string& path);

// Reads the whole file; throws FileError naming the file when it cannot.
std::vector<uint8_t> ReadWholeFile(const std::string& path);

// Writes bytes to path atomically (temporary file + rename). Throws FileError on failure and
// leaves no temporary file behind.
void WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes);

// For writers that produce a file through a library that wants a path of its own: `produce`
// writes the complete file to the temporary path it is given; on success it is renamed to
// `path`, on any exception the temporary file is removed and the exception passes on.
void WriteFileAtomicVia(const std::string& path,
                        const std::function<void(const std::string& temporaryPath)>& produce);

// Deletes a file if it exists; throws FileError when it exists and cannot be removed.
void RemoveFileIfExists(const std::string& path);

}  // namespace vantrel
