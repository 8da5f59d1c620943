/*
 * Checks that weighing candidate code pages for a set of byte strings, pooling that evidence and
 * deciding on a page agree with what the tag detector does with the same bytes. Weights flow from
 * WeighPages, optionally through PoolEvidence, into Decide, whose page name then drives
 * ConvertFromPage. The tests draw on one shared table of samples, and the refusal paths are
 * covered too: no decodable page, no evidence, and a page name that is not a candidate.
 */
#include "media_library/page_evidence.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "media_library/character_encoding_detector.h"

namespace {

using android::encoding::ConvertFromPage;
using android::encoding::Decide;
using android::encoding::PageEvidence;
using android::encoding::PageGuess;
using android::encoding::PoolEvidence;
using android::encoding::WeighPages;

std::vector<PageEvidence> Weigh(const std::vector<std::string_view>& values) {
  return WeighPages(values.data(), values.size());
}

// A missing page records a failure without stopping the test, so the caller carries on with index
// 0 and the test still fails.
size_t IndexOf(const std::vector<PageEvidence>& evidence, const char* page) {
  for (size_t i = 0; i < evidence.size(); ++i) {
    if (std::strcmp(evidence[i].page, page) == 0) return i;
  }
  ADD_FAILURE() << page << " is not a candidate";
  return 0;
}

struct Case {
  const char* name;
  std::vector<std::string_view> bytes;
  const char* page;  // what the detector reads them as
};

// Tests below pick rows by position: row 0 must stay the Cyrillic sample and row 3 the Polish one.
const Case kCases[] = {
    {"Cyrillic", {"\xCA\xE8\xED\xEE", "\xC3\xF0\xF3\xEF\xEF\xE0 \xEA\xF0\xEE\xE2\xE8"}, "windows-1251"},
    {"GBK", {"\xD6\xDC\xBD\xDC\xC2\xD7", "\xC6\xDF\xC0\xEF\xCF\xE3"}, "gb18030"},
    {"Western", {"Sigur R\xF3s", "\xC1g\xE6tis byrjun"}, "windows-1252"},
    {"Polish", {"Wojciech M\xB3ynarski", "Piosenka jest dobra na wszystko"}, "windows-1250"},
};

// The page decided is the detector's, its reading is the detector's conversion, and the posterior
// is a distribution with the runner-up below the page.
TEST(PageEvidence, DecidesTheDetectorsPageAndItsConfidence) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const PageGuess guess = Decide(Weigh(c.bytes));
    ASSERT_NE(guess.page, nullptr);
    EXPECT_STREQ(guess.page, c.page);
    EXPECT_GT(guess.confidence, 0.0);
    // The two need not add up to 1, since other readings may hold the rest; the small margin
    // absorbs floating-point rounding.
    EXPECT_LE(guess.confidence + guess.runnerUpConfidence, 1.0 + 1e-9);
    ASSERT_NE(guess.runnerUp, nullptr);
    EXPECT_STRNE(guess.runnerUp, guess.page);
    EXPECT_LE(guess.runnerUpConfidence, guess.confidence);

    android::CharacterEncodingDetector detector;
    // A string_view promises no terminating NUL, hence the std::string. That temporary dies at the
    // end of the statement, so the values read back later rely on addTag having copied the bytes.
    for (std::string_view v : c.bytes) detector.addTag("key", std::string(v).c_str());
    detector.detectAndConvert();
    for (size_t i = 0; i < c.bytes.size(); ++i) {
      const char* name;
      const char* value;
      ASSERT_EQ(detector.getTag(static_cast<int>(i), &name, &value), 0);
      std::string utf8;
      ASSERT_TRUE(ConvertFromPage(guess.page, c.bytes[i], &utf8));
      EXPECT_EQ(utf8, value);
    }
  }
}

// windows-1250 and ISO-8859-2 put ł at the same byte: the text cannot tell them apart, and the
// confidence is the reading's, not split between the two.
TEST(PageEvidence, CountsPagesThatReadAlikeAsOneReading) {
  const std::vector<PageEvidence> evidence = Weigh(kCases[3].bytes);
  const size_t windows = IndexOf(evidence, "windows-1250");
  // sameReadingAs is an index into the same vector, and the page that stands for a shared reading
  // points to itself.
  EXPECT_EQ(evidence[IndexOf(evidence, "ISO-8859-2")].sameReadingAs, windows);
  EXPECT_EQ(evidence[windows].sameReadingAs, windows);
  const PageGuess guess = Decide(evidence);
  EXPECT_STRNE(guess.runnerUp, "ISO-8859-2");
  // An even split between the two pages could give neither more than 0.5.
  EXPECT_GT(guess.confidence, 0.5);
}

TEST(PageEvidence, PoolsSamplesPageByPage) {
  const std::vector<PageEvidence> first = Weigh(kCases[0].bytes);
  std::vector<PageEvidence> pool;
  PoolEvidence(&pool, first);
  ASSERT_EQ(pool.size(), first.size());
  // 0x81 has no character in windows-1252 (nor in windows-1251, where it is Ѓ: decodes).
  const std::vector<PageEvidence> second = Weigh({"\xCA\xE8\xED\xEE \x81"});
  PoolEvidence(&pool, second);
  for (size_t i = 0; i < pool.size(); ++i) {
    SCOPED_TRACE(pool[i].page);
    // Likelihoods add up over samples, but the prior is counted once however many are pooled.
    EXPECT_EQ(pool[i].priorBits, first[i].priorBits);
    // One sample that a page cannot decode rules that page out for the whole pool.
    EXPECT_EQ(pool[i].decodes, first[i].decodes && second[i].decodes);
    if (pool[i].decodes) {
      EXPECT_DOUBLE_EQ(pool[i].likelihoodBits, first[i].likelihoodBits + second[i].likelihoodBits);
    }
  }
  EXPECT_FALSE(pool[IndexOf(pool, "windows-1252")].decodes);
  EXPECT_STREQ(Decide(pool).page, "windows-1251");
}

TEST(PageEvidence, DecidesNothingWhenNoPageDecodes) {
  std::vector<PageEvidence> evidence = Weigh(kCases[0].bytes);
  // The likelihoods stay as weighed, so only the cleared flags can make Decide return no page.
  for (PageEvidence& e : evidence) e.decodes = false;
  const PageGuess guess = Decide(evidence);
  EXPECT_EQ(guess.page, nullptr);
  EXPECT_EQ(guess.confidence, 0.0);
  EXPECT_EQ(Decide({}).page, nullptr);
}

TEST(PageEvidence, ConvertsFromCandidatesOnly) {
  // The preset text shows that a refused conversion leaves the output untouched.
  std::string utf8 = "unchanged";
  EXPECT_FALSE(ConvertFromPage("UTF-16", "abc", &utf8));
  EXPECT_FALSE(ConvertFromPage(nullptr, "abc", &utf8));
  EXPECT_EQ(utf8, "unchanged");
  ASSERT_TRUE(ConvertFromPage("windows-1252", "z\xE9", &utf8));
  // The result replaces the earlier contents rather than being appended: 0xE9 is U+00E9, two bytes
  // in UTF-8.
  EXPECT_EQ(utf8, "z\xC3\xA9");
  // A broken double-byte character, then a lead byte cut off by the end.
  ASSERT_TRUE(ConvertFromPage("gb18030", "\xD6\xDC\xD6 \xD6", &utf8));
  // A space cannot be a trail byte, so the second 0xD6 alone becomes U+FFFD and the space
  // survives.
  EXPECT_EQ(utf8, u8"\u5468\uFFFD \uFFFD");
  ASSERT_TRUE(ConvertFromPage("windows-1252", "", &utf8));
  // Empty input counts as success and clears the previous result.
  EXPECT_EQ(utf8, "");
}

}  // namespace
