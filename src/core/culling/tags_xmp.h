#pragma once
// The culling fields of one XMP packet (a sidecar's text or the packet embedded in a photo),
// read and changed through exiv2's XMP support.
//
// Reading tells which fields the packet holds at all, since a photo's fields are taken each from
// the first of its sources that holds it (photo_culling.h). Changing a packet touches only the
// fields named: every other namespace and property (another program's edit history, tags,
// face regions, its own structures) is written back as exiv2 read it.
#include <optional>
#include <string>
#include <string_view>

#include "core/culling/photo_tags.h"

namespace vantrel {

struct XmpTagFields {
  std::optional<int> rating;              // xmp:Rating, when it holds a number
  std::optional<ColourLabel> label;       // xmp:Label, when present (None for any other text)
  std::optional<PhotoKeywords> keywords;  // when dc:subject or lr:hierarchicalSubject is present
  bool Empty() const { return !rating && !label && !keywords; }
};

// Thrown for a packet that cannot be read, with a short reason ("not well-formed XMP"); the
// caller names the file it came from.
struct DamagedXmp {
  std::string reason;
};

// Whether the packet can hold any of the fields at all: their property names must appear in it.
// A cheap test before the parse, which costs far more (about 10 µs a property); packets in
// UTF-16 or UTF-32 always pass.
bool MayHoldTagFields(std::string_view packet);

// The fields of a packet. Throws DamagedXmp when exiv2 cannot parse it, or when it is XML
// without any RDF in it; blank text holds nothing.
XmpTagFields ReadXmpTagFields(std::string_view packet);

// One field of an edit: left as the packet has it, written, or taken out.
enum class FieldEdit : uint8_t { Keep, Write, Remove };

struct XmpTagEdit {
  FieldEdit rating = FieldEdit::Keep;
  int ratingValue = kRatingUnrated;
  FieldEdit label = FieldEdit::Keep;
  std::string labelText;  // written as it is ("" says "no label" over a label below)
  FieldEdit keywords = FieldEdit::Keep;
  PhotoKeywords keywordsValue;  // written as both bags; an empty flat bag is written as one
                                // (it says "no keywords" over keywords below), an empty
                                // hierarchy bag is left out
};

// The sidecar text after the edit: `packet` (blank for a new sidecar) with the fields changed,
// serialised by exiv2 after an XML declaration. Throws DamagedXmp as ReadXmpTagFields.
std::string EditXmpTags(std::string_view packet, const XmpTagEdit& edit);

}  // namespace vantrel
