// vantrel-cli tag: a photo's rating, colour label and keywords, written into its XMP sidecar
// (never into the photo) where every other photo program reads them.
#include <algorithm>
#include <ostream>

#include "cli/args.h"
#include "cli/command.h"
#include "core/culling/photo_culling.h"
#include "core/util/error.h"

namespace vantrel::cli {
namespace {

// Everything asked is checked before the first file is touched.
TagChange ParseChange(const Args& args) {
  // Fields left unset in `change` mean "leave as it is", which is why at least one must be set
  // (see Empty below).
  TagChange change;
  // Each Has is turned into 0 or 1 and summed. Any two of the three rating options together give 2
  // and are refused.
  if (int(args.Has("--rating")) + int(args.Has("--reject")) + int(args.Has("--unrate")) > 1)
    throw ArgumentError{"--rating, --reject and --unrate exclude each other"};
  if (const auto text = args.Value("--rating")) {
    // Exactly one character from '0' to '5'. "10" is refused by its length and "-1" by its first
    // character, so --reject is the only way to the rejected rating.
    if (text->size() != 1 || (*text)[0] < '0' || (*text)[0] > '5')
      throw ArgumentError{"bad value \"" + *text +
                          "\" for --rating (0 to 5 stars; --reject rejects)"};
    // For example, '3' - '0' gives 3 stars.
    change.rating = (*text)[0] - '0';
  }
  // Only one of these can be present after the exclusivity check, so their order does not matter.
  if (args.Has("--reject")) change.rating = kRatingRejected;
  if (args.Has("--unrate")) change.rating = kRatingUnrated;

  // Same exclusivity rule as the rating options.
  if (args.Has("--label") && args.Has("--no-label"))
    throw ArgumentError{"--label and --no-label exclude each other"};
  if (const auto name = args.Value("--label")) {
    // The lookup yields an empty result for an unknown name, and that case is refused below.
    change.label = ColourLabelFromName(*name);
    if (!change.label)
      throw ArgumentError{"unknown label \"" + *name +
                          "\" for --label (Red, Yellow, Green, Blue or Purple)"};
  }
  // No-label is an explicit value, distinct from leaving the label untouched.
  if (args.Has("--no-label")) change.label = ColourLabel::None;

  // Each keyword is normalised here. A normalisation error is rethrown as an ArgumentError naming
  // the option it came from.
  auto keywords = [&](const char* option) {
    std::vector<std::string> out;
    for (const std::string& k : args.Values(option)) {
      try {
        out.push_back(NormaliseKeyword(k));
      } catch (const Error& e) {
        throw ArgumentError{std::string(e.what()) + " (" + option + ")"};
      }
    }
    return out;
  };
  change.addKeywords = keywords("--add-keyword");
  change.removeKeywords = keywords("--remove-keyword");
  // The comparison runs on normalised keywords, so two spellings that normalise alike are also
  // caught as both added and removed.
  for (const std::string& k : change.addKeywords)
    if (std::find(change.removeKeywords.begin(), change.removeKeywords.end(), k) !=
        change.removeKeywords.end())
      throw ArgumentError{"the keyword \"" + k + "\" is both added and removed"};
  // A command with no change at all is a usage error, so no photo is touched to no purpose.
  if (change.Empty())
    throw UsageError{
        "nothing to change (--rating, --reject, --unrate, --label, --no-label, --add-keyword, "
        "--remove-keyword)"};
  return change;
}

int RunTag(const std::vector<std::string>& arguments, Context& context) {
  const Args args(arguments, {"--rating", "--label", "--add-keyword", "--remove-keyword"},
                  {"--reject", "--unrate", "--no-label"});
  args.ExpectPositional(1, -1);
  // Every option is parsed and checked before the loop, so a bad value fails before the first
  // photo is touched.
  const TagChange change = ParseChange(args);
  int failed = 0;
  for (const std::string& photo : args.Positional()) {
    try {
      const TagWriteResult r = ChangePhotoTags(photo, change);
      // An empty `written` path means the sidecar already held the requested tags.
      if (r.written.empty())
        context.out << "unchanged " << NameInLine(photo) << "\n";
      else
        context.out << "tagged " << NameInLine(photo) << " -> " << NameInLine(r.written) << "\n";
    } catch (const Error& e) {
      // A failing photo is reported and the rest are still processed.
      ++failed;
      context.err << "vantrel-cli tag: " << NameInLine(photo) << ": " << OneLine(e.what()) << "\n";
    }
  }
  // Exit status 1 if any photo failed, else 0.
  return failed > 0 ? 1 : 0;
}

}  // namespace

// The option names in this usage text are also printed after every UsageError from ParseChange.
VANTREL_CLI_COMMAND(
    "tag",
    "tag [--rating N | --reject | --unrate] [--label NAME | --no-label] [--add-keyword K]... "
    "[--remove-keyword K]... FILE...",
    "Sets the rating, colour label and keywords of photos in their XMP sidecars (NAME.EXT.xmp).",
    "  --rating N            0 to 5 stars (0: unrated), xmp:Rating\n"
    "  --reject              rejected (xmp:Rating -1)\n"
    "  --unrate              unrated (xmp:Rating 0)\n"
    "  --label NAME          colour label Red, Yellow, Green, Blue or Purple (xmp:Label)\n"
    "  --no-label            no colour label\n"
    "  --add-keyword K       (repeatable) a keyword; \"A|B|C\" is a hierarchy, its levels join "
    "the\n"
    "                        flat keywords (dc:subject, lr:hierarchicalSubject)\n"
    "  --remove-keyword K    (repeatable) a keyword or hierarchy to take away (before the "
    "additions)\n"
    "  FILE...               the photos; each is read, never written: the change goes into\n"
    "                        NAME.EXT.xmp, or into NAME.xmp when only that exists and no other "
    "file\n"
    "                        is named NAME; other programs' data in the sidecar stays\n",
    RunTag);

}  // namespace vantrel::cli
