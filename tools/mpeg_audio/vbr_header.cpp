#include "vbr_header.h"

#include <cstring>  // memcmp

namespace mpeg_audio {

namespace {

// A forward cursor over the frame: reads succeed whole or fail without moving.
class Cursor {
 public:
  Cursor(const uint8_t* data, size_t size, size_t pos) : mData(data), mSize(size), mPos(pos) {}
  size_t remaining() const { return mPos <= mSize ? mSize - mPos : 0; }
  bool match(const char* tag) {
    const size_t n = std::strlen(tag);
    if (n > remaining() || std::memcmp(mData + mPos, tag, n) != 0) return false;
    mPos += n;
    return true;
  }
  bool readBE(size_t n, uint32_t* out) {
    if (n > remaining() || n > 4) return false;
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v = (v << 8) | mData[mPos + i];
    mPos += n;
    *out = v;
    return true;
  }
  bool skip(size_t n) {
    if (n > remaining()) return false;
    mPos += n;
    return true;
  }
  const uint8_t* here() const { return mData + mPos; }

 private:
  const uint8_t* mData;
  size_t mSize;
  size_t mPos;
};

constexpr size_t kLameVersionBytes = 9;
constexpr size_t kLameFieldsBytes = 27;  // after the version string, up to the tag's own CRC

// The version string as printable ASCII with trailing blanks and NULs cut; "" when any byte is
// not printable (a Xing header without an encoder string holds other data there).
std::string VersionString(const uint8_t* bytes) {
  size_t n = kLameVersionBytes;
  while (n > 0 && (bytes[n - 1] == 0 || bytes[n - 1] == ' ')) --n;
  for (size_t i = 0; i < n; ++i)
    if (bytes[i] < 0x20 || bytes[i] > 0x7E) return "";
  return std::string(reinterpret_cast<const char*>(bytes), n);
}

bool IsLameExtension(const std::string& version) {
  return version.rfind("LAME", 0) == 0 || version.rfind("L3.99", 0) == 0 ||
         version.rfind("GOGO", 0) == 0;
}

// A ReplayGain field: 3 bits name (1 track, 2 album, 0 unset), 3 bits originator, a sign bit and
// 9 bits of tenths of a dB.
bool ReadGain(uint32_t field, uint32_t wantedName, float* db) {
  if ((field >> 13) != wantedName) return false;
  const float value = static_cast<float>(field & 0x1FF) / 10.0f;
  *db = (field & 0x200) ? -value : value;
  return true;
}

void ReadLameFields(Cursor* c, LameInfo* lame) {
  uint32_t method = 0, peak = 0, trackGain = 0, albumGain = 0, delayPadding = 0;
  Cursor fields = *c;
  if (!fields.readBE(1, &method) || !fields.skip(1) || !fields.readBE(4, &peak) ||
      !fields.readBE(2, &trackGain) || !fields.readBE(2, &albumGain) || !fields.skip(2) ||
      !fields.readBE(3, &delayPadding))
    return;  // a cut extension: the version string alone
  lame->vbrMethod = static_cast<int>(method & 0x0F);
  lame->hasPeak = peak != 0;
  lame->peak = static_cast<float>(peak) / static_cast<float>(1 << 23);  // 9.23 fixed point
  lame->hasTrackGain = ReadGain(trackGain, 1, &lame->trackGainDb);
  lame->hasAlbumGain = ReadGain(albumGain, 2, &lame->albumGainDb);
  lame->encoderDelay = delayPadding >> 12;
  lame->encoderPadding = delayPadding & 0xFFF;
}

bool ParseXing(Cursor c, VbrHeader* out) {
  VbrHeader v;
  if (c.match("Xing")) v.kind = VbrKind::kXing;
  else if (c.match("Info")) v.kind = VbrKind::kInfo;
  else return false;
  uint32_t flags = 0;
  if (!c.readBE(4, &flags)) return false;
  if ((flags & 1) && !(v.hasFrames = c.readBE(4, &v.frames))) return false;
  if ((flags & 2) && !(v.hasBytes = c.readBE(4, &v.bytes))) return false;
  if ((flags & 4) && !c.skip(100)) return false;  // the seek table
  if ((flags & 8) && !c.skip(4)) return false;    // quality
  if (c.remaining() >= kLameVersionBytes) {
    v.encoder = VersionString(c.here());
    c.skip(kLameVersionBytes);
    if (IsLameExtension(v.encoder) && c.remaining() >= kLameFieldsBytes) {
      v.hasLame = true;
      v.lame.encoder = v.encoder;
      ReadLameFields(&c, &v.lame);
    }
  }
  *out = v;
  return true;
}

//   "VBRI" version(2) delay(2) quality(2) bytes(4) frames(4) ... (seek table after)
bool ParseVbri(Cursor c, VbrHeader* out) {
  uint32_t bytes = 0, frames = 0;
  if (!c.match("VBRI") || !c.skip(6) || !c.readBE(4, &bytes) || !c.readBE(4, &frames)) return false;
  VbrHeader v;
  v.kind = VbrKind::kVbri;
  v.hasBytes = true;
  v.bytes = bytes;
  v.hasFrames = true;
  v.frames = frames;
  v.encoder = "FhG";
  *out = v;
  return true;
}

}  // namespace

bool ParseVbrHeader(const FrameHeader& header, const uint8_t* frame, size_t n, VbrHeader* out) {
  if (header.layer == 3) {
    const size_t at = 4 + SideInfoBytes(header);
    // Encoders place it after the side information as if there were no CRC; a few count the CRC.
    if (ParseXing(Cursor(frame, n, at), out)) return true;
    if (header.hasCrc && ParseXing(Cursor(frame, n, at + 2), out)) return true;
  }
  return ParseVbri(Cursor(frame, n, 4 + 32), out);  // always 32 bytes after the header
}

}  // namespace mpeg_audio
