/*
 * Tests the IPTC item list, its block encoding and the Photoshop field table, then TIEDictionary's
 * JSON writing and parsing; each round trip must compare equal to the original.
 */
#include <gtest/gtest.h>

#include "core/params/io_dictionary.h"
#include "core/params/iptc.h"
#include "core/util/error.h"

namespace vantrel {
namespace {

TEST(IPTCList, KeywordsJoinedAcrossOtherItems) {
  TIEIPTCInfoList list;
  list.AddStringItem(2, 5, "title");
  list.AddStringItem(2, 25, "sea");
  list.AddStringItem(2, 120, "caption");
  list.AddStringItem(2, 25, "sun");
  // Both dataset 25 values join in insertion order with ", " despite the caption between them; an
  // absent dataset reads empty.
  EXPECT_EQ(ReadIPTCField(list, 2, 25), "sea, sun");
  EXPECT_EQ(ReadIPTCField(list, 2, 5), "title");
  EXPECT_EQ(ReadIPTCField(list, 2, 90), "");
  // The caption, added third, sits at index 2; record 1 has no dataset 120.
  EXPECT_EQ(list.IndexOf(2, 120), 2);
  EXPECT_EQ(list.IndexOf(1, 120), -1);
  EXPECT_EQ(list.GetStrings(9), "");
  EXPECT_EQ(list.GetStrings(-1), "");
  EXPECT_TRUE(list.UserChanged());
}

TEST(IPTCList, CleanedTextAndCodePage) {
  TIEIPTCInfoList list;
  const uint8_t value[] = {'a', '\r', 'b', 'c', 0xE9, 0, 0};
  list.AddBufferItem(2, 120, value);
  // The carriage return and trailing zeros stay, and byte 0xE9 becomes two UTF-8 bytes: 8 bytes in
  // all.
  EXPECT_EQ(list.GetStrings(0), std::string("a\rbc\xC3\xA9\0\0", 8));
  // The carriage return becomes a space and the trailing zeros go.
  EXPECT_EQ(list.CleanedText(0), "a bc\xC3\xA9");
  EXPECT_EQ(ReadIPTCField(list, 2, 120), "a bc\xC3\xA9");
  list.AddStringItem(2, 5, "caf\xC3\xA9");
  // Storing reverses it: the two-byte UTF-8 é becomes the single byte 0xE9.
  EXPECT_EQ(list.Item(1).value, (std::vector<uint8_t>{'c', 'a', 'f', 0xE9}));
}

TEST(IPTCList, PhotoshopTable) {
  const auto fields = PhotoshopIPTCFields();
  ASSERT_EQ(fields.size(), 31u);
  EXPECT_EQ(fields[0].dataset, 5);
  EXPECT_STREQ(fields[2].name, "Keywords");
  EXPECT_EQ(fields[30].dataset, 130);
  EXPECT_STREQ(fields[30].name, "Image Type");
}

TEST(IPTCList, BlockRoundTripAndDamage) {
  TIEIPTCInfoList list;
  list.AddStringItem(2, 25, "sea");
  // 40000 bytes is too long for the ordinary length form, so the block needs the extended one.
  list.AddBufferItem(2, 202, std::vector<uint8_t>(40000, 7));  // extended length
  const auto block = BuildIPTCBlock(list);
  TIEIPTCInfoList back;
  ParseIPTCBlock(block, back);
  EXPECT_EQ(back, list);
  // Truncated: the first item survives, the damaged one is dropped.
  TIEIPTCInfoList cut;
  // 20 bytes hold all of "sea" but cut the long item short.
  ParseIPTCBlock(std::span<const uint8_t>(block.data(), 20), cut);
  EXPECT_EQ(cut.Count(), 1);
  EXPECT_EQ(cut.GetStrings(0), "sea");
}

TEST(Dictionary, WriteForm) {
  TIEDictionary d;
  EXPECT_EQ(d.ToJson(), "{}");
  d.Insert("a \"q\" b\\c", DictValue::Text("x\"y\n"));
  d.Insert("n", DictValue::Int(-4));
  d.Insert("d", DictValue::Double(0.1));
  d.Insert("b", DictValue::Bool(false));
  d.Insert("l", DictValue::List({DictValue::Int(1), DictValue::Text("t")}));
  d.Insert("o", DictValue::Dict({{"z", DictValue::Bool(true)}}));
  const std::string json = d.ToJson();
  // Keys keep insertion order, and no spaces are written.
  EXPECT_EQ(json,
            "{\"a \\\"q\\\" b\\c\":\"x\\\"y\n\",\"n\":-4,\"d\":0.1,\"b\":false,\"l\":[1,\"t\"],"
            "\"o\":{\"z\":true}}");
  TIEDictionary back;
  back.ParseJson(json);
  EXPECT_EQ(back, d);
}

TEST(Dictionary, RejectsOtherText) {
  for (const char* bad : {"", "{", "{\"a\"}", "{\"a\":}", "[1]", "{\"a\":1,}", "{} x",
                          "{\"a\":tru}", "{\"a\":\"open}"}) {
    TIEDictionary d;
    EXPECT_THROW(d.ParseJson(bad), Error) << bad;
  }
  // 200 unclosed brackets must also throw Error.
  std::string deep = "{\"a\":";
  for (int i = 0; i < 200; ++i) deep += "[";
  TIEDictionary d;
  EXPECT_THROW(d.ParseJson(deep), Error);
}

}  // namespace
}  // namespace vantrel
