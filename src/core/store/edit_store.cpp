#include "core/store/edit_store.h"

#include <sys/stat.h>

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
  return home && *home ? std::string(home) : std::string("/");
}

// One line of user-dirs.dirs: XDG_DOCUMENTS_DIR="$HOME/Documents" (a shell assignment; only a
// leading $HOME is expanded, as the desktop's own tools do).
std::optional<std::string> DocumentsFromUserDirs(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  const std::string prefix = "XDG_DOCUMENTS_DIR=";
  std::optional<std::string> found;
  while (std::getline(in, line)) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0) continue;
    std::string value = line.substr(start + prefix.size());
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t'))
      value.pop_back();
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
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
  const size_t colon = text.rfind(": ");
  return colon == std::string::npos ? text : text.substr(colon + 2);
}

}  // namespace

std::string UserDocumentsFolder() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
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
  if (key.empty()) return {};
  return {JoinPath(folder_, key + kEditChainExtension),
          JoinPath(folder_, key + kEditRawParamsExtension)};
}

void EditStore::CreateFolder() const {
  if (folder_.empty()) throw FileError("Cannot create the edit store folder: no folder given");
  std::string partial;
  size_t start = 0;
  while (start <= folder_.size()) {
    size_t end = folder_.find('/', start);
    if (end == std::string::npos) end = folder_.size();
    partial = folder_.substr(0, end);
    if (!partial.empty() && !FolderExists(partial)) {
      if (::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST)
        throw FileError("Cannot create the edit store folder \"" + folder_ + "\": " +
                        std::strerror(errno));
    }
    start = end + 1;
  }
  if (!FolderExists(folder_))
    throw FileError("Cannot create the edit store folder \"" + folder_ + "\"");
}

void EditStore::WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) const {
  // Checked first so that the message names the real cause rather than a temporary file.
  if (!FolderExists(FolderOf(path)))
    throw FileError("Cannot write the edit store file \"" + path +
                    "\": the edit store folder does not exist");
  try {
    WriteFileAtomic(path, std::span<const uint8_t>(bytes.data(), bytes.size()));
  } catch (const FileError& e) {
    throw FileError("Cannot write the edit store file \"" + path + "\": " + ReasonOf(e));
  }
}

std::optional<std::vector<uint8_t>> EditStore::ReadFileIfExists(const std::string& path) const {
  if (path.empty() || !FileExists(path)) return std::nullopt;
  return ReadWholeFile(path);
}

SaveEditsResult SaveNonDestructiveEdits(const EditStore& store, const OpenPhotoEdits& photo,
                                        const std::function<std::vector<uint8_t>()>& chainFileBytes,
                                        const std::function<std::vector<uint8_t>()>& paramsFileBytes) {
  SaveEditsResult result;
  if (photo.key.empty() || !photo.hasImage) return result;
  const EditStorePaths paths = store.PathsFor(photo.key);
  if (photo.anyEffectEnabled) {
    store.WriteFile(paths.chain, chainFileBytes());
    result.chainWritten = true;
  } else if (FileExists(paths.chain)) {
    try {
      RemoveFileIfExists(paths.chain);
    } catch (const FileError& e) {
      throw FileError("Cannot delete the edit store file \"" + paths.chain + "\": " + ReasonOf(e));
    }
    result.chainDeleted = true;
  }
  if (photo.isRaw && photo.rawSettingsChanged) {
    store.WriteFile(paths.rawParams, paramsFileBytes());
    result.rawParamsWritten = true;
    result.clearRawSettingsChanged = true;
  }
  return result;
}

StoredEdits ReadStoredEdits(const EditStore& store, const std::string& key, bool isRaw) {
  StoredEdits edits;
  if (key.empty()) return edits;
  edits.paths = store.PathsFor(key);
  if (isRaw) edits.rawParams = store.ReadFileIfExists(edits.paths.rawParams);
  edits.chain = store.ReadFileIfExists(edits.paths.chain);
  return edits;
}

}  // namespace vantrel
