// The sample files: a tag from the project's tag writer followed by a little fake MPEG audio.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tag_builder.h"

struct SampleFile {
  std::string name;     // file name, descriptive of the tag
  id3test::Bytes bytes;
};

// `frames` MPEG-1 Layer III frame headers (32 kbit/s, 44.1 kHz, mono: 104 bytes a frame) with
// empty bodies: enough for a player or probe to take the file for MP3 audio.
id3test::Bytes FakeMpegAudio(size_t frames);

// An 8x8 RGB PNG that image tools decode.
id3test::Bytes TinyPng();

// The bundled examples: one per tag version and text encoding, two legacy code pages, one cover.
std::vector<SampleFile> ExampleFiles();

// Files for the scanner's tests: hostile text, tags past the size probe's cap, several tags.
std::vector<SampleFile> FixtureFiles();

// The index-th file of a generated library (ID3v2.3 and ID3v2.4 alternating, a few KB of audio).
SampleFile LibraryFile(size_t index);
