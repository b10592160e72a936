#pragma once
// The edit store: a flat folder of small files named after the MD5 key of a photo's content.
// Per key at most two files: KEY.ndeg (the effects chain in its file form) and KEY.nder (the
// whole format-parameter set, which carries the RAW development options). Because the key is
// the content, byte-identical copies of a photo share their edits and renaming or moving a photo
// keeps them.
//
// Beside them, the image-data index (the sub-folder "index"): one small file per image-data key
// (image_data_key.h), "IMAGEKEY.ndei", holding the MD5 key of the last photo with those pixels
// whose edits were stored - 32 upper-case hexadecimal digits and a line end. When another
// program rewrites a photo's metadata its MD5 changes but its image-data key does not, so the
// photo's edits are found again through the index. One file per entry keeps every write atomic
// and lets two running programs record different photos without losing either; an entry that
// does not read as a key, or names a key without files, is ignored.
//
// This file holds the rules that need neither the chain nor the parameter set: where the store
// lives, the two names per key, when each file is written or deleted, and the atomic writes.
// The callers hand over the file forms as bytes.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/store/md5.h"

namespace vantrel {

inline constexpr const char* kEditChainExtension = ".ndeg";
inline constexpr const char* kEditRawParamsExtension = ".nder";
inline constexpr const char* kImageDataIndexFolder = "index";
inline constexpr const char* kImageDataIndexExtension = ".ndei";

// True for the form of both keys: 32 upper-case hexadecimal digits.
bool IsStoreKey(const std::string& key);

// The user's documents folder as the desktop names it: XDG_DOCUMENTS_DIR of
// $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config) when set, else $HOME/Documents.
std::string UserDocumentsFolder();

// The samples folder "Vantrel" in the documents folder, and the edit store "NDE" in it.
std::string DefaultSamplesFolder();
std::string DefaultEditStoreFolder();

struct EditStorePaths {
  std::string chain;      // KEY.ndeg
  std::string rawParams;  // KEY.nder
};

class EditStore {
 public:
  EditStore();  // the default folder
  explicit EditStore(std::string folder);

  const std::string& Folder() const { return folder_; }

  // The two files of a key. The key is one name in the folder; a key that would leave it (a
  // separator, "..") fails with "Invalid characters in path". An empty key has no files.
  EditStorePaths PathsFor(const std::string& key) const;

  // Creates the folder and its parents. Throws FileError naming the folder when it cannot.
  void CreateFolder() const;

  // Writes one file of the store atomically (temporary file in the same folder + rename), so a
  // crash leaves the old file or the new one, never half of one. An unwritable or missing folder
  // fails with FileError: "Cannot write the edit store file "PATH": REASON".
  void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) const;

  // Whole content of a store file, or nothing when it does not exist. An entry that is there
  // but is not a file (a directory, a FIFO, a device, a link to one or a broken link) fails with
  // FileError naming it, as a damaged entry does: the photo's edits are not silently dropped.
  std::optional<std::vector<uint8_t>> ReadFileIfExists(const std::string& path) const;

  // The index entry of an image-data key ("" for a key not of the store's form).
  std::string IndexPathFor(const std::string& imageDataKey) const;
  // Points the entry of `imageDataKey` at `md5Key` (creating the index folder when needed);
  // nothing when either key is not of the store's form or the entry already says so. Throws
  // FileError as WriteFile does.
  void RecordImageData(const std::string& imageDataKey, const std::string& md5Key) const;
  // The MD5 key the entry names, or "" when there is no entry or it cannot be read or is damaged.
  std::string LookUpImageData(const std::string& imageDataKey) const;
  // Why the folder cannot serve as a store, or empty when it can: it must be a folder (or a
  // link to one) that can be read. "The edit store folder "DIR" does not exist", "... is not a
  // folder", "... cannot be read: REASON".
  std::string FolderProblem() const;

 private:
  std::string folder_;
};

// What SaveNonDestructiveEdits needs to know about the open photo.
struct OpenPhotoEdits {
  std::string key;                  // CurrentFileMD5Hash; empty disables the store
  bool hasImage = false;            // the view holds a current image
  bool anyEffectEnabled = false;    // AnyEffectEnabled: chain on and at least one record enabled
  bool isRaw = false;               // CurrentFileIsRAW
  bool rawSettingsChanged = false;  // RAWSettingsChanged
  std::string imageDataKey;         // the photo's image-data key; empty records no index entry
};

struct SaveEditsResult {
  bool chainWritten = false;
  bool chainDeleted = false;
  bool rawParamsWritten = false;
  // The caller clears RAWSettingsChanged exactly when this is true.
  bool clearRawSettingsChanged = false;
};

// Stores the open photo's edits:
//   - nothing when the key is empty or there is no image;
//   - while any effect is enabled, the whole chain (chainFileBytes()) replaces KEY.ndeg unless
//     KEY.ndeg already holds exactly those bytes (then it is left as it is and chainWritten
//     stays false); otherwise an existing KEY.ndeg is deleted;
//   - for a RAW photo whose RAW options changed since it was opened, the whole parameter set
//     (paramsFileBytes()) replaces KEY.nder, and RAWSettingsChanged is to be cleared.
// KEY.nder is never deleted. Whenever a file was written or found unchanged, the image-data
// index entry of the photo is pointed at its key. The chain's producer is called while any
// effect is enabled, the parameter set's only when its file is written. A failure throws
// FileError; the ".ndeg" step runs before the ".nder" step as the caller sees it.
SaveEditsResult SaveNonDestructiveEdits(const EditStore& store, const OpenPhotoEdits& photo,
                                        const std::function<std::vector<uint8_t>()>& chainFileBytes,
                                        const std::function<std::vector<uint8_t>()>& paramsFileBytes);

// What opening a photo (and the export) reads from the store for one key: the RAW options only
// for a RAW photo, and always the chain. Absent files give nothing; an empty key gives nothing.
struct StoredEdits {
  EditStorePaths paths;
  std::optional<std::vector<uint8_t>> chain;      // KEY.ndeg: switch the chain on and load it
  std::optional<std::vector<uint8_t>> rawParams;  // KEY.nder, RAW photos only
  // Set when the files were found through the image-data index under another photo's key
  // (`paths` are then that key's).
  bool viaIndex = false;
};
StoredEdits ReadStoredEdits(const EditStore& store, const std::string& key, bool isRaw);

// The same with the image-data index: when neither KEY.ndeg nor KEY.nder exists under
// keys.md5, the index entry of keys.imageData is followed to the key it names, and that key's
// files are read (nothing when the entry is missing, damaged or names no files).
StoredEdits ReadStoredEdits(const EditStore& store, const PhotoKeys& keys, bool isRaw);

// Copies edits found through the index under the photo's own key, so that they stay with it
// from now on; the files under the other key stay for the other copies. Throws FileError.
void AdoptStoredEdits(const EditStore& store, const StoredEdits& edits, const std::string& md5Key);

}  // namespace vantrel
