// vantrel-cli store reindex FOLDER... : records the image-data index entries of photos whose edits
// are in the store, so that they survive another program's rewrite of the photos' metadata.
#include <algorithm>
#include <filesystem>
#include <ostream>

#include "cli/args.h"
#include "cli/command.h"
#include "cli/file_checks.h"
#include "core/io/image_io.h"
#include "core/store/edit_store.h"
#include "core/store/md5.h"
#include "core/util/error.h"
#include "core/util/file_io.h"

namespace vantrel::cli {
namespace {

// `folders` is the whole positional list. Entry 0 is the mode word "reindex" and the folders
// follow it.
int Reindex(const EditStore& store, const std::vector<std::string>& folders, Context& context) {
  int failed = 0;
  int photos = 0;
  int withEdits = 0;
  int recorded = 0;
  // Starting at 1 skips the mode word that RunStore left at the front.
  for (size_t f = 1; f < folders.size(); ++f) {
    const std::string& folder = folders[f];
    std::vector<std::string> names;
    std::error_code error;
    // Iteration stops at the first error. A folder that fails partway is reported as a whole and
    // none of its photos are processed.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      std::error_code kind;
      // Only regular files directly in the folder with a readable extension are taken; sub-folders
      // are not walked.
      if (it->is_regular_file(kind) && IsReadableExtension(it->path().native())) names.push_back(it->path().native());
    }
    // A folder that cannot be listed counts as one failure, and the remaining folders are still
    // processed.
    if (error) {
      ++failed;
      context.err << "vantrel-cli store: " << NameInLine(folder) << ": " << OneLine(error.message()) << "\n";
      continue;
    }
    // Sorting gives a stable processing and output order regardless of the directory's own order.
    std::sort(names.begin(), names.end());
    for (const std::string& photo : names) {
      ++photos;
      try {
        // Both keys come from the photo's bytes. A photo that cannot be opened or read throws
        // Error and is counted as failed below.
        const PhotoKeys keys = ComputePhotoKeys(OpenPhotoFile(photo)->Bytes());
        const EditStorePaths paths = store.PathsFor(keys.md5);
        // Only photos with a stored chain or stored raw parameters under their MD5 key count as
        // edited; the rest are skipped silently.
        if (!FileExists(paths.chain) && !FileExists(paths.rawParams)) continue;
        ++withEdits;
        // A photo with no image-data key has nothing to index. An entry that already maps to this
        // MD5 is left as it is, so a second run records nothing new.
        if (keys.imageData.empty() || store.LookUpImageData(keys.imageData) == keys.md5) continue;
        store.RecordImageData(keys.imageData, keys.md5);
        ++recorded;
        context.out << "recorded " << NameInLine(photo) << "\n";
      } catch (const Error& e) {
        ++failed;
        context.err << "vantrel-cli store: " << NameInLine(photo) << ": " << OneLine(e.what()) << "\n";
      }
    }
  }
  // The summary goes to standard output even when some folders or photos failed.
  context.out << photos << " photos, " << withEdits << " with stored edits, " << recorded
              << " index entries recorded\n";
  // Exit status 1 when any folder or photo failed, else 0.
  return failed ? 1 : 0;
}

// The first positional is the mode. Only "reindex" exists and it needs at least one folder after
// it.
int RunStore(const std::vector<std::string>& arguments, Context& context) {
  const Args args(arguments, {"--store"}, {});
  args.ExpectPositional(1, -1);
  const std::string& mode = args.Positional()[0];
  if (mode != "reindex") throw UsageError{"unknown mode \"" + mode + "\" (reindex)"};
  if (args.Positional().size() < 2) throw UsageError{"store reindex needs at least one FOLDER"};
  // The store is chosen and checked before any folder is read, so a bad --store fails with no
  // output.
  const EditStore store = ChooseEditStore(args);
  return Reindex(store, args.Positional(), context);
}

}  // namespace

VANTREL_CLI_COMMAND("store", "store reindex [--store DIR] FOLDER...",
                    "Records the image-data index entries of the photos in FOLDERs whose edits are stored.",
                    "  reindex FOLDER...  every photo directly in each FOLDER whose edits are stored under its\n"
                    "                     MD5 key gets its index entry (one line per entry recorded), so\n"
                    "                     its edits are found again after another program rewrites its\n"
                    "                     metadata\n"
                    "  --store DIR        the edit store (default: the desktop program's)\n",
                    RunStore);

}  // namespace vantrel::cli
