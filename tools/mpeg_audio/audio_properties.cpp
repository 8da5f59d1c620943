#include "audio_properties.h"

#include <algorithm>
#include <cinttypes>  // PRIu64
#include <cstdarg>    // va_list
#include <cstdio>     // snprintf
#include <utility>  // move
#include <vector>

#include "audio_span.h"
#include "frame_scan.h"

// Warning codes:
//   audio-read-error        a read of the file failed; what was read before stands
//   audio-no-frame          no MPEG audio frame within kMaxJunkBytes of the audio's start
//   audio-junk-skipped      bytes before the first frame were stepped over
//   vbr-header-implausible  a VBR header's frame count cannot fit the file: estimated instead
//   audio-truncated         the file holds less than its VBR header says, or a cut last frame
//   audio-resync            (exact) junk between frames stepped over
//   audio-tag-inside        (exact) an ID3v2 tag between frames stepped over
//   vbr-header-mismatch     (exact) the frames counted differ from the VBR header's count
//   duration-implausible    a duration over kMaxDurationMs: dropped

namespace mpeg_audio {

namespace {

// The first frame, its header and its bytes (as many as the file holds, up to the frame's end).
struct FirstFrame {
  uint64_t offset = 0;
  FrameHeader header;
  VbrHeader vbr;
  bool hasVbr = false;
  // The frame after it, when its header is in the first read: the stream's bitrate for an
  // estimate, as a VBR header's frame is written at whatever bitrate holds the header.
  bool hasNext = false;
  FrameHeader next;
};

// A file whose VBR header claims more bytes than it holds by more than this share is cut short.
constexpr double kTruncatedShare = 0.01;

void Warn(AudioProperties* out, const char* code, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

void Warn(AudioProperties* out, const char* code, const char* format, ...) {
  if (out->warnings.size() >= kMaxWarnings) return;
  char message[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  out->warnings.push_back({code, message});
}

// Looks for the first frame within kMaxJunkBytes of begin: a header that the next frame's header
// confirms, or that ends the audio, or whose frame holds a VBR header.
bool FindFirstFrame(ByteSource* source, uint64_t begin, uint64_t end, FirstFrame* first,
                    AudioProperties* out) {
  ChunkReader reader(source, end, ChunkReader::kSearchCapacity);
  const uint64_t last = begin + std::min<uint64_t>(kMaxJunkBytes, end - begin);
  bool zeros = true;  // every byte skipped so far is zero: padding a writer left after its tag
  for (uint64_t pos = begin; pos <= last; ++pos) {
    size_t available = 0;
    const uint8_t* p = reader.window(pos, &available);
    if (p == nullptr || available < 4) break;
    if (p[0] != 0xFF) {
      zeros = zeros && p[0] == 0;
      continue;
    }
    FrameHeader h;
    const bool confirmed = ConfirmedFrame(p, available, end - pos, nullptr, &h);
    if (!confirmed && !ParseFrameHeader(p, &h)) continue;
    VbrHeader vbr;
    const bool hasVbr = ParseVbrHeader(h, p, std::min<size_t>(h.frameBytes, available), &vbr);
    if (!confirmed && !hasVbr) {
      zeros = false;
      continue;
    }
    first->offset = pos;
    first->header = h;
    first->vbr = vbr;
    first->hasVbr = hasVbr;
    first->hasNext = h.frameBytes + 4 <= available && ParseFrameHeader(p + h.frameBytes, &first->next) &&
                     SameStream(h, first->next);
    if (pos > begin)
      Warn(out, "audio-junk-skipped", "%" PRIu64 " %s before the first MPEG audio frame skipped",
           pos - begin, zeros ? "zero bytes (padding)" : "bytes");
    return true;
  }
  if (reader.readError())
    Warn(out, "audio-read-error", "the audio could not be read after byte %" PRIu64, begin);
  else if (begin == end)
    Warn(out, "audio-no-frame", "no audio after the tags");
  else
    Warn(out, "audio-no-frame", "no MPEG audio frame in the first %" PRIu64 " bytes of audio",
         last - begin);
  return false;
}

uint64_t DurationMs(uint64_t samples, uint32_t sampleRate) {
  return (samples * 1000 + sampleRate / 2) / sampleRate;
}

uint32_t AverageKbps(uint64_t bytes, uint64_t samples, uint32_t sampleRate) {
  if (samples == 0) return 0;
  // bytes * 8 bits / (samples / rate) seconds / 1000; bytes < 2^56 keeps the product in range.
  const double kbps = static_cast<double>(bytes) * 8.0 * sampleRate / (static_cast<double>(samples) * 1000.0);
  return static_cast<uint32_t>(std::min(kbps + 0.5, 1e9));
}

// Whether a VBR header's frame count fits the bytes there are: every frame is at least the
// stream's smallest. A count of 2^32 frames in a small file fails this.
bool FramesFit(uint64_t frames, uint64_t audioBytes, const FrameHeader& header) {
  return frames <= audioBytes / MinFrameBytes(header) + 1;
}

// The length at one bitrate: audioBytes (after the VBR header's frame, if any) at the next
// frame's bitrate when there is a VBR header, else at the first frame's.
void FromFileSize(const FirstFrame& first, uint64_t audioBytes, AudioProperties* out) {
  const FrameHeader& h = first.hasVbr && first.hasNext ? first.next : first.header;
  out->durationSource = DurationSource::kFileSize;
  out->estimated = true;
  out->bitrateKbps = h.bitrateKbps;
  const double seconds = static_cast<double>(audioBytes) * 8.0 / (h.bitrateKbps * 1000.0);
  out->frameCount = static_cast<uint64_t>(seconds * h.sampleRate / h.samples + 0.5);
  out->durationMs = static_cast<uint64_t>(seconds * 1000.0 + 0.5);
}

void FromVbrHeader(const FirstFrame& first, uint64_t audioBytes, AudioProperties* out) {
  const FrameHeader& h = first.header;
  const VbrHeader& v = first.vbr;
  out->durationSource = v.kind == VbrKind::kVbri ? DurationSource::kVbri : DurationSource::kXing;
  out->frameCount = v.frames;
  const uint64_t samples = uint64_t{v.frames} * h.samples;
  out->durationMs = DurationMs(samples, h.sampleRate);
  // The header's byte count includes its own frame; without one, the file's bytes after it.
  uint64_t bytes = audioBytes;
  if (v.hasBytes && v.bytes > h.frameBytes && v.bytes - h.frameBytes <= audioBytes)
    bytes = v.bytes - h.frameBytes;
  out->bitrateKbps = AverageKbps(bytes, samples, h.sampleRate);
}

// A file cut short of what its VBR header counts: the header's average frame over the bytes there
// are. False when that average is no frame size of the stream.
bool FromCutVbrHeader(const FirstFrame& first, uint64_t audioBytes, AudioProperties* out) {
  const FrameHeader& h = first.header;
  const VbrHeader& v = first.vbr;
  const double average = (static_cast<double>(v.bytes) - h.frameBytes) / v.frames;
  if (average < MinFrameBytes(h) - 1.0 || average > kMaxFrameBytes) return false;
  Warn(out, "audio-truncated",
       "the VBR header counts %u bytes, the file holds %" PRIu64 ": length estimated from them",
       v.bytes, audioBytes + h.frameBytes);
  out->durationSource = DurationSource::kFileSize;
  out->estimated = true;
  const double frames = static_cast<double>(audioBytes) / average;
  out->frameCount = static_cast<uint64_t>(frames + 0.5);
  out->durationMs = static_cast<uint64_t>(frames * h.samples * 1000.0 / h.sampleRate + 0.5);
  out->bitrateKbps = static_cast<uint32_t>(average * 8.0 * h.sampleRate / h.samples / 1000.0 + 0.5);
  return true;
}

// The default mode: the VBR header's counts where the file bears them out, else the size.
void FromHeaders(const FirstFrame& first, uint64_t audioBytes, AudioProperties* out) {
  const FrameHeader& h = first.header;
  const VbrHeader& v = first.vbr;
  if (!first.hasVbr || !v.hasFrames || v.frames == 0) {
    FromFileSize(first, audioBytes - (first.hasVbr ? std::min<uint64_t>(audioBytes, h.frameBytes) : 0), out);
    return;
  }
  const uint64_t afterHeader = audioBytes - std::min<uint64_t>(audioBytes, h.frameBytes);
  const bool cut = v.hasBytes && v.bytes > audioBytes &&
                   static_cast<double>(v.bytes - audioBytes) > kTruncatedShare * v.bytes;
  if (cut && FromCutVbrHeader(first, afterHeader, out)) return;
  // A byte count no stream could have does not discredit a frame count that fits.
  if (FramesFit(v.frames, afterHeader, h)) {
    FromVbrHeader(first, afterHeader, out);
    return;
  }
  Warn(out, "vbr-header-implausible",
       "the VBR header counts %u frames, %" PRIu64 " bytes hold at most %" PRIu64
       ": length estimated from the size",
       v.frames, afterHeader, afterHeader / MinFrameBytes(h) + 1);
  FromFileSize(first, afterHeader, out);
}

void FromCount(const FirstFrame& first, ByteSource* source, uint64_t end, AudioProperties* out) {
  const FrameHeader& h = first.header;
  uint64_t from = first.offset;
  if (first.hasVbr) from += h.frameBytes;  // the VBR header's frame is not audio
  const FrameCount count = CountFrames(source, from, end, h);
  out->durationSource = DurationSource::kCounted;
  out->estimated = false;
  out->frameCount = count.frames;
  out->durationMs = DurationMs(count.samples, h.sampleRate);
  out->bitrateKbps = AverageKbps(count.bytes, count.samples, h.sampleRate);
  out->vbr = count.minKbps != count.maxKbps;
  if (count.readError) Warn(out, "audio-read-error", "a read failed after %" PRIu64 " frames", count.frames);
  if (count.lastFrameCut) Warn(out, "audio-truncated", "the last frame is cut short");
  if (count.junkPlaces > 0)
    Warn(out, "audio-resync", "%" PRIu64 " bytes of junk between frames skipped, in %" PRIu64 " runs",
         count.junkBytes, count.junkPlaces);
  if (count.tagsInside > 0)
    Warn(out, "audio-tag-inside", "%" PRIu64 " ID3v2 tags between frames skipped", count.tagsInside);
  if (first.hasVbr && first.vbr.hasFrames && first.vbr.frames != count.frames)
    Warn(out, "vbr-header-mismatch", "the VBR header counts %u frames, the stream holds %" PRIu64,
         first.vbr.frames, count.frames);
}

}  // namespace

bool ReadAudioProperties(ByteSource* source, const AudioOptions& options, AudioProperties* out) {
  *out = AudioProperties();
  const AudioSpan span = FindAudioSpan(source, options.start);
  out->audioEnd = span.end;
  if (span.readError) Warn(out, "audio-read-error", "the tags around the audio could not be read");
  FirstFrame first;
  if (!FindFirstFrame(source, span.begin, span.end, &first, out)) return false;

  const FrameHeader& h = first.header;
  out->version = h.version;
  out->layer = h.layer;
  out->sampleRate = h.sampleRate;
  out->channels = h.channels();
  out->mode = h.mode;
  out->firstFrameOffset = first.offset;
  if (first.hasVbr) {
    out->vbrHeader = first.vbr.kind;
    out->encoder = first.vbr.encoder;
    out->hasLame = first.vbr.hasLame;
    out->lame = first.vbr.lame;
    const int method = first.vbr.lame.vbrMethod;
    const bool lameCbr = first.vbr.hasLame && (method == 1 || method == 8);
    out->vbr = first.vbr.kind == VbrKind::kVbri || (first.vbr.kind == VbrKind::kXing && !lameCbr);
  }

  const uint64_t audioBytes = span.end - first.offset;
  if (options.exact) {
    FromCount(first, source, span.end, out);
  } else {
    FromHeaders(first, audioBytes, out);
    // An estimate of audio that takes little more to read than was read already: counted instead.
    if (out->estimated && audioBytes <= kCountBelowBytes) {
      std::vector<AudioWarning> warnings = std::move(out->warnings);
      FromCount(first, source, span.end, out);
      out->warnings.insert(out->warnings.begin(), warnings.begin(), warnings.end());
      if (out->warnings.size() > kMaxWarnings) out->warnings.resize(kMaxWarnings);
    }
  }
  if (out->durationMs > kMaxDurationMs) {
    Warn(out, "duration-implausible", "a length of %" PRIu64 " s is not believed: dropped",
         out->durationMs / 1000);
    out->durationMs = 0;
    out->durationSource = DurationSource::kNone;
  }
  return true;
}

const char* VbrKindName(VbrKind kind) {
  switch (kind) {
    case VbrKind::kXing: return "xing";
    case VbrKind::kInfo: return "info";
    case VbrKind::kVbri: return "vbri";
    case VbrKind::kNone: break;
  }
  return "";
}

const char* DurationSourceName(DurationSource source) {
  switch (source) {
    case DurationSource::kXing: return "xing";
    case DurationSource::kVbri: return "vbri";
    case DurationSource::kFileSize: return "file-size";
    case DurationSource::kCounted: return "counted";
    case DurationSource::kNone: break;
  }
  return "";
}

}  // namespace mpeg_audio
