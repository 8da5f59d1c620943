// The audio properties reader over arbitrary bytes: the frame-header and VBR-header parsers at
// the input's start, then the whole reader on a memory source in both modes, with every string
// read and the result's bounds checked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "audio_properties.h"
#include "read_all.h"

namespace {

using fuzzing::ReadAll;

void Check(bool condition) {
  if (!condition) std::abort();
}

void ReadResult(const mpeg_audio::AudioProperties& a, size_t size) {
  ReadAll(a.encoder.data(), a.encoder.size());
  ReadAll(a.lame.encoder.data(), a.lame.encoder.size());
  for (const auto& w : a.warnings) {
    ReadAll(w.code.data(), w.code.size());
    ReadAll(w.message.data(), w.message.size());
  }
  Check(a.warnings.size() <= mpeg_audio::kMaxWarnings);
  Check(a.durationMs <= mpeg_audio::kMaxDurationMs);
  Check(a.audioEnd <= size);
  Check(a.firstFrameOffset < size || size == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size heap copy: a read past the input's end is caught.
  auto* copy = new uint8_t[size ? size : 1];
  if (size) std::memcpy(copy, data, size);

  mpeg_audio::FrameHeader header;
  if (size >= 4 && mpeg_audio::ParseFrameHeader(copy, &header)) {
    Check(header.frameBytes >= 4 && header.frameBytes <= mpeg_audio::kMaxFrameBytes);
    mpeg_audio::VbrHeader vbr;
    if (mpeg_audio::ParseVbrHeader(header, copy, size, &vbr)) ReadAll(vbr.encoder.data(), vbr.encoder.size());
  }

  mpeg_audio::MemorySource source(copy, size);
  for (bool exact : {false, true}) {
    mpeg_audio::AudioOptions options;
    options.exact = exact;
    mpeg_audio::AudioProperties audio;
    const bool found = mpeg_audio::ReadAudioProperties(&source, options, &audio);
    Check(found || !audio.warnings.empty());
    ReadResult(audio, size);
  }
  delete[] copy;
  return 0;
}
