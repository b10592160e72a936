#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace vantrel {

// The edit-store key of a photo: the MD5 digest of the whole file as 32 upper-case hexadecimal
// digits in digest byte order. Empty when the file does not exist or cannot be read. The file
// is streamed in blocks, never read into memory whole.
std::string ComputeFileMD5(const std::string& path);

// Both keys of a photo file from one read: the MD5 (the store's key, as ComputeFileMD5) and the
// image-data key (image_data_key.h), which follows the pixels through metadata edits. Both
// empty when the file does not exist or cannot be read; imageData alone is empty when the
// photo has none (a damaged JPEG or PNG).
struct PhotoKeys {
  std::string md5;
  std::string imageData;
};
PhotoKeys ComputePhotoKeys(const std::string& path);
// The same from a file's whole content held in memory or mapped (OpenPhotoFile): a use that
// reads the photo's pixels takes its keys from the very bytes it decodes, so a file replaced
// under its name meanwhile can never pair one photo's edits with another's pixels.
PhotoKeys ComputePhotoKeys(std::span<const uint8_t> file);
// The same, but a file that cannot be digested throws FileError saying why (missing, not a
// regular file - a FIFO would block and a device never end -, unreadable).
std::string ComputeFileMD5OrThrow(const std::string& path);

// The SHA-256 digest of the whole file, 64 upper-case hexadecimal digits, read the same way;
// empty when the file does not exist or cannot be read. A downloaded update is checked with it.
std::string ComputeFileSHA256(const std::string& path);

// The MD5 digest of bytes in memory.
std::string ComputeMD5(const void* data, size_t size);

}  // namespace vantrel
