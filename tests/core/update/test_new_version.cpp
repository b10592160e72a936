/*
 * Checks the update offer and the download helpers around it. EvaluateNewVersion reads the first
 * line of a version page as "latest/minimum" and returns an offer with available, mandatory and a
 * message made of a translated headline plus the change list. VersionText turns the digit strings
 * into the shown version. DownloadPercent reports progress. ParsePublishedDigest and
 * VerifyDownloadedFile compare a downloaded file with its published SHA-256 digest. The headlines
 * come from the global translation table, so the fixture switches it to English before each test.
 */
#include <gtest/gtest.h>

#include "core/i18n/translation.h"
#include "core/store/md5.h"
#include "core/update/new_version.h"
#include "core/util/error.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

// Headline for latest version "11": VersionText("11") gives "1.1".
const std::string kOptional11 = "The new version 1.1 is available";
// Headline for page "12/11": the text names the latest version, 1.2, not the minimum, 1.1.
const std::string kMandatory12 =
    "This version of the software is out of date. You must download the current version 1.2 to "
    "continue using the software.";

// Resets the language to English for every test, since one test switches the shared table to
// German.
class NewVersion : public ::testing::Test {
 protected:
  // The headlines are translated: these tests read the English keys.
  void SetUp() override { GlobalTranslation().SetCurrentCode("en"); }
};

// The cases behave as if the running version were 10: a latest of 11 is offered, a latest of 10 or
// 9 is not, and a minimum of 11 makes the offer mandatory. "112/10" shows the versions are
// compared as numbers, not as text. The leading blank in " 11/10" survives into the headline,
// which gets two spaces.
TEST_F(NewVersion, VersionLineDecidesTheOffer) {
  struct Case {
    const char* page;
    bool available;
    bool mandatory;
    const char* headline;
  };
  const Case cases[] = {
      {"11/10", true, false, "The new version 1.1 is available"},
      {"12/11", true, true, kMandatory12.c_str()},
      {"10/10", false, false, ""},
      {"9/5", false, false, ""},
      // Minimum above ours wins even when latest is not above it.
      {"10/11", true, true,
       "This version of the software is out of date. You must download the current version 1.0 to "
       "continue using the software."},
      {"112/10", true, false, "The new version 11.2 is available"},
      // Only the first line counts; CR LF, a byte-order mark and leading blanks are fine.
      {"\xEF\xBB\xBF" "11/10\r\n99/99\r\n", true, false, kOptional11.c_str()},
      {" 11/10", true, false, "The new version  1.1 is available"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    // An empty change text still leaves the "What's new:" line with nothing under it.
    const NewVersionOffer offer = EvaluateNewVersion(c.page, "");
    EXPECT_EQ(offer.available, c.available);
    EXPECT_EQ(offer.mandatory, c.mandatory);
    if (c.available) {
      // Message layout: headline, a blank line, then "What's new:", each ending in CR LF.
      EXPECT_EQ(offer.message, std::string(c.headline) + "\r\n\r\nWhat's new:\r\n");
    } else {
      // An offer that is not available carries no message at all.
      EXPECT_EQ(offer.message, "");
    }
  }
}

// Each page here throws Error: a dotted number, a missing or empty field, an empty first line, a
// third field, a trailing blank, non-digits, a backslash separator, and an eleven-digit version.
TEST_F(NewVersion, MalformedVersionPagesAreErrors) {
  for (const char* page : {"1.1/10", "11", "", "\r\n11/10", "11/10/3", "11/10 ", "/10", "11/",
                           "eleven/10", "11\\10", "99999999999/10"}) {
    SCOPED_TRACE(page);
    EXPECT_THROW(EvaluateNewVersion(page, "x"), Error);
  }
}

// Change lines may end in LF, CR or CR LF. Empty ones are dropped, and each kept line gets CR LF.
TEST_F(NewVersion, MessageListsChangesWithoutEmptyLines) {
  const NewVersionOffer offer =
      EvaluateNewVersion("11/10\n", "\r\n- Faster RAW\r\n\r\n\n- New filter\n  \n\r\n- Fixes");
  // A line of blanks is not empty and stays.
  EXPECT_EQ(offer.message, kOptional11 +
                               "\r\n\r\nWhat's new:\r\n- Faster RAW\r\n- New filter\r\n  \r\n- Fixes\r\n");
  // "\r\r" makes an empty line between b and c, which is dropped like the one from "\n\n".
  EXPECT_EQ(ChangeLines("a\n\nb\r\rc\r\n"), (std::vector<std::string>{"a", "b", "c"}));
}

// The headline is translated when the offer is built, and "%s" takes the version text. The table
// is emptied and English restored before the check, so a failing expectation cannot leave German
// for later tests.
TEST_F(NewVersion, HeadlinesFollowTheLanguage) {
  TranslationTable& table = GlobalTranslation();
  table.LoadFromText(
      "2\nEnglish\nDeutsch\nen\nde\n"
      "The new version %s is available\nDie neue Version %s ist verfügbar\n"
      "What's new:\nNeuigkeiten:\n");
  table.SetCurrentCode("de");
  const NewVersionOffer offer = EvaluateNewVersion("11/10", "x");
  table.LoadFromText("");
  table.SetCurrentCode("en");
  EXPECT_EQ(offer.message, "Die neue Version 1.1 ist verfügbar\r\n\r\nNeuigkeiten:\r\nx\r\n");
}

TEST_F(NewVersion, VersionText) {
  EXPECT_EQ(VersionText("11"), "1.1");
  EXPECT_EQ(VersionText("112"), "11.2");
  // No leading zero is added: a single digit becomes ".9".
  EXPECT_EQ(VersionText("9"), ".9");
  EXPECT_EQ(VersionText(""), "");
}

// A percent is given only when the total is positive and the transfer encoding does not contain
// "chunked", matched in any case and anywhere in a list. Otherwise the result is -1.
TEST_F(NewVersion, ProgressOnlyWithAKnownLength) {
  EXPECT_EQ(DownloadPercent(0, 1000, ""), 0);
  EXPECT_EQ(DownloadPercent(999, 1000, ""), 99);  // integer division
  EXPECT_EQ(DownloadPercent(1000, 1000, "identity"), 100);
  EXPECT_EQ(DownloadPercent(500, 1000, "Chunked"), -1);
  EXPECT_EQ(DownloadPercent(500, 1000, "gzip, CHUNKED"), -1);
  EXPECT_EQ(DownloadPercent(500, 0, ""), -1);
  EXPECT_EQ(DownloadPercent(500, -1, ""), -1);
  // A length near 2^33 does not overflow.
  EXPECT_EQ(DownloadPercent(4294967296LL, 8589934592LL, ""), 50);
}

// The digest is taken from the first line after leading blanks: exactly 64 hex digits in either
// case, optionally followed by whitespace and a file name. It is returned in upper case.
TEST_F(NewVersion, PublishedDigest) {
  const std::string abc = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
  EXPECT_EQ(ParsePublishedDigest("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  vantrel.exe\n"),
            abc);
  EXPECT_EQ(ParsePublishedDigest(abc), abc);
  EXPECT_EQ(ParsePublishedDigest("  " + abc + "\r\nanything else"), abc);
  // Rejected inputs: empty, the digest on the second line, 63 or 65 digits, non-hex characters,
  // and an HTML page.
  for (const std::string& bad : {std::string(), std::string("\n") + abc, abc.substr(1), abc + "0",
                                "ZZ" + abc.substr(2), std::string("<html>Not found</html>")}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(ParsePublishedDigest(bad), Error);
  }
}

TEST_F(NewVersion, DownloadedFileIsCheckedAgainstItsDigest) {
  test::TempDir dir;
  const std::string file = dir / "orbelin_update.exe";
  test::WriteText(file, "abc");
  // SHA-256 of "abc" (FIPS 180-2, appendix B.1).
  EXPECT_EQ(ComputeFileSHA256(file), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
  // A "*name" after the digest, as in binary-mode checksum lists, is accepted too.
  EXPECT_NO_THROW(VerifyDownloadedFile(file, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad *x\n"));
  try {
    VerifyDownloadedFile(file, "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
    FAIL() << "a different digest was accepted";
  } catch (const Error& e) {
    // The mismatch is reported as an Error with this wording, not by a return value.
    EXPECT_NE(std::string(e.what()).find("does not match its published SHA-256 digest"), std::string::npos);
  }
  EXPECT_THROW(VerifyDownloadedFile(dir / "missing", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"),
               Error);
  // Emptying the file shows that the rejected digest above is the empty file's digest.
  test::WriteText(file, "");
  EXPECT_EQ(ComputeFileSHA256(file), "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
}

}  // namespace
}  // namespace vantrel
