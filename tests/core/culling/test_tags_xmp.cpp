// The culling fields of XMP packets, read and changed through exiv2: the forms other programs
// write, what counts as damaged, and edits that touch nothing else.
#include <gtest/gtest.h>

#include "core/culling/tags_xmp.h"

namespace vantrel {
namespace {

using Strings = std::vector<std::string>;

std::string Packet(const std::string& namespaces, const std::string& attributes,
                   const std::string& body) {
  // The namespace declarations and attributes are joined with one space inside the rdf:Description
  // start tag. `body` becomes its children.
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
         "rdf:about=\"\" " +
         namespaces + " " + attributes + ">" + body + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

// These declarations are given to Packet one by one or together, so each packet declares only the
// prefixes it uses.
constexpr char kXmpNs[] = "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"";
constexpr char kDcNs[] = "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"";
constexpr char kLrNs[] = "xmlns:lr=\"http://ns.adobe.com/lightroom/1.0/\"";

// Each row gives a packet and the fields expected from it. An empty optional means the field is
// not present, which is not the same as present with no value. For example, "Approved" gives a
// label that is present and None, while a rating of "good" gives no rating at all.
TEST(TagsXmp, ReadsTheFormsWritersUse) {
  const std::string all = std::string(kXmpNs) + " " + kDcNs + " " + kLrNs;
  const struct {
    const char* what;
    std::string packet;
    std::optional<int> rating;
    std::optional<ColourLabel> label;
    std::optional<Strings> flat, hierarchical;
  } cases[] = {
      {"attributes",
       Packet(kXmpNs, "xmp:Rating=\"4\" xmp:Label=\"Blue\"", ""),
       4,
       ColourLabel::Blue,
       {},
       {}},
      {"elements",
       Packet(kXmpNs, "", "<xmp:Rating>-1</xmp:Rating><xmp:Label>Red</xmp:Label>"),
       -1,
       ColourLabel::Red,
       {},
       {}},
      {"the old prefix of the same namespace",
       Packet("xmlns:xap=\"http://ns.adobe.com/xap/1.0/\"", "xap:Rating=\"2\"", ""),
       2,
       {},
       {},
       {}},
      {"a label of another kind is present and means none",
       Packet(kXmpNs, "xmp:Label=\"Approved\"", ""),
       {},
       ColourLabel::None,
       {},
       {}},
      {"a rating that is no number is not there",
       Packet(kXmpNs, "xmp:Rating=\"good\"", ""),
       {},
       {},
       {},
       {}},
      {"bags",
       Packet(all, "",
              "<dc:subject><rdf:Bag><rdf:li>Animals</rdf:li><rdf:li>Dog</rdf:li></rdf:Bag></"
              "dc:subject>"
              "<lr:hierarchicalSubject><rdf:Bag><rdf:li>Animals|Dog</rdf:li></rdf:Bag>"
              "</lr:hierarchicalSubject>"),
       {},
       {},
       Strings{"Animals", "Dog"},
       Strings{"Animals|Dog"}},
      {"a sequence instead of a bag, empty items dropped",
       Packet(kDcNs, "",
              "<dc:subject><rdf:Seq><rdf:li>b</rdf:li><rdf:li></rdf:li><rdf:li>a</rdf:li></"
              "rdf:Seq></dc:subject>"),
       {},
       {},
       Strings{"b", "a"},
       Strings{}},
      {"a careless writer's plain text",
       Packet(kDcNs, "dc:subject=\"Sea\"", ""),
       {},
       {},
       Strings{"Sea"},
       Strings{}},
      {"an empty bag holds the keywords (none)",
       Packet(kDcNs, "", "<dc:subject><rdf:Bag/></dc:subject>"),
       {},
       {},
       Strings{},
       Strings{}},
      {"nothing of ours",
       Packet("xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\"", "photoshop:City=\"Lyon\"",
              ""),
       {},
       {},
       {},
       {}},
      {"blank text", "  \n", {}, {}, {}, {}},
      {"a packet wrapper and a byte-order mark",
       "\xEF\xBB\xBF<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>" +
           Packet(kXmpNs, "xmp:Rating=\"5\"", "") + "<?xpacket end=\"w\"?>",
       5,
       {},
       {},
       {}},
  };
  for (const auto& c : cases) {
    const XmpTagFields f = ReadXmpTagFields(c.packet);
    EXPECT_EQ(f.rating, c.rating) << c.what;
    EXPECT_EQ(f.label, c.label) << c.what;
    // Keywords exist exactly when a row expects a flat bag. A dc:subject alone still yields an
    // empty hierarchical list.
    EXPECT_EQ(f.keywords.has_value(), c.flat.has_value()) << c.what;
    if (f.keywords && c.flat) {
      EXPECT_EQ(f.keywords->flat, *c.flat) << c.what;
      EXPECT_EQ(f.keywords->hierarchical, *c.hierarchical) << c.what;
    }
    // MayHoldTagFields may pass a packet with no culling fields, but it must never fail one that
    // has some.
    EXPECT_TRUE(MayHoldTagFields(c.packet) || f.Empty()) << c.what;
  }
}

TEST(TagsXmp, DamagedPacketsAreRefusedWithAReason) {
  const std::string good = Packet(kXmpNs, "xmp:Rating=\"4\"", "");
  // The damaged inputs are half a packet, plain text, XML without XMP, a PNG signature, and an RDF
  // element that is never closed.
  for (const std::string& bad :
       {good.substr(0, good.size() / 2), std::string("hello"), std::string("<a>x</a>"),
        std::string("<?xml version=\"1.0\"?><a/>"), std::string("\x89PNG\r\n\x1A\n", 8),
        std::string("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">")}) {
    EXPECT_THROW(ReadXmpTagFields(bad), DamagedXmp) << bad;
    // An edit refuses the same input as a read, so a damaged packet is never rewritten.
    EXPECT_THROW(EditXmpTags(bad, XmpTagEdit{}), DamagedXmp) << bad;
  }
  try {
    ReadXmpTagFields("<?xml version=\"1.0\"?><a/>");
  } catch (const DamagedXmp& e) {
    // Well-formed XML with no xmpmeta carries this reason.
    EXPECT_EQ(e.reason, "no XMP in it");
  }
}

TEST(TagsXmp, QuickTestOnlyPassesPacketsThatMayHoldFields) {
  // A packet with no rating, label or keyword property fails the quick test.
  EXPECT_FALSE(MayHoldTagFields(Packet("xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\"",
                                       "photoshop:City=\"Lyon\"", "")));
  // Bare names pass, so the test looks at the text for property names rather than parsing it.
  EXPECT_TRUE(MayHoldTagFields("xmp:Rating"));
  EXPECT_TRUE(MayHoldTagFields("lr:hierarchicalSubject"));
  // Text with NUL bytes cannot be judged by a text scan, so it passes and the full parse decides.
  EXPECT_TRUE(MayHoldTagFields(std::string("<\0x\0", 4)));  // UTF-16: decided by the parse
}

TEST(TagsXmp, EditsChangeOnlyTheirFields) {
  // Beside the three culling fields, the packet holds an attribute and a title element that every
  // edit must keep.
  const std::string before =
      Packet(std::string(kXmpNs) + " " + kDcNs + " " +
                 "xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\"",
             "xmp:Rating=\"2\" xmp:Label=\"Red\" photoshop:City=\"Lyon\"",
             "<dc:subject><rdf:Bag><rdf:li>Old</rdf:li></rdf:Bag></dc:subject>"
             "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">T</rdf:li></rdf:Alt></dc:title>");
  XmpTagEdit edit;
  edit.rating = FieldEdit::Write;
  edit.ratingValue = -1;
  std::string after = EditXmpTags(before, edit);
  // The edited packet always begins with an XML declaration naming UTF-8.
  EXPECT_EQ(after.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u);
  XmpTagFields f = ReadXmpTagFields(after);
  EXPECT_EQ(f.rating, -1);
  EXPECT_EQ(f.label, ColourLabel::Red);
  ASSERT_TRUE(f.keywords);
  EXPECT_EQ(f.keywords->flat, Strings{"Old"});
  EXPECT_NE(after.find("photoshop:City=\"Lyon\""), std::string::npos);
  EXPECT_NE(after.find(">T</rdf:li>"), std::string::npos);

  XmpTagEdit words;
  // The label is deleted and the keywords are replaced, while the rating written above stays -1.
  words.label = FieldEdit::Remove;
  words.keywords = FieldEdit::Write;
  words.keywordsValue = {{"Animals", "Dog"}, {"Animals|Dog"}};
  after = EditXmpTags(after, words);
  f = ReadXmpTagFields(after);
  EXPECT_EQ(f.rating, -1);
  EXPECT_FALSE(f.label);
  EXPECT_EQ(f.keywords->flat, (Strings{"Animals", "Dog"}));
  EXPECT_EQ(f.keywords->hierarchical, Strings{"Animals|Dog"});

  // "No label" and "no keywords" said over a source below: an empty text, an empty bag.
  XmpTagEdit masks;
  masks.label = FieldEdit::Write;
  masks.labelText = "";
  masks.keywords = FieldEdit::Write;
  // Editing empty text starts a new packet. The empty `labelText` and the default keywords value
  // write an empty label and an empty bag, which read back as None and no keywords. The rating is
  // not touched, so it stays absent.
  after = EditXmpTags("", masks);
  f = ReadXmpTagFields(after);
  EXPECT_EQ(f.label, ColourLabel::None);
  ASSERT_TRUE(f.keywords);
  EXPECT_TRUE(f.keywords->Empty());
  EXPECT_FALSE(f.rating);

  XmpTagEdit removeAll;
  removeAll.rating = removeAll.label = removeAll.keywords = FieldEdit::Remove;
  // With all three fields removed, nothing of the culling fields is left to read.
  EXPECT_TRUE(ReadXmpTagFields(EditXmpTags(after, removeAll)).Empty());
}

}  // namespace
}  // namespace vantrel
