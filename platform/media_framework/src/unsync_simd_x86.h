// Unsynchronisation kernels with x86-64 vector instructions, beside the portable ones.
#pragma once

#include "unsync.h"

namespace android {
namespace id3 {

// The kernels written for AVX-512BW, or null when this processor does not run it (or the build is
// for another architecture).
const UnsyncKernels* UnsyncKernelsAvx512();

}  // namespace id3
}  // namespace android
