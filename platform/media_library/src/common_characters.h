// Sets of characters common in Chinese, Japanese and Korean tag text.
#pragma once

namespace android {
namespace encoding {

// True for a hanzi/kanji among the most frequent of Simplified or Traditional Chinese or Japanese.
bool IsCommonHan(char32_t cp);

// True for a Hangul syllable among the most frequent of Korean.
bool IsCommonHangul(char32_t cp);

}  // namespace encoding
}  // namespace android
