/*
 * Finds the store folder from the desktop's documents setting, names each key's two edit files and
 * the image-data index entries, and reads and writes them with file-system checks that turn odd
 * entries into FileError messages naming the store. SaveNonDestructiveEdits decides per save
 * whether the chain file is written, kept or deleted and whether the parameter file is written,
 * then points the photo's index entry at its key. ReadStoredEdits falls back from a photo's own
 * key to the key its index entry names, and AdoptStoredEdits copies such found files under the own
 * key.
 */
#include "core/store/edit_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <span>

#include "core/util/error.h"
#include "core/util/file_io.h"
#include "core/util/path.h"

namespace vantrel {
namespace {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  // An unset or empty HOME gives "/", so the paths built from it stay absolute.
  return home && *home ? std::string(home) : std::string("/");
}

// One line of user-dirs.dirs: XDG_DOCUMENTS_DIR="$HOME/Documents" (a shell assignment; only a
// leading $HOME is expanded, as the desktop's own tools do).
std::optional<std::string> DocumentsFromUserDirs(const std::string& file) {
  // A missing or unreadable file yields no lines and so nullopt.
  std::ifstream in(file);
  std::string line;
  const std::string prefix = "XDG_DOCUMENTS_DIR=";
  std::optional<std::string> found;
  while (std::getline(in, line)) {
    const size_t start = line.find_first_not_of(" \t");
    // Leading blanks are allowed; comment lines and other variables are skipped.
    if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0) continue;
    std::string value = line.substr(start + prefix.size());
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t'))
      value.pop_back();
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // Example: with HOME=/home/u, the value "$HOME/Docs/" in quotes becomes "/home/u/Docs" once
    // the quotes and the trailing slash are removed.
    if (value.rfind("$HOME", 0) == 0) {
      value = HomeFolder() + value.substr(5);
    } else if (value.empty() || value.front() != '/') {
      continue;  // only absolute paths and $HOME-relative ones are valid there
    }
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    found = value;  // the last assignment wins, as in a shell
  }
  return found;
}

// The file helpers say "Cannot write "PATH": REASON"; the store keeps the reason and names
// itself, so the user learns which folder is at fault.
std::string ReasonOf(const FileError& e) {
  const std::string text = e.what();
  // The text after the last ": " is the reason: Cannot write "/x": Permission denied gives
  // "Permission denied".
  const size_t colon = text.rfind(": ");
  return colon == std::string::npos ? text : text.substr(colon + 2);
}

}  // namespace

bool IsStoreKey(const std::string& key) {
  // Lower-case hexadecimal digits are rejected, so a key must be in upper case.
  if (key.size() != 32) return false;
  for (char c : key)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

std::string UserDocumentsFolder() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored in favour of ~/.config.
  const std::string config = configHome && *configHome && configHome[0] == '/'
                                 ? std::string(configHome)
                                 : HomeFolder() + "/.config";
  if (auto documents = DocumentsFromUserDirs(config + "/user-dirs.dirs")) return *documents;
  return JoinPath(HomeFolder(), "Documents");
}

std::string DefaultSamplesFolder() { return JoinPath(UserDocumentsFolder(), "Vantrel"); }

std::string DefaultEditStoreFolder() { return JoinPath(DefaultSamplesFolder(), "NDE"); }

EditStore::EditStore() : folder_(DefaultEditStoreFolder()) {}

EditStore::EditStore(std::string folder) : folder_(std::move(folder)) {}

EditStorePaths EditStore::PathsFor(const std::string& key) const {
  // An empty key yields two empty paths, which ReadFileIfExists treats as absent.
  if (key.empty()) return {};
  return {JoinPath(folder_, key + kEditChainExtension),
          JoinPath(folder_, key + kEditRawParamsExtension)};
}

void EditStore::CreateFolder() const {
  if (folder_.empty()) throw FileError("Cannot create the edit store folder: no folder given");
  std::string partial;
  size_t start = 0;
  // Each prefix ending before a '/' is made in turn: "/a/b" tries "/a" and then "/a/b"; the empty
  // prefix before a leading '/' is skipped.
  while (start <= folder_.size()) {
    size_t end = folder_.find('/', start);
    if (end == std::string::npos) end = folder_.size();
    partial = folder_.substr(0, end);
    if (!partial.empty() && !FolderExists(partial)) {
      // EEXIST is tolerated because another process may create the same folder between the check
      // and mkdir.
      if (::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST)
        throw FileError("Cannot create the edit store folder \"" + folder_ + "\": " +
                        std::strerror(errno));
    }
    start = end + 1;
  }
  // Confirms the outcome: a last component that exists as a file gives EEXIST, passes the loop,
  // and is caught only here.
  if (!FolderExists(folder_))
    throw FileError("Cannot create the edit store folder \"" + folder_ + "\"");
}

void EditStore::WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) const {
  // Checked first so that the message names the real cause rather than a temporary file.
  if (!FolderExists(FolderOf(path)))
    throw FileError("Cannot write the edit store file \"" + path +
                    "\": the edit store folder does not exist");
  try {
    // Errors of the atomic write are re-thrown with the store's own wording and only the helper's
    // reason.
    WriteFileAtomic(path, std::span<const uint8_t>(bytes.data(), bytes.size()));
  } catch (const FileError& e) {
    throw FileError("Cannot write the edit store file \"" + path + "\": " + ReasonOf(e));
  }
}

std::optional<std::vector<uint8_t>> EditStore::ReadFileIfExists(const std::string& path) const {
  if (path.empty()) return std::nullopt;
  struct stat st;
  // lstat first, so a link is seen as a link and a broken one is reported instead of being taken
  // as absent.
  if (::lstat(path.c_str(), &st) != 0) {
    // No entry, or no usable folder: FolderProblem() tells about the folder, once.
    if (errno == ENOENT || errno == ENOTDIR || errno == EACCES) return std::nullopt;
    throw FileError("Cannot read the edit store entry \"" + path + "\": " + std::strerror(errno));
  }
  // stat follows the link and overwrites st, so the checks below judge the link's target.
  if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0)
    throw FileError("The edit store entry \"" + path + "\" is a broken link");
  if (!S_ISREG(st.st_mode))
    throw NotRegularFileError("The edit store entry \"" + path + "\" is not a regular file (" +
                              (S_ISDIR(st.st_mode) ? "a directory" : S_ISFIFO(st.st_mode) ? "a FIFO"
                               : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device" : "not a file") +
                              ")");
  // Only a regular file, direct or behind a link, reaches the read.
  return ReadWholeFile(path);
}

std::string EditStore::IndexPathFor(const std::string& imageDataKey) const {
  // Rejecting non-keys keeps every built path inside the index folder: FOLDER/index/KEY.ndei with
  // KEY of 32 digits.
  if (!IsStoreKey(imageDataKey)) return {};
  return JoinPath(JoinPath(folder_, kImageDataIndexFolder), imageDataKey + kImageDataIndexExtension);
}

void EditStore::RecordImageData(const std::string& imageDataKey, const std::string& md5Key) const {
  if (!IsStoreKey(imageDataKey) || !IsStoreKey(md5Key)) return;
  // Reading first means returning to a photo already recorded costs one read and no atomic write.
  if (LookUpImageData(imageDataKey) == md5Key) return;  // no write for every change of photo
  const std::string index = JoinPath(folder_, kImageDataIndexFolder);
  // Only the index folder itself is created; a missing store folder makes mkdir fail with ENOENT,
  // which throws.
  if (!FolderExists(index) && ::mkdir(index.c_str(), 0777) != 0 && errno != EEXIST)
    throw FileError("Cannot create the edit store folder \"" + index + "\": " + std::strerror(errno));
  const std::string line = md5Key + "\n";
  WriteFile(IndexPathFor(imageDataKey), std::vector<uint8_t>(line.begin(), line.end()));
}

std::string EditStore::LookUpImageData(const std::string& imageDataKey) const {
  const std::string path = IndexPathFor(imageDataKey);
  if (path.empty()) return {};
  // Opened without blocking and read only when it is a regular file: a FIFO or a device put
  // there must not hang the opening of a photo. An entry is 33 bytes; a longer file is not one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat st;
  char buffer[40];
  ssize_t n = -1;
  // One read of at most 40 bytes suffices: a valid entry is 33, a longer file reads more and is
  // rejected below, and n stays -1 when fstat fails or the entry is not a regular file.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (n < 0) return {};
  const std::string text(buffer, static_cast<size_t>(n));
  // Exactly 32 key characters and a line end; an empty file, a "\r\n" ending or a missing line end
  // gives "".
  if (text.size() != 33 || text[32] != '\n') return {};
  std::string key = text.substr(0, 32);
  return IsStoreKey(key) ? key : std::string();
}

std::string EditStore::FolderProblem() const {
  const std::string name = "The edit store folder \"" + folder_ + "\"";
  struct stat st;
  // stat follows links, so a link to a folder counts as the folder.
  if (folder_.empty() || ::stat(folder_.c_str(), &st) != 0) {
    if (folder_.empty() || errno == ENOENT) return name + " does not exist";
    return name + " cannot be read: " + std::strerror(errno);
  }
  if (!S_ISDIR(st.st_mode)) return name + " is not a folder";
  // Opening the directory tests read permission and access(X_OK) tests that the names inside can
  // be reached; either failure reports errno's reason.
  const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return name + " cannot be read: " + std::strerror(errno);
  ::close(fd);
  if (::access(folder_.c_str(), X_OK) != 0) return name + " cannot be read: " + std::strerror(errno);
  return {};
}

SaveEditsResult SaveNonDestructiveEdits(const EditStore& store, const OpenPhotoEdits& photo,
                                        const std::function<std::vector<uint8_t>()>& chainFileBytes,
                                        const std::function<std::vector<uint8_t>()>& paramsFileBytes) {
  SaveEditsResult result;
  // With no key or no image every flag stays false and neither producer is called.
  if (photo.key.empty() || !photo.hasImage) return result;
  const EditStorePaths paths = store.PathsFor(photo.key);
  bool chainKept = false;
  if (photo.anyEffectEnabled) {
    // Stepping through photos stores each one left; a chain that is already there byte for
    // byte is not written again (an atomic write flushes to the disk, and the window redraws
    // the edited thumbnail of every photo whose chain was written).
    std::vector<uint8_t> bytes = chainFileBytes();
    std::optional<std::vector<uint8_t>> stored;
    try {
      // A failed read, such as a directory or FIFO in the file's place, counts as no stored chain,
      // so the write below is tried and reports its own reason.
      stored = store.ReadFileIfExists(paths.chain);
    } catch (const FileError&) {
      // Not a file: writing replaces it, or says why it cannot.
    }
    // Example: a chain unchanged since the last save sets chainKept, skips the write, and still
    // refreshes the index entry below.
    if (stored && *stored == bytes) {
      chainKept = true;
    } else {
      store.WriteFile(paths.chain, bytes);
      result.chainWritten = true;
    }
  } else if (FileExists(paths.chain)) {
    try {
      RemoveFileIfExists(paths.chain);
    } catch (const FileError& e) {
      throw FileError("Cannot delete the edit store file \"" + paths.chain + "\": " + ReasonOf(e));
    }
    result.chainDeleted = true;
  }
  // The parameter producer runs only here; a RAW photo whose options did not change leaves
  // KEY.nder as it was.
  if (photo.isRaw && photo.rawSettingsChanged) {
    store.WriteFile(paths.rawParams, paramsFileBytes());
    result.rawParamsWritten = true;
    result.clearRawSettingsChanged = true;
  }
  // A save that only deleted the chain leaves the index alone; RecordImageData itself skips an
  // empty or malformed image-data key.
  if (result.chainWritten || chainKept || result.rawParamsWritten)
    store.RecordImageData(photo.imageDataKey, photo.key);
  return result;
}

StoredEdits ReadStoredEdits(const EditStore& store, const std::string& key, bool isRaw) {
  StoredEdits edits;
  if (key.empty()) return edits;
  edits.paths = store.PathsFor(key);
  // The parameters are read before the chain, so a non-file KEY.nder throws before the chain is
  // looked at.
  if (isRaw) edits.rawParams = store.ReadFileIfExists(edits.paths.rawParams);
  edits.chain = store.ReadFileIfExists(edits.paths.chain);
  return edits;
}

StoredEdits ReadStoredEdits(const EditStore& store, const PhotoKeys& keys, bool isRaw) {
  StoredEdits own = ReadStoredEdits(store, keys.md5, isRaw);
  // Any file under the photo's own key wins over the index, even when only one of the two exists.
  if (keys.md5.empty() || FileExists(own.paths.chain) || FileExists(own.paths.rawParams)) return own;
  const std::string other = store.LookUpImageData(keys.imageData);
  // An entry naming the photo's own key would only repeat the read just done.
  if (other.empty() || other == keys.md5) return own;
  StoredEdits found = ReadStoredEdits(store, other, isRaw);
  if (!found.chain && !found.rawParams) return own;  // a stale entry
  found.viaIndex = true;
  return found;
}

void AdoptStoredEdits(const EditStore& store, const StoredEdits& edits, const std::string& md5Key) {
  if (!edits.viaIndex || md5Key.empty()) return;
  const EditStorePaths own = store.PathsFor(md5Key);
  // Only the files present are written under the own key, parameters first; nothing under the
  // other key is removed and the index entry is not changed here.
  if (edits.rawParams) store.WriteFile(own.rawParams, *edits.rawParams);
  if (edits.chain) store.WriteFile(own.chain, *edits.chain);
}

}  // namespace vantrel
