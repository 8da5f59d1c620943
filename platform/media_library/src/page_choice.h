// Chooses one code page for a sample of legacy values: the page whose reading is most probable,
// prior times likelihood (page_evidence.h's WeighPages; the terms are in text_model.h). A page that
// cannot decode every value (a character cut by a value's end excepted) is out; ties go to the page
// listed first (windows-1252 first); with no page left, windows-1252. Only the first few kilobytes
// of the values are judged.
#pragma once

#include <cstddef>

#include "code_page.h"

namespace android {
namespace encoding {

// Returns the code page chosen for all `values` together. ASCII values of the tag may be among
// them, after the others: they read alike in every page, but their words tell the tag's language.
CodePage ChooseCodePage(const ByteView* values, size_t count);

// ChooseCodePage for a tag whose run holds, beside the legacy values, values that are well-formed
// UTF-8 with a byte above 0x7F. Such a value may be legacy text whose bytes happen to form UTF-8 (a
// short GBK name): `join[i]` is set for each whose reading as legacy text of the page chosen for the
// legacy values is more probable than its most probable reading as UTF-8 text, and the page returned
// is chosen for the legacy values and the joined ones together.
CodePage ChooseCodePageForTag(const ByteView* legacy, size_t legacyCount, const ByteView* utf8, size_t utf8Count,
                              bool* join);

}  // namespace encoding
}  // namespace android
