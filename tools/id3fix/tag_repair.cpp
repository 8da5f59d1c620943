// The new tag is the old one with the converted frames swapped in: header, extended header and every
// other frame as they were, in order; the padding absorbs the growth when it can, so that the audio
// keeps its offset.
#include "tag_repair.h"

#include <cstring>

#include "frame_text.h"
#include "id3_parser.h"

namespace id3fix {
namespace {

constexpr uint32_t kMaxFrameData = (1u << 28) - 1;
constexpr uint32_t kMaxTagBody = (1u << 28) - 1;

// The ID3v1 fields, in the order of their frames in a new ID3v2.3 tag.
struct V1Field {
  const char* id;
  size_t offset;
  size_t size;
};
constexpr V1Field kV1Fields[] = {
    {"TIT2", 3, 30}, {"TPE1", 33, 30}, {"TALB", 63, 30}, {"TYER", 93, 4}, {"COMM", 97, 30},
};

// An ID3v1 field's text: up to its first NUL, trailing spaces off.
std::string_view V1Text(std::string_view tail, size_t offset, size_t size) {
  std::string_view field = tail.substr(offset, size);
  field = field.substr(0, field.find('\0'));
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  return field;
}

bool IsLegacyText(std::string_view text) { return HasHighByte(text) && !IsUtf8(text); }

// `pieces`: the frame's pieces, as SplitFrameData gave them.
bool HoldsLegacy(const std::vector<Piece>& pieces) {
  for (const Piece& p : pieces) {
    if (p.isText && IsLegacyText(p.bytes)) return true;
  }
  return false;
}

// The data of a frame that is neither compressed nor encrypted: unsynchronisation undone, group byte
// and data-length indicator taken off. False when the frame is shorter than they are.
bool FrameData(const ParsedTag& tag, const RawFrame& frame, const FrameFormat& format, std::string* data, int* group) {
  const uint8_t* stored = tag.frameBytes(frame) + kFrameHeaderSize;
  size_t size = frame.size - kFrameHeaderSize;
  std::vector<uint8_t> resynchronised;
  if (format.unsynchronised) {
    Resynchronise(stored, size, &resynchronised);
    stored = resynchronised.data();
    size = resynchronised.size();
  }
  size_t skip = 0;
  *group = -1;
  if (format.grouped) {
    if (size == 0) return false;
    *group = stored[0];
    skip = 1;
  }
  if (format.dataLength) skip += 4;
  if (skip > size) return false;
  data->assign(reinterpret_cast<const char*>(stored) + skip, size - skip);
  return true;
}

// One frame as this tag's version stores it.
bool EncodeFrame(const ParsedTag& tag, const std::string& id, uint16_t oldFlags, const FrameFormat& format,
                 int group, const std::string& data, std::vector<uint8_t>* out) {
  std::vector<uint8_t> inner;
  if (group >= 0) inner.push_back(static_cast<uint8_t>(group));
  inner.insert(inner.end(), data.begin(), data.end());
  const uint8_t status = static_cast<uint8_t>(oldFlags >> 8);
  uint8_t flags;
  std::vector<uint8_t> stored;
  if (tag.major == 3) {
    flags = static_cast<uint8_t>(oldFlags & 0x20);  // grouping
    stored = std::move(inner);
  } else {
    flags = static_cast<uint8_t>(oldFlags & 0x40);  // grouping
    if (format.unsynchronised) {
      Unsynchronise(inner.data(), inner.size(), &stored);
      flags |= 0x02;
    } else {
      stored = std::move(inner);
    }
  }
  if (stored.size() > kMaxFrameData) return false;
  out->insert(out->end(), id.begin(), id.end());
  if (tag.major == 3) {
    AppendBigEndian32(out, static_cast<uint32_t>(stored.size()));
  } else {
    AppendSynchsafe32(out, static_cast<uint32_t>(stored.size()));
  }
  out->push_back(status);
  out->push_back(flags);
  out->insert(out->end(), stored.begin(), stored.end());
  return true;
}

void AppendHeader(std::vector<uint8_t>* out, uint8_t major, uint8_t revision, uint8_t flags, uint32_t size) {
  const uint8_t start[6] = {'I', 'D', '3', major, revision, flags};
  out->insert(out->end(), start, start + 6);
  AppendSynchsafe32(out, size);
}

// The header flags of the new tag. ID3v2.3's tag-level unsynchronisation is not written again: readers
// disagree on whether a frame's size counts the bytes it inserts (ffmpeg counts them, and cuts
// UTF-16 text whose byte-order mark needed one), while every reader reads a tag without it, and the
// frames are the same bytes either way.
uint8_t NewTagFlags(const ParsedTag& tag) {
  return tag.major == 3 ? static_cast<uint8_t>(tag.flags & ~0x80) : tag.flags;
}

// The tag around `frames` (each frame's stored bytes, in order): the old tag's header and extended
// header, padding to the old size when the frames fit, else kGrowPadding (none beside a footer).
bool AssembleTag(const ParsedTag& tag, const std::vector<uint8_t>& frames, std::vector<uint8_t>* out) {
  const size_t oldStored = tag.storedSize - kHeaderSize - (tag.footer() ? 10 : 0);
  const size_t used = tag.extendedSize + frames.size();
  const size_t padding = tag.footer() ? 0 : (used <= oldStored ? oldStored - used : kGrowPadding);
  std::vector<uint8_t> body(tag.extendedSize > 0 && tag.major == 3 ? 6 : 0);
  if (tag.extendedSize > 0) {
    if (tag.major == 3) {  // size and flags, then the padding size it states
      std::copy(tag.body.begin(), tag.body.begin() + 6, body.begin());
      AppendBigEndian32(&body, static_cast<uint32_t>(padding));
    } else {
      body.insert(body.end(), tag.body.begin(), tag.body.begin() + static_cast<std::ptrdiff_t>(tag.extendedSize));
    }
  }
  body.insert(body.end(), frames.begin(), frames.end());
  body.resize(body.size() + padding, 0);
  if (body.size() > kMaxTagBody) return false;
  out->clear();
  const uint8_t flags = NewTagFlags(tag);
  AppendHeader(out, tag.major, tag.revision, flags, static_cast<uint32_t>(body.size()));
  out->insert(out->end(), body.begin(), body.end());
  if (tag.footer()) {
    const uint8_t start[6] = {'3', 'D', 'I', tag.major, tag.revision, flags};
    out->insert(out->end(), start, start + 6);
    AppendSynchsafe32(out, static_cast<uint32_t>(body.size()));
  }
  return true;
}

// The bytes EncodeFrame stores after the frame header, without storing them.
uint64_t StoredFrameSize(const ParsedTag& tag, const FrameFormat& format, int group, const std::string& data) {
  uint64_t size = (group >= 0 ? 1 : 0) + uint64_t{data.size()};
  if (tag.major == 4 && format.unsynchronised) {
    // Unsynchronise's inserted zeros: after each 0xFF followed by 0x00, a byte of 0xE0 or above, or the end.
    const auto* d = reinterpret_cast<const uint8_t*>(data.data());
    const size_t n = data.size();
    if (group == 0xFF && (n == 0 || d[0] == 0x00 || d[0] >= 0xE0)) ++size;
    for (size_t i = 0; i < n; ++i) {
      if (d[i] == 0xFF && (i + 1 == n || d[i + 1] == 0x00 || d[i + 1] >= 0xE0)) ++size;
    }
  }
  return size;
}

// The body size AssembleTag gives a tag around frames of `framesSize` bytes.
uint64_t TagBodySize(const ParsedTag& tag, uint64_t framesSize) {
  const uint64_t oldStored = tag.storedSize - kHeaderSize - (tag.footer() ? 10 : 0);
  const uint64_t used = tag.extendedSize + framesSize;
  const uint64_t padding = tag.footer() ? 0 : (used <= oldStored ? oldStored - used : kGrowPadding);
  return used + padding;
}

// The UTF-8 texts of a frame's text pieces: legacy ones read in `page`, the others (ASCII, UTF-8)
// as they are.
bool ConvertTexts(const TextFrame& f, const char* page, const PageJudge& judge, std::vector<Piece>* pieces,
                  std::vector<std::string>* texts, std::vector<std::string>* before) {
  if (!SplitFrameData(f.id, f.data, pieces)) return false;
  for (const Piece& p : *pieces) {
    if (!p.isText) continue;
    std::string utf8;
    if (!IsLegacyText(p.bytes)) {
      utf8.assign(p.bytes);
    } else if (!judge.convert(page, p.bytes, &utf8)) {
      return false;
    }
    texts->push_back(utf8);
    before->push_back(Latin1ToUtf8(p.bytes));
  }
  return true;
}

struct LibraryField {
  const char* id;
  const char* key;
};
constexpr LibraryField kLibraryFields[] = {
    {"TIT2", "title"}, {"TPE1", "artist"}, {"TALB", "album"}, {"TPE2", "albumartist"}, {"TCOM", "composer"},
};

}  // namespace


std::string JoinShown(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) {
    if (t.empty()) continue;
    if (!out.empty()) out += " / ";
    out += t;
  }
  return out;
}

std::vector<std::string> Survey::sample() const {
  std::vector<std::string> legacy, ascii;
  std::vector<Piece> pieces;
  for (const TextFrame& f : frames) {
    if (!SplitFrameData(f.id, f.data, &pieces)) continue;
    for (const Piece& p : pieces) {
      if (!p.isText || p.bytes.empty()) continue;
      if (IsLegacyText(p.bytes)) {
        legacy.emplace_back(p.bytes);
      } else if (!HasHighByte(p.bytes)) {
        ascii.emplace_back(p.bytes);
      }
    }
  }
  legacy.insert(legacy.end(), ascii.begin(), ascii.end());
  return legacy;
}

namespace {

// True when every convertible frame of the tag is one the survey would take without refusing it, and
// none stores a byte above 0x7F in encoding 0: the tag holds no legacy text. Looks at the stored bytes
// in place; a frame whose data needs undoing first (unsynchronised, grouped, with a data-length
// indicator) or whose flags refuse it answers false, and the full survey decides.
bool PlainlyNoLegacy(const ParsedTag& tag) {
  for (const RawFrame& raw : tag.frames) {
    if (!IsConvertibleFrame(raw.id)) continue;
    const FrameFormat format = FormatOf(tag, raw);
    if (!format.understood || format.compressed || format.encrypted || format.unsynchronised || format.grouped ||
        format.dataLength) {
      return false;
    }
    const uint8_t* data = tag.frameBytes(raw) + kFrameHeaderSize;
    const size_t size = raw.size - kFrameHeaderSize;
    if (size == 0 || data[0] != kLatin1) continue;
    if (HasHighByte(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1))) return false;
  }
  return true;
}

}  // namespace

Survey SurveyTags(const uint8_t* head, size_t headSize, uint64_t fileSize, std::string_view tail) {
  Survey s;
  std::string reason;
  const TagRead read = ParseTag(head, headSize, fileSize, &s.tag, &reason);
  s.hasV1 = tail.size() == kId3v1Size && tail.compare(0, 3, "TAG") == 0 &&
            fileSize >= (read == TagRead::kParsed ? s.tag.storedSize : 0) + kId3v1Size;
  if (read == TagRead::kRefused) {
    s.kind = Survey::kRefused;
    s.reason = reason;
    return s;
  }
  if (read == TagRead::kParsed) {
    s.headSize = s.tag.storedSize;
    if (PlainlyNoLegacy(s.tag)) return s;
    bool legacy = false;
    std::vector<Piece> pieces;
    for (size_t i = 0; i < s.tag.frames.size(); ++i) {
      const RawFrame& raw = s.tag.frames[i];
      if (!IsConvertibleFrame(raw.id)) continue;
      const FrameFormat format = FormatOf(s.tag, raw);
      if (!format.understood || format.compressed || format.encrypted) {
        s.kind = Survey::kRefused;
        s.reason = std::string(!format.understood ? "flags not understood in " : format.compressed ? "compressed " : "encrypted ") +
                   raw.id + " frame";
        return s;
      }
      TextFrame f{i, raw.id, {}, -1, false};
      if (!FrameData(s.tag, raw, format, &f.data, &f.group)) {
        s.kind = Survey::kRefused;
        s.reason = raw.id + " frame not understood";
        return s;
      }
      if (f.data.empty() || f.data[0] != kLatin1) continue;
      if (!SplitFrameData(f.id, f.data, &pieces)) {
        if (!HasHighByte(std::string_view(f.data).substr(1))) continue;  // nothing to convert in it
        s.kind = Survey::kRefused;
        s.reason = raw.id + " frame not understood";
        return s;
      }
      f.legacy = HoldsLegacy(pieces);
      legacy = legacy || f.legacy;
      s.frames.push_back(std::move(f));
    }
    s.kind = legacy ? Survey::kLegacyV2 : Survey::kNoLegacy;
    if (!legacy) s.frames.clear();
    return s;
  }
  if (!s.hasV1) return s;
  bool legacy = false;
  for (size_t i = 0; i < sizeof kV1Fields / sizeof kV1Fields[0]; ++i) {
    const V1Field& field = kV1Fields[i];
    // ID3v1.1 keeps the track in the comment's last two bytes: a zero, then the track.
    const bool v11 = tail[125] == '\0' && tail[126] != '\0';
    const std::string_view text = V1Text(tail, field.offset, std::strcmp(field.id, "COMM") == 0 && v11 ? 28 : field.size);
    if (text.empty()) continue;
    TextFrame f{i, field.id, std::string(1, '\0'), -1, IsLegacyText(text)};
    if (std::strcmp(field.id, "COMM") == 0) f.data += std::string("XXX\0", 4);
    f.data += text;
    legacy = legacy || f.legacy;
    s.frames.push_back(std::move(f));
  }
  const bool v11 = tail[125] == '\0' && tail[126] != '\0';
  if (v11) {
    s.frames.push_back(TextFrame{5, "TRCK", std::string(1, '\0') + std::to_string(static_cast<uint8_t>(tail[126])), -1, false});
  }
  const auto genre = static_cast<uint8_t>(tail[127]);
  if (genre != 0xFF) s.frames.push_back(TextFrame{6, "TCON", std::string(1, '\0') + "(" + std::to_string(genre) + ")", -1, false});
  s.kind = legacy ? Survey::kLegacyV1 : Survey::kNoLegacy;
  if (!legacy) s.frames.clear();
  return s;
}

bool BuildRepair(const Survey& survey, const char* page, bool removeV1, const PageJudge& judge, Repair* repair,
                 std::string* reason, bool buildHead) {
  *repair = Repair();
  std::vector<uint8_t> frames;
  if (survey.kind == Survey::kLegacyV1) {
    // A new ID3v2.3 tag in front of the audio, every ID3v1 field in it.
    ParsedTag fresh;
    fresh.major = 3;
    for (const TextFrame& f : survey.frames) {
      std::vector<Piece> pieces;
      std::vector<std::string> texts, before;
      if (!ConvertTexts(f, page, judge, &pieces, &texts, &before)) {
        *reason = "cannot convert from " + std::string(page);
        return false;
      }
      if (buildHead) {
        std::string data;
        JoinFrameData(pieces, texts, kUtf16, &data);
        EncodeFrame(fresh, f.id, 0, FrameFormat{}, -1, data, &frames);
      }
      if (f.legacy) repair->changes.push_back(FrameChange{f.id, JoinShown(before), JoinShown(texts)});
      repair->texts.push_back(std::move(texts));
    }
    repair->replaced = 0;
    repair->dropV1 = removeV1 && survey.hasV1;
    if (!buildHead) return true;
    std::vector<uint8_t> body(frames);
    body.resize(body.size() + kGrowPadding, 0);
    AppendHeader(&repair->head, 3, 0, 0, static_cast<uint32_t>(body.size()));
    repair->head.insert(repair->head.end(), body.begin(), body.end());
    return true;
  }
  const ParsedTag& tag = survey.tag;
  const uint8_t encoding = tag.major == 3 ? kUtf16 : kUtf8;
  size_t next = 0;  // the next of survey.frames
  uint64_t framesSize = 0;  // what `frames` would hold, without buildHead
  for (size_t i = 0; i < tag.frames.size(); ++i) {
    const RawFrame& raw = tag.frames[i];
    const bool convert = next < survey.frames.size() && survey.frames[next].frame == i && survey.frames[next].legacy;
    if (next < survey.frames.size() && survey.frames[next].frame == i) ++next;
    if (!convert) {
      if (buildHead) frames.insert(frames.end(), tag.frameBytes(raw), tag.frameBytes(raw) + raw.size);
      framesSize += raw.size;
      continue;
    }
    const TextFrame& f = survey.frames[next - 1];
    const FrameFormat format = FormatOf(tag, raw);
    if (format.readOnly) {
      *reason = "read-only " + raw.id + " frame";
      return false;
    }
    std::vector<Piece> pieces;
    std::vector<std::string> texts, before;
    if (!ConvertTexts(f, page, judge, &pieces, &texts, &before)) {
      *reason = "cannot convert from " + std::string(page);
      return false;
    }
    std::string data;
    JoinFrameData(pieces, texts, encoding, &data);
    const uint64_t stored = buildHead ? 0 : StoredFrameSize(tag, format, f.group, data);
    if (buildHead ? !EncodeFrame(tag, raw.id, raw.flags, format, f.group, data, &frames) : stored > kMaxFrameData) {
      *reason = raw.id + " frame too large";
      return false;
    }
    framesSize += kFrameHeaderSize + stored;
    repair->changes.push_back(FrameChange{raw.id, JoinShown(before), JoinShown(texts)});
    repair->texts.push_back(std::move(texts));
  }
  if (buildHead ? !AssembleTag(tag, frames, &repair->head) : TagBodySize(tag, framesSize) > kMaxTagBody) {
    *reason = "tag too large";
    return false;
  }
  repair->replaced = survey.headSize;
  return true;
}

bool CheckRepair(const Survey& survey, const Repair& repair, const uint8_t* head, size_t size, std::string* reason) {
  ParsedTag now;
  std::string why;
  if (ParseTag(head, size, size, &now, &why) != TagRead::kParsed || now.storedSize != size) {
    *reason = "read back: the new tag does not parse" + (why.empty() ? std::string() : ": " + why);
    return false;
  }
  // The converted frames, in order, and where they are: every other frame must be the old bytes.
  std::vector<size_t> converted;  // indexes into now.frames
  if (survey.kind == Survey::kLegacyV1) {
    for (size_t i = 0; i < now.frames.size(); ++i) converted.push_back(i);
    if (now.frames.size() != repair.texts.size()) {
      *reason = "read back: frames missing";
      return false;
    }
  } else {
    const ParsedTag& old = survey.tag;
    if (now.major != old.major || now.revision != old.revision || now.flags != NewTagFlags(old) ||
        now.frames.size() != old.frames.size() || now.extendedSize != old.extendedSize ||
        !std::equal(now.body.begin(), now.body.begin() + static_cast<std::ptrdiff_t>(old.major == 3 ? std::min<size_t>(old.extendedSize, 6) : old.extendedSize),
                    old.body.begin())) {
      *reason = "read back: the tag's header or frame list differs";
      return false;
    }
    size_t next = 0;
    for (size_t i = 0; i < old.frames.size(); ++i) {
      const bool isConverted = next < survey.frames.size() && survey.frames[next].frame == i && survey.frames[next].legacy;
      if (next < survey.frames.size() && survey.frames[next].frame == i) ++next;
      if (isConverted) {
        converted.push_back(i);
        continue;
      }
      const RawFrame& a = old.frames[i];
      const RawFrame& b = now.frames[i];
      if (a.size != b.size || std::memcmp(old.frameBytes(a), now.frameBytes(b), a.size) != 0) {
        *reason = "read back: frame " + a.id + " changed";
        return false;
      }
    }
    if (converted.size() != repair.texts.size()) {
      *reason = "read back: converted frames missing";
      return false;
    }
  }
  const uint8_t encoding = now.major == 3 ? kUtf16 : kUtf8;
  for (size_t k = 0; k < converted.size(); ++k) {
    const RawFrame& raw = now.frames[converted[k]];
    const FrameFormat format = FormatOf(now, raw);
    std::string data;
    int group;
    std::vector<Piece> pieces;
    if (format.compressed || format.encrypted || !FrameData(now, raw, format, &data, &group) || data.empty() ||
        static_cast<uint8_t>(data[0]) != encoding || !SplitFrameData(raw.id, data, &pieces)) {
      *reason = "read back: frame " + raw.id + " does not parse";
      return false;
    }
    size_t t = 0;
    for (const Piece& p : pieces) {
      if (!p.isText) continue;
      std::string utf8;
      if (t >= repair.texts[k].size() || !DecodeText(p.bytes, encoding, &utf8) || utf8 != repair.texts[k][t]) {
        *reason = "read back: frame " + raw.id + " does not read as intended";
        return false;
      }
      ++t;
    }
    if (t != repair.texts[k].size()) {
      *reason = "read back: frame " + raw.id + " lost a text";
      return false;
    }
  }
  // The library reads the tag, and its fields from converted frames are the intended text.
  void* parser;
  ID3ParserCreatParser(&parser);
  bool ok = ID3ParserParseV2(parser, head, static_cast<unsigned>(size)) == 1 &&
            ID3ParserGetVersion(parser) == (now.major == 3 ? 4 : 5);
  if (ok) {
    unsigned count;
    std::vector<metadata> pairs(ID3ParserGetSize(parser, &count));
    ID3ParserGetTag(parser, pairs.data());
    for (const LibraryField& field : kLibraryFields) {
      for (size_t k = 0; k < converted.size(); ++k) {
        const std::string& id = now.frames[converted[k]].id;
        if (id != field.id || repair.texts[k].size() != 1) continue;
        bool first = true;  // the library answers with the first frame of an id
        for (size_t i = 0; i < converted[k]; ++i) first = first && now.frames[i].id != id;
        if (!first) continue;
        bool found = false;
        for (const metadata& m : pairs) {
          if (std::strcmp(m.key, field.key) == 0) found = found || repair.texts[k][0] == m.value;
        }
        ok = ok && found;
      }
    }
  }
  ID3ParserDeleteParser(parser);
  if (!ok) {
    *reason = "read back: the library does not read the converted text";
    return false;
  }
  return true;
}

}  // namespace id3fix
