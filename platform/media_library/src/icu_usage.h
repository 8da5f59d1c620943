// Counts the detector's calls into ICU. A run over ASCII and UTF-8 values must make none (such tags
// are the common case and must stay cheap), nor must a legacy run the decoding tables already
// cover; tests and the benchmark read the count.
#pragma once

#include <cstdint>

namespace android {
namespace encoding {

// Number of counted calls made by this process so far.
uint64_t IcuCallCount();

// Called before every group of ICU calls (opening a converter, building a table).
void CountIcuCall();

}  // namespace encoding
}  // namespace android
