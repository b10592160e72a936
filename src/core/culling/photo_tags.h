#pragma once
// What a photographer marks while culling, in the forms other photo programs read and write in
// XMP: the rating (xmp:Rating: 1 to 5 stars, 0 unrated, -1 rejected), a colour label (xmp:Label,
// one of five English colour names; any other text means no label) and keywords, kept as a flat
// bag (dc:subject) and as hierarchies "A|B|C" (lr:hierarchicalSubject).
//
// Keywords are kept in step the way photo libraries do it: a keyword added as "A|B|C" goes into
// the hierarchies as it is and each of its levels into the flat bag (so a program that reads
// only dc:subject finds the photo under "B" as well as under "C"); a plain keyword "K" is the
// one-level hierarchy "K". Removing a hierarchy removes it and each of its levels from the flat
// bag unless another hierarchy still has that level. The keywords a user sees are the
// hierarchies followed by the flat keywords no hierarchy names.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

inline constexpr int kRatingRejected = -1;
inline constexpr int kRatingUnrated = 0;
inline constexpr int kRatingHighest = 5;

enum class ColourLabel : uint8_t { None, Red, Yellow, Green, Blue, Purple };

// "Red", "Yellow", "Green", "Blue", "Purple"; "" for None.
std::string_view ColourLabelName(ColourLabel label);
// One of the five names (ASCII case ignored), nullopt for anything else.
std::optional<ColourLabel> ColourLabelFromName(std::string_view name);
// What an xmp:Label text means: the colour it names, None for any other text ("None", "", a
// label name of another language).
ColourLabel ColourLabelOfXmpText(std::string_view text);

// An xmp:Rating text as a rating: a decimal number (XMP's "Real"), rounded to the nearest whole
// star; any negative value is a rejection and anything above 5 is 5. nullopt when the text is
// not a number.
std::optional<int> RatingOfXmpText(std::string_view text);

struct PhotoKeywords {
  std::vector<std::string> flat;          // dc:subject, in stored order
  std::vector<std::string> hierarchical;  // lr:hierarchicalSubject, in stored order

  bool Empty() const { return flat.empty() && hierarchical.empty(); }
  bool operator==(const PhotoKeywords&) const = default;

  // The hierarchies, then each flat keyword that is not a level of one of them.
  std::vector<std::string> Shown() const;
  // `keyword` as NormaliseKeyword gives it. Adding one already there, or removing one that is
  // not, changes nothing.
  void Add(const std::string& keyword);
  void Remove(const std::string& keyword);
};

// A keyword as typed, in the stored form: the spaces around each level of "A | B" dropped.
// Throws vantrel::Error for an empty keyword or level ("A||B"), for control characters and for
// text that is not UTF-8 (XMP could not hold them).
std::string NormaliseKeyword(std::string_view keyword);

struct PhotoTags {
  int rating = kRatingUnrated;
  ColourLabel label = ColourLabel::None;
  PhotoKeywords keywords;
  bool operator==(const PhotoTags&) const = default;
};

// Which photos a selection keeps (the export's --min-rating and --label, the browser's filters).
struct TagFilter {
  std::optional<int> minRating;     // 0 to 5: at least this rating; a rejected photo never passes
  std::vector<ColourLabel> labels;  // any of these labels; empty: any label or none
  bool Passes(const PhotoTags& tags) const;
};

}  // namespace vantrel
