// Sets of characters common in Chinese, Japanese and Korean tag text.
#pragma once

namespace android {
namespace encoding {

enum class HanLanguage { kSimplified, kTraditional, kJapanese };

// Builds the sets; must run (once is enough, any thread) before the queries below.
void EnsureCommonCharacters();

// 2 for a hanzi/kanji among the thousand or so most frequent of the language, 1 for one among the
// next thousand, else 0.
int HanFrequency(char32_t cp, HanLanguage language);

// 2 for a Hangul syllable among the thousand most frequent of Korean, 1 for another that Korean words
// use, else 0.
int HangulFrequency(char32_t cp);

}  // namespace encoding
}  // namespace android
