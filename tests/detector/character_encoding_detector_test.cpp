#include "media_library/character_encoding_detector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include "code_page.h"
#include "icu_usage.h"
#include "legacy_converter.h"
#include "media_library/page_evidence.h"
#include "page_choice.h"
#include "text_model.h"
#include "utf8/utf8.h"

namespace {

using android::CharacterEncodingDetector;

// One tag as a tagger wrote it (the bytes of each value) and as the reader expects it (UTF-8).
struct TagCase {
  const char* name;
  std::vector<std::string> bytes;
  std::vector<std::string> expected;
};

std::vector<std::string> Convert(const std::vector<std::string>& values) {
  CharacterEncodingDetector detector;
  for (const std::string& v : values) detector.addTag("key", v.c_str());
  detector.detectAndConvert();
  std::vector<std::string> out;
  for (size_t i = 0; i < detector.size(); ++i) {
    const char* name = nullptr;
    const char* value = nullptr;
    EXPECT_EQ(detector.getTag(static_cast<int>(i), &name, &value), 0);
    out.emplace_back(value);
  }
  return out;
}

bool IsUtf8(const std::string& s) {
  return android::IsWellFormedUtf8(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

const TagCase kPolicyCases[] = {
    {"ASCII", {"Abbey Road", "The Beatles", "Come Together"}, {"Abbey Road", "The Beatles", "Come Together"}},
    {"UTF-8 in a legacy frame", {u8"Björk", u8"周杰伦", u8"Кино"}, {u8"Björk", u8"周杰伦", u8"Кино"}},
    {"empty values", {"", "", ""}, {"", "", ""}},
    {"GBK", {"\xD6\xDC\xBD\xDC\xC2\xD7", "\xC6\xDF\xC0\xEF\xCF\xE3", "\xD2\xBB\xC2\xB7\xCF\xF2\xB1\xB1"},
     {u8"周杰伦", u8"七里香", u8"一路向北"}},
    {"Big5", {"\xA9P\xAAN\xAD\xDB", "\xB8\xAD\xB4" "f\xAC\xFC", "\xB4\xB8\xA4\xD1"},
     {u8"周杰倫", u8"葉惠美", u8"晴天"}},
    {"Shift_JIS",
     {"\x89" "F\x91\xBD\x93" "c\x83q\x83J\x83\x8B", "\x8F\x89\x97\xF6",
      "\x92N\x82\xA9\x82\xCC\x8A\xE8\x82\xA2\x82\xAA\x8A\x90\x82\xA4\x82\xB1\x82\xEB"},
     {u8"宇多田ヒカル", u8"初恋", u8"誰かの願いが叶うころ"}},
    {"EUC-JP",
     {"\xC4\xC7\xCC\xBE\xCE\xD3\xB8\xE9", "\xCC\xB5\xBA\xE1\xA5\xE2\xA5\xE9\xA5\xC8\xA5\xEA\xA5\xA2\xA5\xE0",
      "\xB2\xCE\xC9\xF1\xB4\xEC\xC4\xAE\xA4\xCE\xBD\xF7\xB2\xA6"},
     {u8"椎名林檎", u8"無罪モラトリアム", u8"歌舞伎町の女王"}},
    {"EUC-KR", {"\xBE\xC6\xC0\xCC\xC0\xAF", "\xC1\xC1\xC0\xBA \xB3\xAF", "\xB3\xCA\xB6\xFB \xB3\xAA"},
     {u8"아이유", u8"좋은 날", u8"너랑 나"}},
    {"windows-1251",
     {"\xC0\xEB\xEB\xE0 \xCF\xF3\xE3\xE0\xF7\xB8\xE2\xE0", "\xCC\xE8\xEB\xEB\xE8\xEE\xED \xE0\xEB\xFB\xF5 \xF0\xEE\xE7"},
     {u8"Алла Пугачёва", u8"Миллион алых роз"}},
    {"KOI8-R",
     {"\xEB\xC9\xCE\xCF", "\xE7\xD2\xD5\xD0\xD0\xC1 \xCB\xD2\xCF\xD7\xC9",
      "\xFA\xD7\xC5\xDA\xC4\xC1 \xD0\xCF \xC9\xCD\xC5\xCE\xC9 \xF3\xCF\xCC\xCE\xC3\xC5"},
     {u8"Кино", u8"Группа крови", u8"Звезда по имени Солнце"}},
    {"KOI8-U",
     {"\xEF\xCB\xC5\xC1\xCE \xE5\xCC\xD8\xDA\xC9", "\xF4\xC1\xCD, \xC4\xC5 \xCE\xC1\xD3 \xCE\xC5\xCD\xC1",
      "\xF7\xC5\xD3\xC5\xCC\xA6, \xC2\xD2\xC1\xD4\xC5, \xDE\xC1\xD3\xC9 \xCE\xC1\xD3\xD4\xC1\xCC\xC9"},
     {u8"Океан Ельзи", u8"Там, де нас нема", u8"Веселі, брате, часи настали"}},
    {"windows-1253",
     {"\xCC\xDF\xEA\xE7\xF2 \xC8\xE5\xEF\xE4\xF9\xF1\xDC\xEA\xE7\xF2", "\xC6\xEF\xF1\xEC\xF0\xDC\xF2",
      "\xA2\xEE\xE9\xEF\xED \xC5\xF3\xF4\xDF"},
     {u8"Μίκης Θεοδωράκης", u8"Ζορμπάς", u8"Άξιον Εστί"}},
    {"ISO-8859-7",
     {"\xB6\xEB\xEA\xE7\xF3\xF4\xE9\xF2 \xD0\xF1\xF9\xF4\xEF\xF8\xDC\xEB\xF4\xE7",
      "\xB9\xF4\xE1\xED \xDD\xED\xE1 \xEC\xE9\xEA\xF1\xFC \xEA\xE1\xF1\xDC\xE2\xE9"},
     {u8"Άλκηστις Πρωτοψάλτη", u8"Ήταν ένα μικρό καράβι"}},
    {"windows-1255",
     {"\xE0\xF8\xE9\xF7 \xE0\xE9\xE9\xF0\xF9\xE8\xE9\xE9\xEF", "\xE0\xE5\xE4\xE1 \xEC\xE4\xE9\xE5\xFA \xE1\xE1\xE9\xFA"},
     {u8"אריק איינשטיין", u8"אוהב להיות בבית"}},
    {"windows-1256",
     {"\xDD\xED\xD1\xE6\xD2", "\xDF\xED\xDD\xDF \xC5\xE4\xCA", "\xD2\xE5\xD1\xC9 \xC7\xE1\xE3\xCF\xC7\xC6\xE4"},
     {u8"فيروز", u8"كيفك إنت", u8"زهرة المدائن"}},
    {"windows-874",
     {"\xE0\xBA\xD4\xC3\xEC\xB4 \xB8\xA7\xE4\xAA\xC2", "\xA4\xD9\xE8\xA1\xD1\xB4", "\xE1\xBF\xB9\xA8\xEB\xD2"},
     {u8"เบิร์ด ธงไชย", u8"คู่กัด", u8"แฟนจ๋า"}},
    {"windows-1254", {"Tarkan", "\xDE\xFDmar\xFDk", "\xD6l\xFCr\xFCm Sana"},
     {u8"Tarkan", u8"Şımarık", u8"Ölürüm Sana"}},
    {"windows-1250", {"Anton\xEDn Dvo\xF8\xE1k", "Rusalka", "M\xECs\xED\xE8ku na nebi hlubok\xE9m"},
     {u8"Antonín Dvořák", u8"Rusalka", u8"Měsíčku na nebi hlubokém"}},
    {"ISO-8859-2", {"Czes\xB3" "aw Niemen", "Dziwny jest ten \xB6wiat", "Sen o Warszawie"},
     {u8"Czesław Niemen", u8"Dziwny jest ten świat", u8"Sen o Warszawie"}},
    {"windows-1252", {"\xC9" "dith Piaf", "Non, je ne regrette rien", "La Vie en rose"},
     {u8"Édith Piaf", u8"Non, je ne regrette rien", u8"La Vie en rose"}},
    // One or two bytes above 0x7F: the prior keeps windows-1252 unless another reading is clearly
    // more probable.
    {"one accented letter stays Latin", {"Bj\xF6rk", "Homogenic"}, {u8"Björk", "Homogenic"}},
    {"two accented letters stay Latin", {"Caf\xE9 del Mar", "\xC9t\xE9"}, {u8"Café del Mar", u8"Été"}},
    {"ASCII artist, GBK title", {"Jay Chou", "\xC6\xDF\xC0\xEF\xCF\xE3"}, {"Jay Chou", u8"七里香"}},
    {"UTF-8 value beside legacy values", {u8"周杰伦", "\xC6\xDF\xC0\xEF\xCF\xE3"}, {u8"周杰伦", u8"七里香"}},
    // GBK whose bytes happen to be UTF-8 ("лл") is converted with the tag's other GBK values; the same
    // bytes in a tag of UTF-8 alone stay as they are.
    {"GBK that is valid UTF-8, beside GBK", {"\xD0\xBB\xD0\xBB", "\xC6\xDF\xC0\xEF\xCF\xE3"}, {u8"谢谢", u8"七里香"}},
    {"UTF-8 Latin name beside GBK", {u8"Björk", "\xC6\xDF\xC0\xEF\xCF\xE3"}, {u8"Björk", u8"七里香"}},
    {"the same bytes in a UTF-8 tag", {"\xD0\xBB\xD0\xBB", u8"Кино"}, {u8"лл", u8"Кино"}},
    // Short Korean values of common syllables, against Han readings of the bytes.
    {"EUC-KR 달빛", {"\xB4\xDE\xBA\xFB"}, {u8"달빛"}},
    {"EUC-KR 마음 against EUC-JP 原製", {"\xB8\xB6\xC0\xBD"}, {u8"마음"}},
    {"EUC-KR 빗소리", {"\xBA\xF8\xBC\xD2\xB8\xAE"}, {u8"빗소리"}},
    // One syllable, read as a hanzi as common in Big5 (維): the prior, Korean tags being more, decides.
    {"EUC-KR 빛 against Big5 維", {"\xBA\xFB"}, {u8"빛"}},
    // Japanese read as Hangul syllables that no Korean word uses (쫍, 굔) is no Korean.
    {"EUC-JP against unused Hangul", {"\xC5\xB7\xC2\xCE\xB4\xD1\xC2\xAC"}, {u8"天体観測"}},
    // Japanese in GBK and in EUC-JP share the kana bytes: the kanji decide (井上 over 小貧); EUC-JP
    // kanji common only in Japanese (涙) count.
    {"GBK Japanese", {"\xBE\xAE\xC9\xCF\xA4\xA2\xA4\xBA\xA4\xDF"}, {u8"井上あずみ"}},
    {"EUC-JP kanji rare in Chinese", {"\xCE\xDE\xA4\xBD\xA4\xA6\xA4\xBD\xA4\xA6", "\xB2\xC6\xC0\xEE\xA4\xEA\xA4\xDF"},
     {u8"涙そうそう", u8"夏川りみ"}},
    // 誘 is a Japanese form from GBK's extension rows: it counts as common, as in Japanese.
    {"GBK extension form", {"\xD5\x54\xBB\xF3"}, {u8"誘惑"}},
    // A word in no regular case ("κΣΓΑ") is improbable Greek: the case pattern counts.
    {"GBK against a Greek reading in mixed case", {"\xCD\xF5\xB7\xC6", "\xEA\xD3\xC3\xC1"}, {u8"王菲", u8"暧昧"}},
    // A title in capitals has all its words in capitals: the words after the first pay little for
    // it, and do not read as lower-case windows-1251 ("чефет ретенео", "дуо поятес").
    {"KOI8-R title in capitals", {"\xF7\xE5\xF4\xE5\xF2 \xF0\xE5\xF2\xE5\xED\xE5\xEE"}, {u8"ВЕТЕР ПЕРЕМЕН"}},
    {"windows-1253 title in capitals", {"\xC4\xD5\xCF \xD0\xCF\xD1\xD4\xC5\xD3"}, {u8"ΔΥΟ ΠΟΡΤΕΣ"}},
    // Western text keeps windows-1252 where another Latin page reads its one accented letter as a
    // letter of another language: ø/ř, œ/ś, ê/ę.
    {"windows-1252 ø", {"S\xF8ndag"}, {u8"Søndag"}},
    {"windows-1252 œ", {"C\x9Cur de pirate"}, {u8"Cœur de pirate"}},
    {"windows-1252 ê", {"For\xEAt"}, {u8"Forêt"}},
    // The issue's Western tags: an Italian title whose only high bytes are the word "è" and "più"
    // (not windows-1250 "č", "piů"), a Spanish question opening with "¿" (not Polish "ż"), "Naïve"
    // (not Latvian "Naļve").
    {"Italian lone è and più", {"Lei \xE8 pi\xF9 bella di te"}, {u8"Lei è più bella di te"}},
    {"Spanish ¿", {"\xBFQui\xE9n eres t\xFA?"}, {u8"¿Quién eres tú?"}},
    {"Naïve", {"Na\xEFve", "The Kooks"}, {u8"Naïve", "The Kooks"}},
    // A capitalised word costs what it costs in tags, not the catalogs' sentence case: a Latin
    // reading is not outweighed by a caseless one (Arabic "بches", "زhmmetre"; GBK "嚎ims").
    {"capitalised È against Arabic", {"\xC8" "ches"}, {u8"Èches"}},
    {"capitalised Ò against Arabic", {"\xD2hmmetre"}, {u8"Òhmmetre"}},
    {"capitalised À against GBK", {"\xC0zims"}, {u8"Àzims"}},
    // KOI8-R reads windows-1250 š (0x9A) as a no-break space: a character the catalogs seldom
    // have, not a free word boundary before an ASCII word.
    {"windows-1250 š against a KOI8-R no-break space", {"\x9A" "afran", "\x9Atof"}, {u8"šafran", u8"štof"}},
    // The same bytes, è or č: the tag's lower-case ASCII words tell its language.
    {"French words keep windows-1252", {"Myl\xE8ne", "dans la nuit"}, {u8"Mylène", "dans la nuit"}},
    {"Czech words choose windows-1250", {"Myl\xE8ne", "jsem tady doma"}, {u8"Mylčne", "jsem tady doma"}},
    // Other Latin pages win on letters windows-1252's languages do not explain.
    {"windows-1254 ş ı", {"I\xFE\xFDk"}, {u8"Işık"}},
    // İ, whose lower case is ASCII i, is the only byte above 0x7F.
    {"windows-1254 İ alone", {"\xDDki Gece", "\xDDzmir"}, {u8"İki Gece", u8"İzmir"}},
    // Romanian ţebnem or Turkish şebnem: Turkish.
    {"windows-1254 against windows-1250", {"\xDE" "ebnem Ferah"}, {u8"Şebnem Ferah"}},
    {"windows-1257", {"Kelion\xEB", "\xD0iaur\xEBs naktys"}, {u8"Kelionė", u8"Šiaurės naktys"}},
    {"ISO-8859-2 š", {"Prljavo kazali\xB9te"}, {u8"Prljavo kazalište"}},
    // ţinot or žinot: the two-letter word decides, ą, not ŕ.
    {"windows-1257 against windows-1250", {"T\xE0 \xFEinot"}, {u8"Tą žinot"}},
    // Final letters (ף ץ) are Hebrew letters: Hebrew, not KOI8-R "ЯЕС ДВИУ".
    {"windows-1255 final letters", {"\xF1\xE5\xF3 \xE4\xF7\xE9\xF5"}, {u8"סוף הקיץ"}},
    // Greek words end in a vowel, ς or ν: not the Greek reading "δμμειδ".
    {"windows-1255 against Greek", {"\xE4\xEC\xEC\xE5\xE9\xE4", "\xE7\xEC\xE1 \xE5\xE3\xE1\xF9"},
     {u8"הללויה", u8"חלב ודבש"}},
    // An ID3v1 field cut at 30 bytes inside a double-byte character: the whole characters stay,
    // the lone lead byte becomes U+FFFD.
    {"cut double-byte character",
     {"\xD6\xDC\xBD\xDC\xC2\xD7 \xC6\xDF\xC0\xEF\xCF\xE3 \xD2\xBB\xC2\xB7\xCF\xF2\xB1\xB1 \xCE\xD2\xB5\xC4\xB8"},
     {u8"周杰伦 七里香 一路向北 我的\uFFFD"}},
};

TEST(CharacterEncodingDetector, ConvertsEachTagWithOneCodePage) {
  for (const TagCase& c : kPolicyCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Convert(c.bytes), c.expected);
  }
}

// The page the posterior decides is the detector's choice, and every page is weighed.
TEST(EncodingChoice, DecidedPageIsTheChoice) {
  using namespace android::encoding;
  for (const TagCase& c : kPolicyCases) {
    SCOPED_TRACE(c.name);
    std::vector<ByteView> legacy;
    std::vector<std::string_view> texts;
    for (const std::string& v : c.bytes) {
      if (IsUtf8(v)) continue;
      legacy.push_back(ByteView{reinterpret_cast<const uint8_t*>(v.data()), v.size()});
      texts.emplace_back(v);
    }
    if (legacy.empty()) continue;
    const std::vector<PageEvidence> evidence = WeighPages(texts.data(), texts.size());
    ASSERT_EQ(evidence.size(), kCodePageCount);
    const PageGuess guess = Decide(evidence);
    ASSERT_NE(guess.page, nullptr);
    EXPECT_STREQ(guess.page, Info(ChooseCodePage(legacy.data(), legacy.size())).icuName);
  }
}

TEST(CharacterEncodingDetector, AnyBytesComeOutAsUtf8WithNothingDropped) {
  std::string all;
  for (int b = 0x01; b <= 0xFF; ++b) all.push_back(static_cast<char>(b));
  const std::vector<std::string> inputs = {all, "\x81", "\xFF\xFE\xFD", "\x98\x98\x98 abc", "\xA1"};
  for (const std::string& in : inputs) {
    const std::vector<std::string> out = Convert({in});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(IsUtf8(out[0]));
    EXPECT_GE(out[0].size(), in.size());  // every byte became at least one character
  }
}

TEST(CharacterEncodingDetector, ConvertsVeryLongValues) {
  std::string bytes;
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    bytes += "\xC6\xDF\xC0\xEF\xCF\xE3 ";
    expected += u8"七里香 ";
  }
  EXPECT_EQ(Convert({bytes, "\xD6\xDC\xBD\xDC\xC2\xD7"}), (std::vector<std::string>{expected, u8"周杰伦"}));
}

// A UTF-8 value beside a legacy one is judged on its start; a character that straddles the end of
// that start is left out whole, and the value is kept as it is.
TEST(CharacterEncodingDetector, KeepsVeryLongUtf8ValueBesideLegacyValue) {
  std::string utf8(4095, 'x');
  utf8 += u8"\u00fc";  // its second byte is byte 4096
  for (int i = 0; i < 2000; ++i) utf8 += u8" Gr\u00fc\u00dfe";
  EXPECT_EQ(Convert({"Bj\xF6rk", utf8}), (std::vector<std::string>{u8"Bj\u00f6rk", utf8}));
}

TEST(CharacterEncodingDetector, ConvertsValuesOnlyOnce) {
  CharacterEncodingDetector detector;
  detector.addTag("artist", "\xD6\xDC\xBD\xDC\xC2\xD7");
  detector.detectAndConvert();
  const char* name = nullptr;
  const char* first = nullptr;
  ASSERT_EQ(detector.getTag(0, &name, &first), 0);
  EXPECT_STREQ(first, u8"周杰伦");

  // A second run, with and without new values, leaves the converted value alone (its UTF-8 bytes
  // would otherwise be read as legacy text again), and judges the new values on their own.
  detector.detectAndConvert();
  detector.addTag("title", "Bj\xF6rk");
  detector.detectAndConvert();
  const char* again = nullptr;
  const char* second = nullptr;
  ASSERT_EQ(detector.getTag(0, &name, &again), 0);
  ASSERT_EQ(detector.getTag(1, &name, &second), 0);
  EXPECT_EQ(again, first);
  EXPECT_STREQ(again, u8"周杰伦");
  EXPECT_STREQ(second, u8"Björk");

  detector.addTag("album", "\xC3\xF0\xF3\xEF\xEF\xE0 \xEA\xF0\xEE\xE2\xE8");  // windows-1251
  detector.detectAndConvert();
  const char* third = nullptr;
  ASSERT_EQ(detector.getTag(2, &name, &third), 0);
  EXPECT_STREQ(third, u8"Группа крови");
  ASSERT_EQ(detector.getTag(1, &name, &again), 0);
  EXPECT_STREQ(again, u8"Björk");
}

TEST(CharacterEncodingDetector, KeepsOrderKeysAndStringsAcrossAdds) {
  static const char* const kKeys[] = {"album", "artist", "title"};
  CharacterEncodingDetector detector;
  detector.addTag(kKeys[0], "\xC6\xDF\xC0\xEF\xCF\xE3");
  detector.addTag(kKeys[1], nullptr);
  detector.addTag(kKeys[2], "Title");
  detector.detectAndConvert();
  std::vector<const char*> values(3);
  for (int i = 0; i < 3; ++i) {
    const char* name = nullptr;
    ASSERT_EQ(detector.getTag(i, &name, &values[i]), 0);
    EXPECT_EQ(name, kKeys[i]);  // the very pointer passed in
  }
  EXPECT_STREQ(values[0], u8"七里香");
  EXPECT_STREQ(values[1], "");
  for (int i = 0; i < 5000; ++i) detector.addTag("more", "value that fills the text storage");
  detector.detectAndConvert();
  EXPECT_EQ(detector.size(), 5003u);
  for (int i = 0; i < 3; ++i) {
    const char* name = nullptr;
    const char* value = nullptr;
    ASSERT_EQ(detector.getTag(i, &name, &value), 0);
    EXPECT_EQ(value, values[i]);
  }
  EXPECT_STREQ(values[0], u8"七里香");
  EXPECT_STREQ(values[2], "Title");
}

TEST(CharacterEncodingDetector, RefusesIndexOutsidePairs) {
  CharacterEncodingDetector detector;
  const char* name = "untouched";
  const char* value = "untouched";
  EXPECT_NE(detector.getTag(0, &name, &value), 0);
  detector.addTag("title", "x");
  EXPECT_NE(detector.getTag(-1, &name, &value), 0);
  EXPECT_NE(detector.getTag(1, &name, &value), 0);
  EXPECT_STREQ(name, "untouched");
  EXPECT_STREQ(value, "untouched");
  EXPECT_EQ(detector.getTag(0, &name, &value), 0);
  EXPECT_STREQ(value, "x");
}

// Detectors on different threads share only the decoding tables, which the first legacy runs build.
TEST(CharacterEncodingDetector, ConvertsOnManyThreadsAtOnce) {
  std::vector<std::thread> threads;
  std::vector<int> wrong(8, 0);
  for (size_t t = 0; t < wrong.size(); ++t) {
    threads.emplace_back([t, &wrong] {
      const TagCase& c = kPolicyCases[3 + t % (sizeof(kPolicyCases) / sizeof(kPolicyCases[0]) - 3)];
      for (int i = 0; i < 20; ++i) wrong[t] += Convert(c.bytes) == c.expected ? 0 : 1;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

TEST(CharacterEncodingDetector, AsciiAndUtf8RunsNeverCallIcu) {
  const uint64_t before = android::encoding::IcuCallCount();
  CharacterEncodingDetector detector;
  detector.addTag("album", "Abbey Road");
  detector.addTag("artist", u8"Sigur Rós");
  detector.addTag("title", u8"宇多田ヒカル");
  detector.addTag("year", "");
  detector.detectAndConvert();
  detector.detectAndConvert();
  EXPECT_EQ(android::encoding::IcuCallCount(), before);
  // A GB18030 four-byte form is one that only ICU converts: the counter does see such runs.
  detector.addTag("title", "\xD6\xDC\xBD\xDC\xC2\xD7\x81\x30\x89\x38");
  detector.detectAndConvert();
  EXPECT_GT(android::encoding::IcuCallCount(), before);
  const char* name = nullptr;
  const char* value = nullptr;
  ASSERT_EQ(detector.getTag(4, &name, &value), 0);
  EXPECT_STREQ(value, u8"周杰伦ß");
}

// Once the decoding tables hold a tag's characters (the first conversion builds what it lacks),
// converting it takes no ICU call at all.
TEST(CharacterEncodingDetector, WarmLegacyRunsConvertFromTheTables) {
  for (const TagCase& c : kPolicyCases) EXPECT_EQ(Convert(c.bytes), c.expected) << c.name;
  for (const TagCase& c : kPolicyCases) {
    SCOPED_TRACE(c.name);
    const uint64_t calls = android::encoding::IcuCallCount();
    EXPECT_EQ(Convert(c.bytes), c.expected);
    EXPECT_EQ(android::encoding::IcuCallCount(), calls);
  }
}

}  // namespace

namespace {

// ICU's own conversion, each undecodable sequence one U+FFFD: what the converter must give.
void ReplaceWithFffd(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                     UConverterCallbackReason reason, UErrorCode* error) {
  if (reason > UCNV_IRREGULAR) return;
  *error = U_ZERO_ERROR;
  const UChar replacement = 0xFFFD;
  ucnv_cbToUWriteUChars(args, &replacement, 1, 0, error);
}

std::string IcuToUtf8(const char* icuName, const std::string& bytes) {
  UErrorCode error = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(icuName, &error);
  ucnv_setToUCallBack(converter, ReplaceWithFffd, nullptr, nullptr, nullptr, &error);
  std::vector<UChar> units(bytes.size() * 2 + 1);
  const int32_t n = ucnv_toUChars(converter, units.data(), static_cast<int32_t>(units.size()), bytes.data(),
                                  static_cast<int32_t>(bytes.size()), &error);
  ucnv_close(converter);
  std::string out;
  for (int32_t i = 0; i < n; ++i) {
    char32_t cp = units[i];
    if (U16_IS_LEAD(cp) && i + 1 < n && U16_IS_TRAIL(units[i + 1])) cp = U16_GET_SUPPLEMENTARY(cp, units[++i]);
    char utf8[4];
    out.append(utf8, android::Utf8Encode(cp, utf8));
  }
  return out;
}

// The converter's output at the capacity it promises to need, which must never be refused.
std::string ConvertWith(android::encoding::LegacyConverter* converter, const std::string& bytes) {
  std::string out(android::encoding::LegacyConverter::MaxOutput(bytes.size()), '\0');
  android::ByteWriter writer(&out[0], out.size());
  EXPECT_TRUE(converter->convert(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &writer));
  out.resize(writer.size());
  return out;
}

TEST(LegacyConverter, GivesIcusConversionForAnyBytes) {
  using namespace android::encoding;
  std::mt19937 random(11);
  std::vector<std::string> samples;
  for (const TagCase& c : kPolicyCases) samples.insert(samples.end(), c.bytes.begin(), c.bytes.end());
  for (int n = 0; n < 300; ++n) {
    std::string v(1 + random() % 16, '\0');
    for (char& b : v) {
      do {
        b = static_cast<char>(n % 2 ? 0x80 + random() % 128 : 1 + random() % 255);
        // ICU's windows-31j swaps the control codes 0x1A, 0x1C and 0x7F the IBM way; the converter
        // keeps ASCII as ASCII in every code page, as Windows does (the test below).
      } while (b == 0x1A || b == 0x1C || b == 0x7F);
    }
    samples.push_back(v);
  }
  // Every byte above 0x7F cut off at the end, and before trails of every kind.
  for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
    samples.push_back(std::string("A") + static_cast<char>(lead));
    for (unsigned trail : {0x30u, 0x39u, 0x40u, 0x5Cu, 0x7Eu, 0x80u, 0xA0u, 0xA1u, 0xDFu, 0xFEu, 0xFFu}) {
      samples.push_back(std::string(1, static_cast<char>(lead)) + static_cast<char>(trail));
    }
  }
  for (size_t p = 0; p < kCodePageCount; ++p) {
    const CodePage page = static_cast<CodePage>(p);
    LegacyConverter converter(page);
    for (const std::string& v : samples) {
      EXPECT_EQ(ConvertWith(&converter, v), IcuToUtf8(Info(page).icuName, v)) << Info(page).label;
    }
  }
}

// Control codes stay as they are in Shift_JIS text too, whether the tables convert the value or,
// for a byte that does not decode, ICU does.
TEST(LegacyConverter, KeepsAsciiAsItIsInShiftJis) {
  using android::encoding::LegacyConverter;
  LegacyConverter converter(android::encoding::CodePage::kShiftJis);
  const struct {
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"\x1A\x1C\x7F\x82\xA0", "\x1A\x1C\x7F\xE3\x81\x82"},
      {"\x1A\x1C\x7F\x82\xA0\xA0\x85\x40", "\x1A\x1C\x7F\xE3\x81\x82\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConvertWith(&converter, c.bytes), c.expected);
  }
}

// Each Chinese script counts its own forms: Unihan's counts give a Simplified character and its
// Traditional form one number (验 and 驗), which must not make Simplified text of the Traditional
// form (or the reverse) as probable as the script's own.
TEST(TextModel, EachChineseScriptCountsItsOwnForms) {
  using android::encoding::CodePage;
  using android::encoding::Utf8Bits;
  android::encoding::EnsureTextModel();
  const auto bits = [](CodePage page, const char* text) {
    return Utf8Bits(page, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
  };
  const struct {
    const char* simplified;
    const char* traditional;
  } kForms[] = {{"验", "驗"}, {"发", "發"}, {"邓", "鄧"}, {"们", "們"}};  // not kanji: GBK also reads Japanese
  for (const auto& f : kForms) {
    SCOPED_TRACE(f.simplified);
    EXPECT_GT(bits(CodePage::kGb18030, f.simplified), bits(CodePage::kGb18030, f.traditional) + 4);
    EXPECT_GT(bits(CodePage::kBig5, f.traditional), bits(CodePage::kBig5, f.simplified) + 4);
  }
}

// The text encoded by ICU converter `page`.
std::string Encoded(const char* page, const char* utf8) {
  UErrorCode error = U_ZERO_ERROR;
  std::vector<char> out(std::strlen(utf8) * 4 + 16);
  const int32_t n = ucnv_convert(page, "UTF-8", out.data(), static_cast<int32_t>(out.size()), utf8,
                                 static_cast<int32_t>(std::strlen(utf8)), &error);
  EXPECT_TRUE(U_SUCCESS(error)) << page << " " << utf8;
  return std::string(out.data(), U_SUCCESS(error) ? static_cast<size_t>(n) : 0);
}

// Short CJK tags, each showing a fault of the model once mended (none of them in the benchmark's
// corpus): the tag's values encoded in `page` come back as written.
TEST(TextModel, ReadsShortCjkTags) {
  const struct {
    const char* fault;
    const char* page;
    std::vector<const char*> values;
  } kCases[] = {
      // Hanja after punctuation: Korean words start there, so a Hanja word may (not an unseen pair).
      {"Hanja between full stops", "windows-949", {u8"春.夏.秋.冬.", u8"김건모"}},
      {"Hanja in brackets", "windows-949", {u8"사랑(愛)", u8"김건모"}},
      // Hanja words as long as Hangul ones: a Hanja after a Hanja is no unseen pair.
      {"Hanja compound", "windows-949", {u8"大韓民國"}},
      {"Hanja compound, two", "windows-949", {u8"訓民正音"}},
      // Han after Han is each language's own (Japanese writes kana after kanji half the time), not
      // the mean with Chinese: short Chinese names are not runs of Japanese kanji (測畢韻, 鱗針声).
      {"Chinese name against EUC-JP kanji", "windows-936", {u8"卢森堡"}},
      {"Chinese name against EUC-JP kanji, two", "windows-936", {u8"乌克兰"}},
      // A character after itself is as probable as the language's text repeats one (Korean and
      // Chinese reduplicate; Japanese writes a repeated kanji as 々), not its share twice over.
      {"Korean syllable twice", "windows-949", {u8"뿜뿜"}},
      {"Korean syllable twice, two", "windows-949", {u8"뚜뚜"}},
      {"Chinese name of one hanzi twice", "windows-936", {u8"燕燕"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fault);
    std::vector<std::string> bytes, expected;
    for (const char* v : c.values) {
      bytes.push_back(Encoded(c.page, v));
      expected.emplace_back(v);
    }
    EXPECT_EQ(Convert(bytes), expected);
  }
}

}  // namespace
