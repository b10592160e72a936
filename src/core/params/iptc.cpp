/*
 * Holds IPTC-IIM data items as record, dataset and raw value bytes in file order, converting texts
 * between UTF-8 and Windows-1252 only when they are added or read. Every mutating method sets
 * userChanged_, including a plain Assign. ParseIPTCBlock and BuildIPTCBlock turn the 0x1C-tagged
 * binary form into items and back again. ReadIPTCField is the lookup used for display, and it
 * joins repeated keyword items.
 */
#include "core/params/iptc.h"

#include "core/util/text.h"

namespace vantrel {

void TIEIPTCInfoList::AddStringItem(int32_t record, int32_t dataset, std::string_view text) {
  const std::string bytes = Utf8ToCp1252(text);
  items_.push_back({record, dataset, std::vector<uint8_t>(bytes.begin(), bytes.end())});
  userChanged_ = true;
}

void TIEIPTCInfoList::AddBufferItem(int32_t record, int32_t dataset,
                                    std::span<const uint8_t> bytes) {
  items_.push_back({record, dataset, std::vector<uint8_t>(bytes.begin(), bytes.end())});
  userChanged_ = true;
}

// A linear scan, so duplicates resolve to the earliest item.
int TIEIPTCInfoList::IndexOf(int32_t record, int32_t dataset) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].record == record && items_[i].dataset == dataset) return static_cast<int>(i);
  return -1;
}

std::string TIEIPTCInfoList::GetStrings(int index) const {
  if (index < 0 || index >= Count()) return {};
  const auto& v = items_[static_cast<size_t>(index)].value;
  return Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(v.data()), v.size()));
}

std::string TIEIPTCInfoList::CleanedText(int index) const {
  std::string text = GetStrings(index);
  while (!text.empty() && text.back() == '\0') text.pop_back();
  for (char& c : text)
    if (c == '\r') c = ' ';
  return text;
}

void TIEIPTCInfoList::Clear() {
  items_.clear();
  userChanged_ = true;
}

void TIEIPTCInfoList::Assign(std::vector<IptcItem> items) {
  items_ = std::move(items);
  userChanged_ = true;
}

std::string ReadIPTCField(const TIEIPTCInfoList& list, int32_t record, int32_t dataset) {
  const int first = list.IndexOf(record, dataset);
  if (first < 0) return {};
  // Only the keyword pair (2, 25) gathers repeats; any other pair returns its first item alone.
  if (record != 2 || dataset != 25) return list.CleanedText(first);
  std::string joined;
  // Starts at the first match and skips items with other pairs, so keywords separated by other
  // items are still joined.
  for (int i = first; i < list.Count(); ++i) {
    const IptcItem& item = list.Item(i);
    if (item.record != record || item.dataset != dataset) continue;
    if (i != first) joined += ", ";
    joined += list.CleanedText(i);
  }
  return joined;
}

std::span<const PhotoshopIptcField> PhotoshopIPTCFields() {
  static const PhotoshopIptcField kFields[] = {
      {5, "Title"},
      {120, "Caption"},
      {25, "Keywords"},
      {40, "Special Instructions"},
      {55, "Date Created"},
      {60, "Time Created"},
      {80, "By-line 1"},
      {85, "By-line 2"},
      {90, "City"},
      {95, "State/Province"},
      {100, "Country Code"},
      {101, "Country Name"},
      {103, "Original Transmission Reference"},
      {110, "Credit"},
      {115, "Source"},
      {122, "Writer/Editor"},
      {7, "Edit status"},
      {10, "Urgency"},
      {15, "Category"},
      {20, "Supplemental Category"},
      {22, "Fixture Identifier"},
      {30, "Release Date"},
      {35, "Release Time"},
      {45, "Reference Service"},
      {47, "Reference Date"},
      {50, "Reference Number"},
      {65, "Originating Program"},
      {70, "Program Version"},
      {75, "Object Cycle"},
      {116, "Copyright Notice"},
      {130, "Image Type"},
  };
  return kFields;
}

void ParseIPTCBlock(std::span<const uint8_t> data, TIEIPTCInfoList& list) {
  // Copies the existing items and appends to them. The list is replaced in one Assign at the end,
  // even when a malformed item stops the loop early.
  std::vector<IptcItem> items = list.Items();
  size_t pos = 0;
  // Five bytes make up a tag header: the 0x1C marker, record, dataset and a two-byte length.
  while (pos + 5 <= data.size()) {
    if (data[pos] != 0x1C) {
      // Padding between or after items (Photoshop pads resources to even lengths).
      ++pos;
      continue;
    }
    const int32_t record = data[pos + 1];
    const int32_t dataset = data[pos + 2];
    // The length is big-endian. For example, bytes 01 2C give 300.
    size_t length = (static_cast<size_t>(data[pos + 3]) << 8) | data[pos + 4];
    pos += 5;
    // When the top bit is set, the low bits give the count of length bytes that follow. For
    // example, 80 04 means the next four bytes hold the real length.
    if (length & 0x8000) {
      // Extended dataset: the low 15 bits give how many bytes hold the length.
      const size_t lengthBytes = length & 0x7FFF;
      // Only 1 to 4 length bytes are accepted, so the value fits in size_t; other counts end the
      // parse.
      if (lengthBytes == 0 || lengthBytes > 4 || pos + lengthBytes > data.size()) break;
      length = 0;
      for (size_t i = 0; i < lengthBytes; ++i) length = (length << 8) | data[pos + i];
      pos += lengthBytes;
    }
    // Compared against what is left rather than as pos + length, so a huge stored length cannot
    // wrap around.
    if (length > data.size() - pos) break;
    items.push_back({record, dataset, std::vector<uint8_t>(data.begin() + static_cast<long>(pos),
                                                           data.begin() + static_cast<long>(pos + length))});
    pos += length;
  }
  list.Assign(std::move(items));
}

std::vector<uint8_t> BuildIPTCBlock(const TIEIPTCInfoList& list) {
  std::vector<uint8_t> out;
  for (const IptcItem& item : list.Items()) {
    out.push_back(0x1C);
    // Record and dataset keep only their low byte.
    out.push_back(static_cast<uint8_t>(item.record));
    out.push_back(static_cast<uint8_t>(item.dataset));
    const size_t n = item.value.size();
    // 0x7FFF is the largest plain length because the top bit flags the extended form. For example,
    // a 40000-byte value is written as 80 04 00 00 9C 40 before its data.
    if (n <= 0x7FFF) {
      out.push_back(static_cast<uint8_t>(n >> 8));
      out.push_back(static_cast<uint8_t>(n));
    } else {
      out.push_back(0x80);
      out.push_back(4);
      for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(n >> shift));
    }
    out.insert(out.end(), item.value.begin(), item.value.end());
  }
  return out;
}

}  // namespace vantrel
