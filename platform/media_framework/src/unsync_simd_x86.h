// Unsynchronisation kernels with x86-64 vector instructions, beside the portable ones.
#pragma once

#include "unsync.h"

namespace android {
namespace id3 {

enum class X86Simd { kAvx2, kAvx512 };

// The kernels written for that instruction set, or null when this processor does not run it (or
// the build is for another architecture).
const UnsyncKernels* UnsyncKernelsX86(X86Simd set);

}  // namespace id3
}  // namespace android
