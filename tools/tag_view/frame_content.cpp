#include "frame_content.h"

#include <cstring>  // memcmp
#include <memory>
#include <string>
#include <string_view>

#include "field_cursor.h"
#include "media_framework/id3.h"
#include "media_framework/id3_text.h"

namespace tagview {
namespace {

using android::ID3;

constexpr uint8_t kLatin1 = 0;
constexpr uint8_t kLastEncoding = 3;
// UFID identifiers are at most 64 bytes; longer ones are cut there for display.
constexpr size_t kMaxIdentifierBytes = 64;
// A counter of more bytes than this does not fit the number it is shown as.
constexpr size_t kMaxCounterBytes = 8;
// Chapters use 0xFFFFFFFF for an offset they do not give.
constexpr uint32_t kNoOffset = 0xFFFFFFFFu;
// The frames a tag's list is made room for before its first: a usual tag's, in a block small
// enough for the allocator's per-thread cache.
constexpr size_t kFramesAtOnce = 8;
// The fields a frame's list is made room for before its first: more than most kinds have.
constexpr size_t kFieldsAtOnce = 4;

// Whether the frame's id is the ID3v2.2 one or the later one.
// The lengths come from the literals: no strlen per comparison.
template <size_t N22, size_t N23>
bool Is(const std::string& id, const char (&v22)[N22], const char (&v23)[N23]) {
  return (id.size() == N22 - 1 && std::memcmp(id.data(), v22, N22 - 1) == 0) ||
         (id.size() == N23 - 1 && std::memcmp(id.data(), v23, N23 - 1) == 0);
}

// A decoded text above this size is not kept as room for the next one.
constexpr size_t kMaxScratchKept = 64 * 1024;

// Text of `encoding` as UTF-8, ISO-8859-1 as its raw bytes (the bytes themselves, not copied),
// the rest decoded into *scratch; the result is valid until *scratch changes.
std::string_view Decoded(uint8_t encoding, const uint8_t* data, size_t size, std::string* scratch) {
  if (encoding == kLatin1) return std::string_view(reinterpret_cast<const char*>(data), size);
  if (scratch->capacity() > kMaxScratchKept) std::string().swap(*scratch);
  android::id3::DecodeFrameText(encoding, data, size, scratch);
  return *scratch;
}

constexpr const char* kValuesCut = "more values than a view holds: the rest left out";

class FieldWriter {
 public:
  // `scratch`: where texts are decoded before they are split into values; kept by the caller.
  FieldWriter(FrameView* frame, std::string* scratch) : mFrame(frame), mScratch(scratch) {}
  // A field made whole by the decoder, after those written.
  void push(Field&& field) {
    if (mUsed < mFrame->fields.size()) {
      mFrame->fields[mUsed++] = std::move(field);
    } else {
      mFrame->fields.push_back(std::move(field));
      ++mUsed;
    }
  }
  // Drops the fields an earlier view left after those written.
  void finish() { mFrame->fields.resize(mUsed); }

  // One text value: everything up to its first NUL.
  void text(const char* name, uint8_t encoding, const uint8_t* data, size_t size) {
    std::string_view decoded = Decoded(encoding, data, size, mScratch);
    decoded = decoded.substr(0, decoded.find('\0'));
    Field& field = add(name);
    field.texts.emplace_back(decoded);
    field.raw.push_back(encoding == kLatin1);
  }
  // Every non-empty NUL-separated value (empty ones dropped, as getString drops them), as a list,
  // as many as *valuesLeft allows (which they are taken from); genre references resolved when
  // asked.
  void list(const char* name, uint8_t encoding, const uint8_t* data, size_t size, bool genre, bool v24,
            size_t* valuesLeft) {
    Field& field = add(name);
    field.list = true;
    const std::string_view decoded = Decoded(encoding, data, size, mScratch);
    bool cut = false;
    size_t start = 0;
    while (start <= decoded.size()) {
      size_t end = decoded.find('\0', start);
      if (end == std::string_view::npos) end = decoded.size();
      if (end > start) {
        if (field.texts.size() == *valuesLeft) {
          cut = true;
          break;
        }
        const std::string_view value = decoded.substr(start, end - start);
        // A genre is resolved after its conversion would be better, but references are ASCII, and
        // a refinement stays as written: resolving the raw bytes gives the same text.
        if (genre) {
          field.texts.push_back(android::id3::ResolveGenreValue(value, v24));
        } else {
          field.texts.emplace_back(value);
        }
      }
      start = end + 1;
    }
    *valuesLeft -= field.texts.size();
    if (cut) fault(kValuesCut);
    field.raw.assign(field.texts.size(), encoding == kLatin1);
  }
  void number(const char* name, uint64_t value) {
    Field& field = add(name);
    field.isNumber = true;
    field.number = value;
  }
  void ascii(const char* name, std::string value) {
    Field& field = add(name);
    field.texts.push_back(std::move(value));
    field.raw.push_back(false);
  }
  // Marks the frame as lying about its fields; the first fault is kept. Returns false so that a
  // decoder can `return fault(...)`.
  bool fault(const char* why) {
    if (mFrame->fault.empty()) mFrame->fault = why;
    return false;
  }

 private:
  // A new field of the frame, made in place; room for a frame's few fields at its first, not
  // grown from one.
  Field& add(const char* name) {
    if (mUsed < mFrame->fields.size()) {
      // A field an earlier view left in this (reused) frame, emptied, with the room its lists had.
      Field& field = mFrame->fields[mUsed++];
      field.name = name;
      field.isNumber = false;
      field.number = 0;
      field.texts.clear();
      field.list = false;
      field.raw.clear();
      return field;
    }
    if (mFrame->fields.empty()) mFrame->fields.reserve(kFieldsAtOnce);
    Field& field = mFrame->fields.emplace_back();
    ++mUsed;
    field.name = name;
    return field;
  }

  FrameView* mFrame;
  std::string* mScratch;
  size_t mUsed = 0;  // the frame's fields written; those after it are an earlier view's
};

// The reading context of one frame.
struct FrameReading {
  ID3& tag;
  FieldCursor content;
  FieldWriter out;
  bool v22;
  bool v24;
  int depth;
  size_t* valuesLeft;  // the list values and child ids the whole view may still hold
  FrameView* view;
  ViewSpares* spares;
};

bool ReadEncoding(FrameReading* f, uint8_t* encoding) {
  if (!f->content.readU8(encoding)) return f->out.fault("no text encoding byte");
  if (*encoding > kLastEncoding) return f->out.fault("unknown text encoding");
  return true;
}

// A terminated text field of the encoding, written as `name`.
bool ReadTerminatedText(FrameReading* f, const char* name, uint8_t encoding, const char* missing) {
  const uint8_t* text = nullptr;
  size_t size = 0;
  if (!f->content.readTerminated(encoding, &text, &size)) return f->out.fault(missing);
  f->out.text(name, encoding, text, size);
  return true;
}

void ReadRestText(FrameReading* f, const char* name, uint8_t encoding) {
  const uint8_t* text = nullptr;
  size_t size = 0;
  f->content.readRest(&text, &size);
  f->out.text(name, encoding, text, size);
}

bool ReadLanguage(FrameReading* f) {
  const uint8_t* language = nullptr;
  if (!f->content.readBytes(3, &language)) return f->out.fault("no language");
  // Three letters by the format; a writer's zeros or bytes above 0x7F are shown as they decode.
  f->out.text("language", kLatin1, language, 3);
  return true;
}

// A big-endian counter of any length up to kMaxCounterBytes; false when longer.
bool ReadCounter(FrameReading* f) {
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  f->content.readRest(&bytes, &size);
  if (size == 0) return true;  // POPM without a counter
  if (size > kMaxCounterBytes) return f->out.fault("counter longer than 8 bytes");
  uint64_t value = 0;
  for (size_t i = 0; i < size; ++i) value = (value << 8) | bytes[i];
  f->out.number("count", value);
  return true;
}

void DataSize(FrameReading* f) {
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  f->content.readRest(&bytes, &size);
  f->out.number("data_size", size);
}

bool DecodeText(FrameReading* f) {
  uint8_t encoding = 0;
  if (!ReadEncoding(f, &encoding)) return false;
  const uint8_t* text = nullptr;
  size_t size = 0;
  f->content.readRest(&text, &size);
  const bool genre = Is(f->view->id, "TCO", "TCON");
  f->out.list("values", encoding, text, size, genre, f->v24, f->valuesLeft);
  return true;
}

bool DecodeUserText(FrameReading* f) {
  uint8_t encoding = 0;
  if (!ReadEncoding(f, &encoding) ||
      !ReadTerminatedText(f, "description", encoding, "description has no terminator")) {
    return false;
  }
  const uint8_t* text = nullptr;
  size_t size = 0;
  f->content.readRest(&text, &size);
  f->out.list("values", encoding, text, size, false, f->v24, f->valuesLeft);
  return true;
}

// COMM and USLT: encoding, language, description, text.
bool DecodeComment(FrameReading* f) {
  uint8_t encoding = 0;
  if (!ReadEncoding(f, &encoding) || !ReadLanguage(f) ||
      !ReadTerminatedText(f, "description", encoding, "description has no terminator")) {
    return false;
  }
  ReadRestText(f, "text", encoding);
  return true;
}

bool DecodeUrl(FrameReading* f) {
  ReadRestText(f, "url", kLatin1);
  return true;
}

bool DecodeUserUrl(FrameReading* f) {
  uint8_t encoding = 0;
  if (!ReadEncoding(f, &encoding) ||
      !ReadTerminatedText(f, "description", encoding, "description has no terminator")) {
    return false;
  }
  ReadRestText(f, "url", kLatin1);
  return true;
}

bool DecodePopularimeter(FrameReading* f) {
  uint8_t rating = 0;
  if (!ReadTerminatedText(f, "email", kLatin1, "email has no terminator")) return false;
  if (!f->content.readU8(&rating)) return f->out.fault("no rating");
  f->out.number("rating", rating);
  return ReadCounter(f);
}

bool DecodePlayCounter(FrameReading* f) { return ReadCounter(f); }

bool DecodeUniqueId(FrameReading* f) {
  if (!ReadTerminatedText(f, "owner", kLatin1, "owner has no terminator")) return false;
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  f->content.readRest(&bytes, &size);
  if (size > kMaxIdentifierBytes) {
    f->out.fault("identifier longer than 64 bytes");
    size = kMaxIdentifierBytes;
  }
  bool printable = true;
  for (size_t i = 0; i < size; ++i) printable = printable && bytes[i] >= 0x20 && bytes[i] < 0x7F;
  std::string identifier;
  static const char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < size; ++i) {
    if (printable) {
      identifier += static_cast<char>(bytes[i]);
    } else {
      identifier += kHex[bytes[i] >> 4];
      identifier += kHex[bytes[i] & 15];
    }
  }
  f->out.ascii(printable ? "identifier" : "identifier_hex", std::move(identifier));
  return true;
}

bool DecodePrivate(FrameReading* f) {
  if (!ReadTerminatedText(f, "owner", kLatin1, "owner has no terminator")) return false;
  DataSize(f);
  return true;
}

bool DecodeObject(FrameReading* f) {
  uint8_t encoding = 0;
  if (!ReadEncoding(f, &encoding) || !ReadTerminatedText(f, "mime", kLatin1, "MIME type has no terminator") ||
      !ReadTerminatedText(f, "file_name", encoding, "file name has no terminator") ||
      !ReadTerminatedText(f, "description", encoding, "description has no terminator")) {
    return false;
  }
  DataSize(f);
  return true;
}

bool DecodePicture(FrameReading* f) {
  uint8_t encoding = 0, type = 0;
  if (!ReadEncoding(f, &encoding)) return false;
  if (f->v22) {
    const uint8_t* format = nullptr;
    if (!f->content.readBytes(3, &format)) return f->out.fault("no image format");
    f->out.text("mime", kLatin1, format, 3);  // "JPG", "PNG": cut at a NUL pad
  } else if (!ReadTerminatedText(f, "mime", kLatin1, "MIME type has no terminator")) {
    return false;
  }
  if (!f->content.readU8(&type)) return f->out.fault("no picture type");
  f->out.number("picture_type", type);
  if (!ReadTerminatedText(f, "description", encoding, "description has no terminator")) return false;
  DataSize(f);
  return true;
}

// The frames after a chapter's own fields, through the reader; one level only.
void DecodeSubFrames(FrameReading* f) {
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  f->content.readRest(&bytes, &size);
  if (size == 0) return;
  if (f->depth >= kMaxFrameDepth) {
    f->out.number("sub_frame_bytes", size);
    return;
  }
  std::unique_ptr<ID3> embedded(f->tag.readEmbeddedFrames(bytes, size));
  if (!embedded) return;
  DecodeFrames(*embedded, f->depth + 1, f->valuesLeft, &f->view->subFrames, f->spares);
  if (embedded->diagnostics().framesSkipped() > 0) f->out.fault("sub-frames run past the frame or cannot be read");
}

bool DecodeChapter(FrameReading* f) {
  uint32_t start = 0, end = 0, startOffset = 0, endOffset = 0;
  if (!ReadTerminatedText(f, "element_id", kLatin1, "element id has no terminator")) return false;
  if (!f->content.readU32(&start) || !f->content.readU32(&end) || !f->content.readU32(&startOffset) ||
      !f->content.readU32(&endOffset)) {
    return f->out.fault("chapter times cut short");
  }
  f->out.number("start_ms", start);
  f->out.number("end_ms", end);
  if (startOffset != kNoOffset) f->out.number("start_offset", startOffset);
  if (endOffset != kNoOffset) f->out.number("end_offset", endOffset);
  DecodeSubFrames(f);
  return true;
}

bool DecodeTableOfContents(FrameReading* f) {
  uint8_t flags = 0, count = 0;
  if (!ReadTerminatedText(f, "element_id", kLatin1, "element id has no terminator")) return false;
  if (!f->content.readU8(&flags) || !f->content.readU8(&count)) return f->out.fault("flags or entry count missing");
  f->out.number("top_level", (flags >> 1) & 1);
  f->out.number("ordered", flags & 1);
  Field children;
  children.name = "child_ids";
  children.list = true;
  for (uint8_t i = 0; i < count; ++i) {
    const uint8_t* id = nullptr;
    size_t size = 0;
    if (*f->valuesLeft == 0) {
      f->out.push(std::move(children));
      return f->out.fault(kValuesCut);
    }
    if (!f->content.readTerminated(kLatin1, &id, &size)) {
      f->out.push(std::move(children));
      return f->out.fault("child ids run past the frame");
    }
    children.texts.emplace_back(reinterpret_cast<const char*>(id), size);
    children.raw.push_back(true);
    --*f->valuesLeft;
  }
  f->out.push(std::move(children));
  DecodeSubFrames(f);
  return true;
}

bool DecodeSyncedLyrics(FrameReading* f) {
  uint8_t encoding = 0, format = 0, type = 0;
  if (!ReadEncoding(f, &encoding) || !ReadLanguage(f)) return false;
  if (!f->content.readU8(&format) || !f->content.readU8(&type)) return f->out.fault("format or content type missing");
  f->out.number("timestamp_format", format);
  f->out.number("content_type", type);
  if (!ReadTerminatedText(f, "description", encoding, "description has no terminator")) return false;
  // Lines: text and its terminator, then a 4-byte time stamp; each takes at least 5 bytes.
  uint64_t lines = 0;
  bool cut = false;
  while (!f->content.empty()) {
    const uint8_t* text = nullptr;
    size_t size = 0;
    uint32_t time = 0;
    if (!f->content.readTerminated(encoding, &text, &size) || !f->content.readU32(&time)) {
      cut = true;
      break;
    }
    ++lines;
  }
  f->out.number("lines", lines);
  return !cut || f->out.fault("last line cut short");
}

}  // namespace

void DecodeFrameContent(ID3& tag, const uint8_t* data, size_t size, int depth, size_t* valuesLeft, FrameView* out,
                        ViewSpares* spares) {
  const std::string& id = out->id;
  const bool v22 = tag.version() == ID3::ID3_V2_2;
  std::string ownScratch;
  std::string* scratch = spares != nullptr ? &spares->text : &ownScratch;
  FrameReading f{tag, FieldCursor(data, size), FieldWriter(out, scratch), v22, tag.version() == ID3::ID3_V2_4,
                 depth, valuesLeft, out, spares};
  if (id.empty()) {
    f.out.finish();
    return;
  }
  if (Is(id, "TXX", "TXXX")) {
    DecodeUserText(&f);
  } else if (id[0] == 'T') {
    DecodeText(&f);
  } else if (Is(id, "WXX", "WXXX")) {
    DecodeUserUrl(&f);
  } else if (id[0] == 'W') {
    DecodeUrl(&f);
  } else if (Is(id, "COM", "COMM") || Is(id, "ULT", "USLT")) {
    DecodeComment(&f);
  } else if (Is(id, "POP", "POPM")) {
    DecodePopularimeter(&f);
  } else if (Is(id, "CNT", "PCNT")) {
    DecodePlayCounter(&f);
  } else if (Is(id, "UFI", "UFID")) {
    DecodeUniqueId(&f);
  } else if (id == "PRIV") {
    DecodePrivate(&f);
  } else if (Is(id, "GEO", "GEOB")) {
    DecodeObject(&f);
  } else if (Is(id, "PIC", "APIC")) {
    DecodePicture(&f);
  } else if (id == "CHAP" && !v22) {
    DecodeChapter(&f);
  } else if (id == "CTOC" && !v22) {
    DecodeTableOfContents(&f);
  } else if (Is(id, "SLT", "SYLT")) {
    DecodeSyncedLyrics(&f);
  }
  f.out.finish();
}

void DecodeFrames(ID3& tag, int depth, size_t* valuesLeft, std::vector<FrameView>* out, ViewSpares* spares) {
  for (ID3::Iterator it(tag, nullptr); !it.done(); it.next()) {
    android::String8 id;
    it.getID(&id);
    size_t size = 0;
    const uint8_t* data = it.getData(&size);
    // Room for a usual tag's frames at once, not grown from one.
    if (out->empty()) out->reserve(kFramesAtOnce);
    FrameView* frame;
    if (spares != nullptr && !spares->frames.empty()) {
      // An earlier view's frame, emptied by SpareFrames: its lists keep their room.
      frame = &out->emplace_back(std::move(spares->frames.back()));
      spares->frames.pop_back();
      frame->fault.clear();
    } else {
      frame = &out->emplace_back();
    }
    frame->id.assign(id.string(), id.length());
    frame->size = static_cast<uint32_t>(size);
    DecodeFrameContent(tag, data, size, depth, valuesLeft, frame, spares);
  }
}

void SpareFrames(std::vector<FrameView>* frames, ViewSpares* spares) {
  for (FrameView& frame : *frames) {
    // Its fields stay in it, emptied as they are written again.
    SpareFrames(&frame.subFrames, spares);
    if (spares->frames.size() < ViewSpares::kMaxSpareFrames) spares->frames.push_back(std::move(frame));
  }
  frames->clear();
}

}  // namespace tagview
