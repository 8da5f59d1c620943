// Sets of characters common in Chinese, Japanese and Korean tag text.
#pragma once

namespace android {
namespace encoding {

enum class HanLanguage { kSimplified, kTraditional, kJapanese };

// Builds the sets; must run (once is enough, any thread) before the queries below.
void EnsureCommonCharacters();

// True for a hanzi/kanji among the most frequent of the language.
bool IsCommonHan(char32_t cp, HanLanguage language);

// True for a Hangul syllable among the most frequent of Korean.
bool IsCommonHangul(char32_t cp);

}  // namespace encoding
}  // namespace android
