// mpeg_audio_probe [--exact] FILE...: one JSON object per file with its audio properties, for the
// tests that compare them with other tools' and for looking at a file by hand. Exit status 1 when
// a file could not be opened.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "audio_properties.h"

namespace {

// Returns s as a quoted JSON string. Bytes from 0x80 up are copied unchanged, so UTF-8 text stays
// UTF-8.
std::string JsonString(const std::string& s) {
  std::string out = "\"";
  // Unsigned, because a signed char would make bytes above 0x7f negative and send them to the
  // control character branch below.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Writes one object on one line. The path, found and warnings keys are there for every file; the
// audio keys appear only when found, so defaults are not shown as measurements.
void Print(const char* path, bool found, const mpeg_audio::AudioProperties& a) {
  using namespace mpeg_audio;
  std::printf("{\"path\": %s, \"found\": %s", JsonString(path).c_str(), found ? "true" : "false");
  if (found) {
    std::printf(", \"duration_ms\": %" PRIu64 ", \"bitrate_kbps\": %u, \"sample_rate\": %u, "
                "\"channels\": %d, \"mode\": \"%s\", \"version\": \"%s\", \"layer\": %d, "
                "\"vbr\": %s, \"estimated\": %s, \"duration_source\": \"%s\", \"frames\": %" PRIu64
                ", \"vbr_header\": \"%s\", \"encoder\": %s, \"first_frame\": %" PRIu64
                ", \"audio_end\": %" PRIu64,
                a.durationMs, a.bitrateKbps, a.sampleRate, a.channels, ChannelModeName(a.mode),
                VersionName(a.version), a.layer, a.vbr ? "true" : "false",
                a.estimated ? "true" : "false", DurationSourceName(a.durationSource), a.frameCount,
                VbrKindName(a.vbrHeader), JsonString(a.encoder).c_str(), a.firstFrameOffset,
                a.audioEnd);
    if (a.hasLame) {
      std::printf(", \"encoder_delay\": %u, \"encoder_padding\": %u", a.lame.encoderDelay,
                  a.lame.encoderPadding);
      // Each value has its own flag, so a missing gain is left out rather than shown as 0.0, which
      // is a valid gain.
      if (a.lame.hasTrackGain) std::printf(", \"track_gain_db\": %.1f", a.lame.trackGainDb);
      if (a.lame.hasAlbumGain) std::printf(", \"album_gain_db\": %.1f", a.lame.albumGainDb);
      if (a.lame.hasPeak) std::printf(", \"peak\": %.6f", a.lame.peak);
    }
  }
  std::printf(", \"warnings\": [");
  for (size_t i = 0; i < a.warnings.size(); ++i)
    std::printf("%s{\"code\": %s, \"message\": %s}", i ? ", " : "",
                JsonString(a.warnings[i].code).c_str(), JsonString(a.warnings[i].message).c_str());
  std::printf("]}\n");
}

}  // namespace

int main(int argc, char** argv) {
  mpeg_audio::AudioOptions options;
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    // Takes effect from here on: in "a.mp3 --exact b.mp3" only b.mp3 is read with it.
    if (std::strcmp(argv[i], "--exact") == 0) {
      options.exact = true;
      continue;
    }
    const int fd = open(argv[i], O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      std::fprintf(stderr, "mpeg_audio_probe: %s: %s\n", argv[i], std::strerror(errno));
      // The remaining files are still probed; this one gets a message on stderr and no JSON
      // object.
      status = 1;
      continue;
    }
    mpeg_audio::FdSource source(fd);
    mpeg_audio::AudioProperties audio;
    // An invalid source is not read, and audio then keeps its initial values. A file that opens
    // but yields no audio prints found as false and leaves the exit status alone.
    const bool found = source.isValid() && mpeg_audio::ReadAudioProperties(&source, options, &audio);
    Print(argv[i], found, audio);
    close(fd);
  }
  return status;
}
