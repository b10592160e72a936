// Ratings, labels and keywords from outside bytes: the walk to the XMP packet and EXIF rating
// inside a photo of any container (JPEG segments, TIFF directory 0, PNG chunks with deflated
// text, WebP chunks, ISO boxes with HEIF items and idat, RAF), and the same bytes as a sidecar
// through exiv2's XMP parser. A sidecar that parses is changed as a user would change it, and
// what is written must read back with exactly the fields written (else a change would leave a
// sidecar we ourselves call damaged).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/culling/embedded_tags.h"
#include "core/culling/photo_tags.h"
#include "core/culling/tags_xmp.h"
#include "core/util/error.h"

namespace {

using namespace vantrel;

void ReadPacket(std::string_view packet) {
  try {
    if (MayHoldTagFields(packet)) ReadXmpTagFields(packet);
  } catch (const DamagedXmp&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const EmbeddedTags embedded = ReadEmbeddedTagsFromBytes({data, size});
  if (embedded.exifRating && (*embedded.exifRating < 0 || *embedded.exifRating > 5)) std::abort();
  ReadPacket(embedded.xmp);

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    ReadXmpTagFields(text);
  } catch (const DamagedXmp&) {
    return 0;
  }
  // The last bytes choose the change; a keyword from the text when it is one.
  XmpTagEdit edit;
  const uint8_t choice = size > 0 ? data[size - 1] : 0;
  edit.rating = choice & 1 ? FieldEdit::Write : FieldEdit::Remove;
  edit.ratingValue = choice % 7 - 1;
  edit.label = choice & 2 ? FieldEdit::Write : FieldEdit::Remove;
  edit.labelText = choice & 4 ? "Purple" : "";
  edit.keywords = choice & 8 ? FieldEdit::Write : FieldEdit::Remove;
  std::string keyword = "A & B|<C>";
  try {
    keyword = NormaliseKeyword(text.substr(0, std::min<size_t>(size, 12)));
  } catch (const Error&) {
  }
  if (edit.keywords == FieldEdit::Write) edit.keywordsValue.Add(keyword);
  std::string written;
  try {
    written = EditXmpTags(text, edit);
  } catch (const DamagedXmp&) {
    return 0;  // exiv2 read it for the fields but cannot take it apart to change it
  } catch (const Error&) {
    return 0;
  }
  XmpTagFields again;
  try {
    again = ReadXmpTagFields(written);
  } catch (const DamagedXmp&) {
    std::abort();
  }
  if (edit.rating == FieldEdit::Write ? again.rating != edit.ratingValue : again.rating.has_value())
    std::abort();
  if (edit.label == FieldEdit::Write
          ? again.label != (edit.labelText.empty() ? ColourLabel::None : ColourLabel::Purple)
          : again.label.has_value())
    std::abort();
  if (edit.keywords == FieldEdit::Write ? !again.keywords || *again.keywords != edit.keywordsValue
                                        : again.keywords.has_value())
    std::abort();
  return 0;
}
