/*
 * Reads and rewrites the rating, colour label and keyword properties of an XMP packet through
 * exiv2. Decode turns the text into an XmpData list: blank text gives an empty list, and XML that
 * does not parse or holds no RDF throws DamagedXmp. The readers accept only values of the expected
 * shape. The writers first erase a property's whole key family, so no old array items or structure
 * fields survive next to the new value. ReadXmpTagFields and EditXmpTags turn any other exiv2
 * exception into DamagedXmp, and EditXmpTags writes the edited list in compact form, without a
 * packet wrapper, behind an XML declaration.
 */
#include "core/culling/tags_xmp.h"

#include <exiv2/exiv2.hpp>

#include "core/params/exiv2_setup.h"
#include "core/util/error.h"

namespace vantrel {
namespace {

constexpr char kRatingKey[] = "Xmp.xmp.Rating";
constexpr char kLabelKey[] = "Xmp.xmp.Label";
constexpr char kFlatKey[] = "Xmp.dc.subject";
constexpr char kHierarchyKey[] = "Xmp.lr.hierarchicalSubject";
constexpr std::string_view kRdfNamespace = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

// One leading UTF-8 byte-order mark is skipped, so a packet holding only that and whitespace
// counts as blank and decodes to no properties instead of failing the parse.
bool IsBlank(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// A key and everything exiv2 files under it (array items "KEY[1]", structure fields "KEY/...").
bool InFamily(const std::string& key, std::string_view family) {
  // With family "Xmp.dc.subject", the keys "Xmp.dc.subject" and "Xmp.dc.subject[2]" match but
  // "Xmp.dc.subjectX" does not, because the character after the prefix must be '[' or '/'; a key
  // shorter than the family fails the compare.
  return key.compare(0, family.size(), family) == 0 &&
         (key.size() == family.size() || key[family.size()] == '[' || key[family.size()] == '/');
}

// True only for a strictly longer key of the family, that is an array item or structure field
// under it; the bare key alone never counts.
bool HasMembers(const Exiv2::XmpData& data, std::string_view family) {
  for (const Exiv2::Xmpdatum& d : data) {
    const std::string key = d.key();
    if (key.size() > family.size() && InFamily(key, family)) return true;
  }
  return false;
}

// erase returns the following iterator, so the loop advances only when nothing was removed, which
// keeps the iterator valid while deleting.
void EraseFamily(Exiv2::XmpData& data, std::string_view family) {
  for (auto it = data.begin(); it != data.end();) {
    if (InFamily(it->key(), family))
      it = data.erase(it);
    else
      ++it;
  }
}

// The items of a bag (or of a sequence, or the one text a careless writer left instead).
std::optional<std::vector<std::string>> ItemsOf(const Exiv2::XmpData& data, const char* key) {
  const auto it = data.findKey(Exiv2::XmpKey(key));
  if (it == data.end()) return std::nullopt;
  // Absence is the only nullopt; a present property of another type, or whose items are all empty,
  // gives an empty vector, which the caller still reports as keywords present.
  std::vector<std::string> items;
  const Exiv2::Value& v = it->value();
  const Exiv2::TypeId type = v.typeId();
  if (type == Exiv2::xmpBag || type == Exiv2::xmpSeq || type == Exiv2::xmpAlt) {
    for (long i = 0; i < v.count(); ++i) {
      std::string item = v.toString(i);
      // Empty items are dropped, so a bag holding one empty string reads as no items.
      if (!item.empty()) items.push_back(std::move(item));
    }
  } else if (type == Exiv2::xmpText && !HasMembers(data, key)) {
    // (A text with members is exiv2's note of a structure's type, not a value.)
    std::string item = v.toString();
    if (!item.empty()) items.push_back(std::move(item));
  }
  return items;
}

// Only plain text counts: an array, or a text that marks a structure, gives nullopt, so for
// example a Rating stored as a bag reads as absent.
std::optional<std::string> TextOf(const Exiv2::XmpData& data, const char* key) {
  const auto it = data.findKey(Exiv2::XmpKey(key));
  if (it == data.end() || it->value().typeId() != Exiv2::xmpText || HasMembers(data, key))
    return std::nullopt;
  return it->value().toString();
}

Exiv2::XmpData Decode(std::string_view packet) {
  PrepareExiv2();
  Exiv2::XmpData data;
  if (IsBlank(packet)) return data;
  // A nonzero result means the XML did not parse.
  if (Exiv2::XmpParser::decode(data, std::string(packet)) != 0)
    throw DamagedXmp{"not well-formed XMP"};
  // XML that is not XMP at all parses into nothing; it is not ours to replace.
  if (data.empty() && packet.find(kRdfNamespace) == std::string_view::npos)
    throw DamagedXmp{"no XMP in it"};
  return data;
}

void SetText(Exiv2::XmpData& data, const char* key, const std::string& text) {
  // Erasing first removes array items or structure fields under the key, which add alone would
  // leave beside the new text.
  EraseFamily(data, key);
  Exiv2::XmpTextValue value(text);
  data.add(Exiv2::XmpKey(key), &value);
}

void SetBag(Exiv2::XmpData& data, const char* key, const std::vector<std::string>& items) {
  EraseFamily(data, key);
  Exiv2::XmpArrayValue bag(Exiv2::xmpBag);
  // Each item becomes one bag element; an empty list still adds an empty bag under the key.
  for (const std::string& item : items) bag.read(item);
  data.add(Exiv2::XmpKey(key), &bag);
}

}  // namespace

// A NUL byte or a UTF-16 byte-order mark means a wide encoding in which the ASCII names cannot be
// found, so the test answers true rather than risk missing fields.
bool MayHoldTagFields(std::string_view packet) {
  // Wide forms: the names are not there as bytes.
  if (packet.find('\0') != std::string_view::npos) return true;
  if (packet.substr(0, 2) == "\xFE\xFF" || packet.substr(0, 2) == "\xFF\xFE") return true;
  // The search uses bare local names, so a match inside any other text also passes; a false
  // positive costs only a full parse.
  for (std::string_view name : {"Rating", "Label", "subject", "hierarchicalSubject"})
    if (packet.find(name) != std::string_view::npos) return true;
  return false;
}

XmpTagFields ReadXmpTagFields(std::string_view packet) {
  XmpTagFields fields;
  try {
    const Exiv2::XmpData data = Decode(packet);
    if (const auto rating = TextOf(data, kRatingKey)) fields.rating = RatingOfXmpText(*rating);
    if (const auto label = TextOf(data, kLabelKey)) fields.label = ColourLabelOfXmpText(*label);
    auto flat = ItemsOf(data, kFlatKey);
    auto hierarchical = ItemsOf(data, kHierarchyKey);
    // Keywords are present if either bag exists, even an empty one; a missing bag leaves its side
    // of PhotoKeywords at its default.
    if (flat || hierarchical) {
      fields.keywords.emplace();
      if (flat) fields.keywords->flat = std::move(*flat);
      if (hierarchical) fields.keywords->hierarchical = std::move(*hierarchical);
    }
  } catch (const DamagedXmp&) {
    // Rethrown unchanged to keep Decode's specific reason, before the catch-all below replaces
    // every other exception.
    throw;
  } catch (...) {
    // exiv2 throws for keys it cannot form from what the packet declares.
    throw DamagedXmp{"XMP that cannot be read"};
  }
  return fields;
}

std::string EditXmpTags(std::string_view packet, const XmpTagEdit& edit) {
  std::string out;
  try {
    Exiv2::XmpData data = Decode(packet);
    // The rating is written as decimal text, e.g. 3 becomes "3".
    if (edit.rating == FieldEdit::Write)
      SetText(data, kRatingKey, std::to_string(edit.ratingValue));
    if (edit.rating == FieldEdit::Remove) EraseFamily(data, kRatingKey);
    if (edit.label == FieldEdit::Write) SetText(data, kLabelKey, edit.labelText);
    if (edit.label == FieldEdit::Remove) EraseFamily(data, kLabelKey);
    // Both Write and Remove clear both keyword families, so a Write with no hierarchical items
    // also drops an existing hierarchy bag.
    if (edit.keywords != FieldEdit::Keep) {
      EraseFamily(data, kFlatKey);
      EraseFamily(data, kHierarchyKey);
    }
    if (edit.keywords == FieldEdit::Write) {
      SetBag(data, kFlatKey, edit.keywordsValue.flat);
      if (!edit.keywordsValue.hierarchical.empty())
        SetBag(data, kHierarchyKey, edit.keywordsValue.hierarchical);
    }
    // A failed encode raises Error, which the handler below passes through rather than turning
    // into DamagedXmp.
    if (Exiv2::XmpParser::encode(
            out, data, Exiv2::XmpParser::omitPacketWrapper | Exiv2::XmpParser::useCompactFormat) !=
        0)
      throw Error("The XMP data could not be written");
  } catch (const DamagedXmp&) {
    throw;
  } catch (const Error&) {
    throw;
  } catch (...) {
    throw DamagedXmp{"XMP that cannot be read"};
  }
  // exiv2 writes nothing for no properties; a sidecar still holds a packet, empty.
  if (out.empty())
    out = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n <rdf:RDF xmlns:rdf=\"" +
          std::string(kRdfNamespace) + "\"/>\n</x:xmpmeta>";
  // The declaration is added here because the packet wrapper is left out; the text ends with a
  // newline.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + out + "\n";
}

}  // namespace vantrel
