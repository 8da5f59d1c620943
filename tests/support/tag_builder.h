// A small ID3 tag writer for tests, fuzz seeds, examples and benchmarks.
//
// It writes ID3v2.2, ID3v2.3 and ID3v2.4 tags with every structural feature of the format
// (unsynchronisation, extended headers, footers, padding, compressed, encrypted and grouped frames,
// data-length indicators) and ID3v1/ID3v1.1 tags. It can also lie on purpose: any size, flag or
// version byte can be overridden, and raw bytes can be placed anywhere in the frame list, so that
// hostile and broken tags are as easy to write as good ones.
//
//   auto tag = TagBuilder(Version::V23).text("TIT2", "Title").text("TPE1", "Artist").build();
//   auto lie = TagBuilder(Version::V24).text("TALB", "Album").declaredSize(4096).build();
//
// Nothing here validates its input: an id of the wrong length or a flag the version lacks is
// written as asked (see each function for how).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace id3test {

using Bytes = std::vector<uint8_t>;

enum class Version { V22, V23, V24 };

// Text encoding byte of ID3v2 text and picture frames.
enum Encoding : uint8_t { kLatin1 = 0, kUtf16 = 1, kUtf16BE = 2, kUtf8 = 3 };

// Per-frame options. Flags that a version does not have are ignored (ID3v2.2 frames have no flags
// at all); the lies apply to every version.
struct FrameOptions {
  // ID3v2.3/2.4: zlib-compress the body. ID3v2.3 writes the 4-byte decompressed size before the
  // stream; ID3v2.4 writes a data-length indicator, as the standard requires, unless omitDataLength.
  bool compress = false;
  // ID3v2.3/2.4: set the encryption flag and write a method byte (0x80). The body is left as it is.
  bool encrypt = false;
  // ID3v2.3/2.4: 0-255 sets the grouping flag and writes this group byte; -1 means no group.
  int group = -1;
  // ID3v2.4: write a data-length indicator (synchsafe size of the body before any transformation).
  bool dataLength = false;
  // ID3v2.4: leave out the data-length indicator that compression would otherwise add.
  bool omitDataLength = false;
  // ID3v2.4: unsynchronise this frame's data (everything after its 10-byte header) and set the
  // frame's unsynchronisation flag.
  bool unsync = false;
  // ID3v2.4: write the frame size as a plain big-endian integer, the fault of some writers.
  bool plainSize = false;
  // Lie: write this number as the frame size (in the version's size format) instead of the truth.
  std::optional<uint32_t> declaredSize;
  // Lie: write this number as the decompressed size (ID3v2.3) or data-length indicator (ID3v2.4).
  std::optional<uint32_t> declaredDecompressedSize;
  // Lie: write these two bytes as the frame's flags (ID3v2.3/2.4), whatever the options above set;
  // the additional fields they imply are still written as the options say.
  std::optional<uint16_t> flags;
};

class TagBuilder {
 public:
  explicit TagBuilder(Version version);

  // A text frame: the encoding byte, then `text` encoded without a terminator. kLatin1 and kUtf8
  // write the bytes as given (so legacy code-page bytes can be passed); kUtf16 writes a
  // little-endian byte-order mark and UTF-16LE; kUtf16BE writes UTF-16BE without a mark.
  // Any other encoding value writes the bytes as given after that encoding byte.
  TagBuilder& text(const std::string& id, const std::string& text, Encoding encoding = kLatin1,
                   FrameOptions options = {});
  // A text frame holding several values separated by the encoding's terminator (one NUL, or two for
  // UTF-16); with kUtf16 each value carries its own byte-order mark. No final terminator.
  TagBuilder& textList(const std::string& id, const std::vector<std::string>& values,
                       Encoding encoding = kLatin1, FrameOptions options = {});
  // A frame with the given body, written as the options say. The id is written in the version's
  // id length: cut when longer, padded with NULs when shorter.
  TagBuilder& frame(const std::string& id, Bytes body, FrameOptions options = {});
  // An attached picture: "APIC" (encoding, MIME text, NUL, picture type, description and its
  // terminator, data) or, for ID3v2.2, "PIC" with a three-character image format in place of the
  // MIME text: "image/jpeg" and "image/png" become "JPG" and "PNG", any other text is cut or
  // NUL-padded to three characters.
  TagBuilder& picture(const std::string& mime, uint8_t type, const std::string& description,
                      Bytes data, Encoding encoding = kLatin1, FrameOptions options = {});
  // Bytes placed verbatim at this point of the frame list (a broken frame, garbage, a cut header).
  // Tag-level unsynchronisation of ID3v2.2/2.3 still applies to them.
  TagBuilder& raw(Bytes bytes);

  // Write kUtf16 text (text frames and picture descriptions added from now on) with a big-endian
  // mark (FE FF) and big-endian units instead of the little-endian default.
  TagBuilder& utf16BigEndian(bool on = true);

  // Tag-level unsynchronisation: ID3v2.2/2.3 unsynchronise everything after the header; ID3v2.4
  // unsynchronises every frame's data (frame flags unchanged). Sets header flag 0x80.
  TagBuilder& unsynchronise(bool on = true);
  // ID3v2.3: 10-byte extended header (14 with CRC); ID3v2.4: 6 bytes (12 with CRC). Sets header
  // flag 0x40. ID3v2.2 has none: ignored there.
  TagBuilder& extendedHeader(bool crc = false);
  // Lie: the extended header's size field (in the version's format) says this.
  TagBuilder& extendedHeaderDeclaredSize(uint32_t size);
  // ID3v2.4: a 10-byte "3DI" footer after the padding; sets header flag 0x10.
  TagBuilder& footer(bool on = true);
  // Zero bytes after the frames, counted in the tag size (and in the v2.3 extended header).
  TagBuilder& padding(size_t n);

  // Lies in the header: the tag size (written synchsafe), or the four size bytes exactly as given
  // (so bytes of 0x80 and up can be written); the flags byte; the version bytes.
  TagBuilder& declaredSize(uint32_t size);
  TagBuilder& headerSizeBytes(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);
  TagBuilder& headerFlags(uint8_t flags);
  TagBuilder& majorVersion(uint8_t major);
  TagBuilder& revision(uint8_t revision);

  // The whole tag: header, extended header, frames, padding, footer.
  Bytes build() const;

 private:
  struct Item {
    bool isRaw;
    std::string id;
    Bytes body;
    FrameOptions options;
  };

  Bytes encodeFrame(const Item& item) const;
  Bytes encodeExtendedHeader(const Bytes& frames) const;

  Version mVersion;
  std::vector<Item> mItems;
  bool mUtf16BigEndian = false;
  bool mUnsync = false;
  bool mExtended = false;
  bool mExtendedCrc = false;
  std::optional<uint32_t> mExtendedDeclaredSize;
  bool mFooter = false;
  size_t mPadding = 0;
  std::optional<uint32_t> mDeclaredSize;
  std::optional<Bytes> mSizeBytes;
  std::optional<uint8_t> mFlags;
  std::optional<uint8_t> mMajor;
  uint8_t mRevision = 0;
};

// A 128-byte ID3v1 tag. Fields are cut to their width and padded with NULs. A track of 1-255 writes
// ID3v1.1 (28-byte comment, zero byte, track byte); 0 writes ID3v1.0 with a 30-byte comment.
Bytes MakeV1(const std::string& title, const std::string& artist, const std::string& album,
             const std::string& year, const std::string& comment, int track, uint8_t genre);

// UTF-8 to UTF-16 code units written as bytes, without a byte-order mark. Invalid UTF-8 bytes are
// written as U+FFFD.
Bytes Utf16LE(const std::string& utf8);
Bytes Utf16BE(const std::string& utf8);

// `text` in the given ID3v2 encoding, as text() writes it (kUtf16: a little-endian mark and units,
// or big-endian ones with `bigEndianMark`), with the encoding's terminator appended when `terminate`.
Bytes EncodeText(const std::string& text, Encoding encoding, bool terminate = false, bool bigEndianMark = false);

// A text frame's body: encoding byte and the values joined by terminators, with a final terminator
// when `terminate`.
Bytes TextBody(Encoding encoding, const std::vector<std::string>& values, bool terminate = false,
               bool bigEndianMark = false);

// The four synchsafe bytes of a 28-bit value (higher bits dropped).
Bytes Synchsafe(uint32_t value);
// The four big-endian bytes of a value.
Bytes BigEndian32(uint32_t value);

// The unsynchronisation scheme: 0x00 inserted after every 0xFF that is followed by 0x00 or a byte
// of 0xE0 and up, and after a final 0xFF.
Bytes Unsynchronise(const Bytes& data);

// A zlib stream (with header and checksum) of the data.
Bytes Compress(const Bytes& data);

// Concatenation, for building bodies by hand.
Bytes Concat(std::initializer_list<Bytes> parts);
Bytes FromString(const std::string& text);

// Small images: the leading bytes of each format followed by `size` filler bytes in total, enough
// for a format sniffer. Not decodable images.
Bytes FakeJpeg(size_t size = 64);
Bytes FakePng(size_t size = 64);

}  // namespace id3test
