/*
 * Keeps one process-wide atomic tally, which any thread may raise or read.
 */
#include "icu_usage.h"

#include <atomic>

namespace android {
namespace encoding {
namespace {

std::atomic<uint64_t> gIcuCalls{0};

}  // namespace

uint64_t IcuCallCount() { return gIcuCalls.load(std::memory_order_relaxed); }

// Relaxed order suffices: the tally publishes no other data.
void CountIcuCall() { gIcuCalls.fetch_add(1, std::memory_order_relaxed); }

}  // namespace encoding
}  // namespace android
