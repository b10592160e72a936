/*
 * Turns an XMP packet into a nested dictionary using Exiv2. After PrepareExiv2 the packet is
 * decoded, and each datum becomes a member named by its tagName. That member is placed inside a
 * group member named by its groupName, which is created on first use. Any exception clears the
 * partly filled dictionary, so callers get either the whole result or an empty one.
 */
#include "core/params/xmp_dictionary.h"

#include <exiv2/exiv2.hpp>

#include "core/params/exiv2_setup.h"

namespace vantrel {

namespace {

// Returns the value of the member with this key, appending an empty dictionary member when there
// is none; the pointer is fetched anew for each datum because a later append may move the vector.
DictValue* MemberOf(std::vector<DictMember>& members, const std::string& key) {
  for (DictMember& m : members)
    if (m.key == key) return &m.value;
  members.push_back({key, DictValue::Dict({})});
  return &members.back().value;
}

}  // namespace

TIEDictionary XmpToDictionary(const std::string& packet) {
  TIEDictionary dict;
  if (packet.empty()) return dict;
  PrepareExiv2();
  try {
    Exiv2::XmpData data;
    // A nonzero decode result gives an empty dictionary.
    if (Exiv2::XmpParser::decode(data, packet) != 0) return dict;
    for (const Exiv2::Xmpdatum& d : data) {
      DictValue* group = MemberOf(dict.Members(), d.groupName());
      DictValue value;
      const Exiv2::Value& v = d.value();
      if (v.typeId() == Exiv2::langAlt) {
        const auto& alt = static_cast<const Exiv2::LangAltValue&>(v);
        std::vector<DictMember> langs;
        // A language alternative becomes a dictionary with one text member per language.
        for (const auto& [lang, text] : alt.value_) langs.push_back({lang, DictValue::Text(text)});
        value = DictValue::Dict(std::move(langs));
      } else if (v.typeId() == Exiv2::xmpBag || v.typeId() == Exiv2::xmpSeq || v.typeId() == Exiv2::xmpAlt) {
        std::vector<DictValue> items;
        // Bags, sequences and alternatives become a list with one text per item.
        for (long i = 0; i < v.count(); ++i) items.push_back(DictValue::Text(v.toString(i)));
        value = DictValue::List(std::move(items));
      } else {
        value = DictValue::Text(v.toString());
      }
      group->members.push_back({d.tagName(), std::move(value)});
    }
  } catch (...) {
    dict.Clear();
  }
  return dict;
}

}  // namespace vantrel
