#pragma once
// The IPTC list: IPTC-IIM data items (record, dataset, value bytes) in file order, and the
// Photoshop field table the information window shows.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

struct IptcItem {
  int32_t record = 0;
  int32_t dataset = 0;
  std::vector<uint8_t> value;
  friend bool operator==(const IptcItem&, const IptcItem&) = default;
};

class TIEIPTCInfoList {
 public:
  // Texts are UTF-8 here; the value bytes hold them in Windows-1252.
  void AddStringItem(int32_t record, int32_t dataset, std::string_view text);
  void AddBufferItem(int32_t record, int32_t dataset, std::span<const uint8_t> bytes);
  int IndexOf(int32_t record, int32_t dataset) const;  // first match, or -1
  // The item's value bytes read as Windows-1252 text, as UTF-8; empty out of range.
  std::string GetStrings(int index) const;
  // GetStrings without trailing NULs and with every carriage return replaced by a space.
  std::string CleanedText(int index) const;
  void Clear();

  int Count() const { return static_cast<int>(items_.size()); }
  const IptcItem& Item(int index) const { return items_.at(static_cast<size_t>(index)); }
  const std::vector<IptcItem>& Items() const { return items_; }
  bool Empty() const { return items_.empty(); }

  // Set by every change; the JPEG/TIFF writers may use it to know the list was edited.
  bool UserChanged() const { return userChanged_; }
  void SetUserChanged(bool changed) { userChanged_ = changed; }

  // Replaces the whole list (marks it changed).
  void Assign(std::vector<IptcItem> items);

  friend bool operator==(const TIEIPTCInfoList& a, const TIEIPTCInfoList& b) {
    return a.items_ == b.items_;
  }

 private:
  std::vector<IptcItem> items_;
  bool userChanged_ = false;
};

// Empty when no item has the pair. Keywords (2, 25): the cleaned texts of every (2, 25) item
// from the first one to the end of the list, joined by ", ". Any other pair: the cleaned text
// of the first item with it.
std::string ReadIPTCField(const TIEIPTCInfoList& list, int32_t record, int32_t dataset);

struct PhotoshopIptcField {
  int32_t dataset;  // all in record 2
  const char* name;
};
// The 31 Photoshop fields in display order.
std::span<const PhotoshopIptcField> PhotoshopIPTCFields();

// IPTC-IIM bytes (a sequence of 0x1C record dataset length value tags, as found in the
// Photoshop resource 0x0404 or TIFF tag 33723) -> items appended to `list`. Malformed data
// ends the parse quietly (what was read so far is kept). Extended (> 32767) lengths are
// honoured only within the data.
void ParseIPTCBlock(std::span<const uint8_t> data, TIEIPTCInfoList& list);
// The list as IPTC-IIM bytes (values over 32767 bytes use the extended length form).
std::vector<uint8_t> BuildIPTCBlock(const TIEIPTCInfoList& list);

}  // namespace vantrel
