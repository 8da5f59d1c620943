// UTF-8 text in a legacy code page, for tags written as their writers did before Unicode.
#pragma once

#include <string>

// Returns `utf8` converted to the ICU converter `codePage` ("GBK", "windows-1251", ...). Exits
// with a message when the converter is missing or a character has no mapping: a sample that is
// silently wrong is worse than none.
std::string ToCodePage(const std::string& utf8, const char* codePage);
