// The ID3v2 tag writer.
//
// Tag layout (every version):
//   "ID3" major revision flags size[4 synchsafe]      10-byte header
//   [extended header]                                  ID3v2.3/2.4, header flag 0x40
//   frames...                                          in the order they were added
//   [padding]                                          zero bytes
//   [footer: "3DI" major revision flags size[4]]       ID3v2.4, header flag 0x10
// The header size counts everything after the header except the footer.
#include <zlib.h>

#include "tag_builder.h"

namespace id3test {
namespace {

size_t IdLength(Version version) { return version == Version::V22 ? 3 : 4; }

void Append(Bytes* out, const Bytes& more) { out->insert(out->end(), more.begin(), more.end()); }

// Always writes `length` bytes, cutting a longer id and filling a shorter one with NULs, so tests
// can pass ids that do not suit the version.
void AppendId(Bytes* out, const std::string& id, size_t length) {
  for (size_t i = 0; i < length; ++i) out->push_back(i < id.size() ? static_cast<uint8_t>(id[i]) : 0);
}

// ID3v2.2 PIC image format from a MIME type.
std::string PicFormat(const std::string& mime) {
  // Other values pass unchanged, which lets "-->" or an odd format reach a v2.2 frame; the caller
  // then fits them to three bytes.
  if (mime == "image/jpeg" || mime == "image/jpg") return "JPG";
  if (mime == "image/png") return "PNG";
  return mime;
}

}  // namespace

TagBuilder::TagBuilder(Version version) : mVersion(version) {}

// The text is encoded here, not in build(), so a later utf16BigEndian() does not affect it.
TagBuilder& TagBuilder::text(const std::string& id, const std::string& text, Encoding encoding,
                             FrameOptions options) {
  return frame(id, TextBody(encoding, {text}, false, mUtf16BigEndian), options);
}

TagBuilder& TagBuilder::textList(const std::string& id, const std::vector<std::string>& values,
                                 Encoding encoding, FrameOptions options) {
  return frame(id, TextBody(encoding, values, false, mUtf16BigEndian), options);
}

// Only queues the body. Its header, compression and unsynchronisation wait for build(), so
// tag-wide settings may be made before or after the frames.
TagBuilder& TagBuilder::frame(const std::string& id, Bytes body, FrameOptions options) {
  mItems.push_back(Item{false, id, std::move(body), options});
  return *this;
}

TagBuilder& TagBuilder::picture(const std::string& mime, uint8_t type, const std::string& description,
                                Bytes data, Encoding encoding, FrameOptions options) {
  Bytes body{static_cast<uint8_t>(encoding)};
  // v2.2 has a fixed three-byte format with no terminator, while later versions have a MIME type
  // of any length ended by a zero.
  if (mVersion == Version::V22) {
    AppendId(&body, PicFormat(mime), 3);
  } else {
    Append(&body, FromString(mime));
    body.push_back(0);
  }
  body.push_back(type);
  Append(&body, EncodeText(description, encoding, true, mUtf16BigEndian));
  Append(&body, data);
  return frame(mVersion == Version::V22 ? "PIC" : "APIC", std::move(body), options);
}

// The bytes take their place among the frames without a header. Unsynchronising a v2.2 or v2.3 tag
// still changes them; in v2.4 they stay as given.
TagBuilder& TagBuilder::raw(Bytes bytes) {
  mItems.push_back(Item{true, "", std::move(bytes), {}});
  return *this;
}

TagBuilder& TagBuilder::utf16BigEndian(bool on) {
  mUtf16BigEndian = on;
  return *this;
}

TagBuilder& TagBuilder::unsynchronise(bool on) {
  mUnsync = on;
  return *this;
}

TagBuilder& TagBuilder::extendedHeader(bool crc) {
  mExtended = true;
  mExtendedCrc = crc;
  return *this;
}

// Replaces only the number written, not the header's real length, and has no effect unless
// extendedHeader() is called as well.
TagBuilder& TagBuilder::extendedHeaderDeclaredSize(uint32_t size) {
  mExtendedDeclaredSize = size;
  return *this;
}

TagBuilder& TagBuilder::footer(bool on) {
  mFooter = on;
  return *this;
}

TagBuilder& TagBuilder::padding(size_t n) {
  mPadding = n;
  return *this;
}

TagBuilder& TagBuilder::declaredSize(uint32_t size) {
  mDeclaredSize = size;
  return *this;
}

// Written as they are and preferred over declaredSize(), whose value goes through Synchsafe and so
// can never have a byte of 0x80 or more.
TagBuilder& TagBuilder::headerSizeBytes(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  mSizeBytes = Bytes{b0, b1, b2, b3};
  return *this;
}

// Replaces all the computed flags but not the layout: after unsynchronise(), headerFlags(0) hides
// the flag while the extra zeros remain.
TagBuilder& TagBuilder::headerFlags(uint8_t flags) {
  mFlags = flags;
  return *this;
}

// Changes only the byte in the header and footer; frames keep the layout of the version given to
// the constructor.
TagBuilder& TagBuilder::majorVersion(uint8_t major) {
  mMajor = major;
  return *this;
}

TagBuilder& TagBuilder::revision(uint8_t revision) {
  mRevision = revision;
  return *this;
}

Bytes TagBuilder::encodeFrame(const Item& item) const {
  if (item.isRaw) return item.body;
  const FrameOptions& o = item.options;
  const auto body_size = static_cast<uint32_t>(item.body.size());
  // The length before compression, unless a test declares another.
  const uint32_t plain_size = o.declaredDecompressedSize.value_or(body_size);
  Bytes out;
  AppendId(&out, item.id, IdLength(mVersion));

  // v2.2 frames have a three-byte size and no flags, so of the options only declaredSize counts
  // here.
  if (mVersion == Version::V22) {
    const uint32_t size = o.declaredSize.value_or(body_size);
    out.push_back(static_cast<uint8_t>(size >> 16));
    out.push_back(static_cast<uint8_t>(size >> 8));
    out.push_back(static_cast<uint8_t>(size));
    Append(&out, item.body);
    return out;
  }

  // Fields the flags add go before the data, in the order of their flags.
  Bytes content;
  uint16_t flags = 0;
  // The order of the added fields differs: v2.3 has the decompressed size, the encryption method
  // and the group, v2.4 the group, the method and the data length.
  if (mVersion == Version::V23) {
    if (o.compress) {
      flags |= 0x0080;
      Append(&content, BigEndian32(plain_size));
    }
    if (o.encrypt) {
      flags |= 0x0040;
      content.push_back(0x80);
    }
    if (o.group >= 0) {
      flags |= 0x0020;
      content.push_back(static_cast<uint8_t>(o.group));
    }
  } else {
    if (o.group >= 0) {
      flags |= 0x0040;
      content.push_back(static_cast<uint8_t>(o.group));
    }
    if (o.compress) flags |= 0x0008;
    if (o.encrypt) {
      flags |= 0x0004;
      content.push_back(0x80);
    }
    // Compression brings a data length along unless a test omits it; dataLength asks for one on
    // its own.
    if (o.dataLength || (o.compress && !o.omitDataLength)) {
      flags |= 0x0001;
      Append(&content, Synchsafe(plain_size));
    }
    if (o.unsync) flags |= 0x0002;
  }
  Append(&content, o.compress ? Compress(item.body) : item.body);
  // Comes after compression and before the size is taken, so the size counts the inserted zeros.
  // When only the tag-wide setting asks for it, the frame's own flag stays clear.
  if (mVersion == Version::V24 && (o.unsync || mUnsync)) content = Unsynchronise(content);

  const uint32_t size = o.declaredSize.value_or(static_cast<uint32_t>(content.size()));
  // 300 is 00 00 02 2C in the v2.4 form and 00 00 01 2C as a plain integer; below 128 both look
  // the same.
  Append(&out, mVersion == Version::V24 && !o.plainSize ? Synchsafe(size) : BigEndian32(size));
  flags = o.flags.value_or(flags);
  out.push_back(static_cast<uint8_t>(flags >> 8));
  out.push_back(static_cast<uint8_t>(flags));
  Append(&out, content);
  return out;
}

// The CRC covers the encoded frames before padding and before any unsynchronisation of the whole
// tag. The sizes follow from the fields: 2 + 4 = 6 for v2.3, or 10 with the CRC; 4 + 1 + 1 = 6 for
// v2.4, or 12 with a length byte and five CRC bytes.
Bytes TagBuilder::encodeExtendedHeader(const Bytes& frames) const {
  const auto crc = static_cast<uint32_t>(crc32(0L, frames.data(), static_cast<uInt>(frames.size())));
  Bytes out;
  if (mVersion == Version::V23) {
    // size[4] (excluding itself) flags[2] padding[4] [crc[4]]
    Append(&out, BigEndian32(mExtendedDeclaredSize.value_or(mExtendedCrc ? 10 : 6)));
    out.push_back(mExtendedCrc ? 0x80 : 0x00);
    out.push_back(0x00);
    Append(&out, BigEndian32(static_cast<uint32_t>(mPadding)));
    if (mExtendedCrc) Append(&out, BigEndian32(crc));
  } else {
    // size[4 synchsafe] (including itself) 0x01 flags [0x05 crc[5 synchsafe]]
    Append(&out, Synchsafe(mExtendedDeclaredSize.value_or(mExtendedCrc ? 12 : 6)));
    out.push_back(0x01);
    out.push_back(mExtendedCrc ? 0x20 : 0x00);
    if (mExtendedCrc) {
      out.push_back(0x05);
      // Synchsafe keeps 28 bits, so the top four of the CRC need this fifth byte.
      out.push_back(static_cast<uint8_t>(crc >> 28));
      Append(&out, Synchsafe(crc));
    }
  }
  return out;
}

// Leaves the builder unchanged, so it can be called again. The frames are encoded first because
// the extended header, which precedes them, needs their CRC.
Bytes TagBuilder::build() const {
  Bytes frames;
  for (const Item& item : mItems) Append(&frames, encodeFrame(item));

  Bytes body;
  if (mExtended && mVersion != Version::V22) body = encodeExtendedHeader(frames);
  Append(&body, frames);
  body.resize(body.size() + mPadding, 0);
  // Covers the extended header and padding too; v2.4 frames were already treated one by one.
  if (mUnsync && mVersion != Version::V24) body = Unsynchronise(body);

  uint8_t flags = 0;
  if (mUnsync) flags |= 0x80;
  if (mExtended && mVersion != Version::V22) flags |= 0x40;
  if (mFooter && mVersion == Version::V24) flags |= 0x10;
  flags = mFlags.value_or(flags);
  const uint8_t major = mMajor.value_or(mVersion == Version::V22 ? 2 : mVersion == Version::V23 ? 3 : 4);
  // Taken after unsynchronisation, so the inserted zeros count. Raw size bytes win over a declared
  // size, and that over the real one.
  const Bytes size = mSizeBytes.value_or(Synchsafe(mDeclaredSize.value_or(static_cast<uint32_t>(body.size()))));

  Bytes out;
  out.reserve(10 + body.size() + 10);
  for (uint8_t byte : {uint8_t{'I'}, uint8_t{'D'}, uint8_t{'3'}, major, mRevision, flags}) out.push_back(byte);
  Append(&out, size);
  Append(&out, body);
  // The footer repeats the header's values, overrides included.
  if (mFooter && mVersion == Version::V24) {
    for (uint8_t byte : {uint8_t{'3'}, uint8_t{'D'}, uint8_t{'I'}, major, mRevision, flags}) out.push_back(byte);
    Append(&out, size);
  }
  return out;
}

}  // namespace id3test
