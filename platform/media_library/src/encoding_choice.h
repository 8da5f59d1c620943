// Chooses one code page for a sample of legacy values.
#pragma once

#include <cstddef>

#include "code_page.h"
#include "plausibility.h"

namespace android {
namespace encoding {

// Returns the code page whose decoding of all `values` together is the most plausible among those
// that decode every value without error; windows-1252 when the evidence is weak or none does. Only
// the first few kilobytes of the values are judged.
CodePage ChooseCodePage(const ByteView* values, size_t count);

}  // namespace encoding
}  // namespace android
