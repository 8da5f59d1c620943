#include "tag_view.h"

#include <cstring>   // strlen
#include <iterator>  // size
#include <optional>
#include <string>
#include <vector>

#include "frame_content.h"
#include "media_framework/id3_text.h"  // TimestampYear
#include "utf8/utf8.h"
#include "media_framework/id3.h"
#include "media_library/character_encoding_detector.h"

namespace tagview {
namespace {

using android::ID3;

// The nine fields and the ids the library reads them from: the ID3v2.3/2.4 id, then the ID3v2.2
// one (an ID3v1 tag answers the ID3v2.3 ids of its fields).
struct CommonId {
  const char* key;
  const char* v23;
  const char* v22;
};
constexpr CommonId kCommonIds[] = {
    {"album", "TALB", "TAL"},     {"artist", "TPE1", "TP1"},      {"albumartist", "TPE2", "TP2"},
    {"composer", "TCOM", "TCM"},  {"genre", "TCON", "TCO"},       {"title", "TIT2", "TT2"},
    {"year", "TYER", "TYE"},      {"tracknumber", "TRCK", "TRK"}, {"discnumber", "TPOS", "TPA"},
};

// The texts a detector run is made room for at once: a usual tag's.
constexpr size_t kTextsAtOnce = 32;

// Frames named in a frame-malformed warning; the count covers the rest.
constexpr size_t kMaxNamedFrames = 5;

// The text of one of the nine fields as getString gives it, through the reader; false when the tag
// has neither of its ids.
bool ReadCommonText(const ID3& id3, const CommonId& common, std::string* text) {
  // The ID3v2.2 id is looked for only when the other is missing.
  ID3::Iterator it(id3, common.v23);
  std::optional<ID3::Iterator> v22;
  if (it.done()) v22.emplace(id3, common.v22);
  const ID3::Iterator& found = v22 ? *v22 : it;
  if (found.done()) return false;
  android::String8 value;
  found.getString(&value);
  text->assign(value.string(), value.length());
  return true;
}

std::vector<CommonField> ReadCommon(const ID3& id3) {
  std::vector<CommonField> fields;
  fields.reserve(std::size(kCommonIds));
  std::string text;
  for (const CommonId& common : kCommonIds) {
    if (ReadCommonText(id3, common, &text)) fields.push_back(CommonField{common.key, text});
  }
  return fields;
}

// A frame id of three or four characters as one number, big-endian ("TIT2" 0x54495432); 0 for
// any other length. Ids hold no zero byte, so ids of the two lengths never compare equal.
uint32_t PackedId(const char* id, size_t size) {
  if (size != 3 && size != 4) return 0;
  uint32_t packed = 0;
  for (size_t i = 0; i < size; ++i) packed = (packed << 8) | static_cast<uint8_t>(id[i]);
  return packed;
}
uint32_t PackedId(const char* id) { return PackedId(id, std::strlen(id)); }

// The nine fields of an ID3v2 tag from the frames the view decoded already, the text of each as
// getString gives it for the frame its lookup by id stands on (the first of the tag's own frames
// with the id: the view lists every frame the reader walks, in its order): the frame's values
// (empty ones dropped, genres resolved) joined with " / ", nothing for an unknown encoding, the
// year alone of a "TDRC" standing in for "TYER". A frame whose values the view could not hold whole
// is read through the reader.
void CommonFromFrames(const ID3& id3, const std::vector<FrameView>& frames, std::vector<CommonField>* out) {
  constexpr size_t kCount = std::size(kCommonIds);
  constexpr size_t kYear = 6;  // kCommonIds' "TYER" row
  static_assert(kCommonIds[kYear].v23[0] == 'T' && kCommonIds[kYear].v23[1] == 'Y' && kCommonIds[kYear].v23[2] == 'E' &&
                    kCommonIds[kYear].v23[3] == 'R',
                "the year row");
  // An ID3v2.2 tag holds three-character ids only, the later versions four-character ones.
  const bool v22 = id3.version() == ID3::ID3_V2_2;
  static const struct Packed {
    uint32_t ids[2][kCount];  // [v22][row]
    uint32_t timestamp;
    Packed() : timestamp(PackedId("TDRC")) {
      for (size_t row = 0; row < kCount; ++row) {
        ids[0][row] = PackedId(kCommonIds[row].v23);
        ids[1][row] = PackedId(kCommonIds[row].v22);
      }
    }
  } kPacked;
  const uint32_t* ids = kPacked.ids[v22 ? 1 : 0];
  const FrameView* found[kCount] = {};
  const FrameView* timestamp = nullptr;
  for (const FrameView& frame : frames) {
    const uint32_t id = PackedId(frame.id.data(), frame.id.size());
    for (size_t row = 0; row < kCount; ++row) {
      if (id == ids[row] && found[row] == nullptr) found[row] = &frame;
    }
    if (!v22 && id == kPacked.timestamp && timestamp == nullptr) timestamp = &frame;
  }
  out->reserve(kCount);
  for (size_t row = 0; row < kCount; ++row) {
    const FrameView* frame = found[row];
    const bool yearOnly = frame == nullptr && row == kYear && timestamp != nullptr;
    if (yearOnly) frame = timestamp;
    if (frame == nullptr) continue;
    CommonField& field = out->emplace_back(CommonField{kCommonIds[row].key, std::string()});
    if (!frame->fault.empty()) {
      // Cut values, or no encoding the reader knows: the reader's own text.
      ReadCommonText(id3, kCommonIds[row], &field.value);
      continue;
    }
    if (frame->fields.empty()) continue;
    const std::vector<std::string>& values = frame->fields.front().texts;
    if (values.size() == 1) {
      field.value = values.front();
    } else {
      for (const std::string& value : values) {
        // As the reader joins: a separator after any text so far.
        if (!field.value.empty()) field.value += " / ";
        field.value += value;
      }
    }
    if (yearOnly) field.value.resize(android::id3::TimestampYear(field.value).size());
  }
}

// The texts of one detector run: every raw text of a view, in a fixed order. The detector takes C
// strings; no text holds a NUL, as every decoder splits or cuts at NULs.
class TextRun {
 public:
  // With a view, the legacy texts and their sources are kept in it as they were before conversion.
  explicit TextRun(TagView* keep = nullptr) : mKeep(keep) { mTexts.reserve(kTextsAtOnce); }
  // `counted`: a text of its own, not a copy of one (the common fields repeat frames' texts).
  // `source`: the common field's key or the frame's id, for the view's legacySources.
  void add(std::string* text, const std::string& source = std::string(), bool counted = true) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text->data());
    if (!android::IsWellFormedUtf8(bytes, text->size())) {
      (counted ? mLegacy : mUncounted)++;
      if (mKeep != nullptr) {
        mKeep->legacyTexts.push_back(*text);
        bool seen = false;
        for (const std::string& known : mKeep->legacySources) seen = seen || known == source;
        if (!seen) mKeep->legacySources.push_back(source);
      }
    }
    mTexts.push_back(text);
  }
  void addFrames(std::vector<FrameView>* frames) {
    for (FrameView& frame : *frames) {
      for (Field& field : frame.fields) {
        for (size_t i = 0; i < field.texts.size(); ++i) {
          if (field.raw[i]) add(&field.texts[i], frame.id);
          field.raw[i] = false;
        }
      }
      addFrames(&frame.subFrames);
    }
  }
  // Whether convert() changes any text: some text is legacy.
  bool converts() const { return mLegacy + mUncounted > 0; }
  // Converts every text with one code page chosen for them all; returns how many were legacy
  // text (neither ASCII nor UTF-8).
  size_t convert() {
    if (mLegacy + mUncounted == 0) return 0;  // ASCII and UTF-8 stay as they are
    android::CharacterEncodingDetector detector;
    for (const std::string* text : mTexts) detector.addTag("text", text->c_str());
    detector.detectAndConvert();
    for (size_t i = 0; i < mTexts.size(); ++i) {
      const char* name = nullptr;
      const char* value = nullptr;
      if (detector.getTag(static_cast<int>(i), &name, &value) == 0) *mTexts[i] = value;
    }
    return mLegacy;
  }

 private:
  TagView* mKeep;
  std::vector<std::string*> mTexts;
  size_t mLegacy = 0;
  size_t mUncounted = 0;
};

void AddWarning(TagView* view, const char* code, std::string message) {
  view->warnings.push_back(Warning{code, std::move(message)});
}

void AddSkipWarning(const ID3::Diagnostics& d, TagView* view) {
  const uint32_t total = d.framesSkipped();
  if (total == 0) return;
  std::string message = std::to_string(total) + (total == 1 ? " frame" : " frames") + " stepped over:";
  bool first = true;
  for (int r = 0; r < ID3::kSkipReasonCount; ++r) {
    if (d.skipped[r] == 0) continue;
    message += (first ? " " : ", ") + std::to_string(d.skipped[r]) + " " +
               ID3::SkipReasonCode(static_cast<ID3::SkipReason>(r));
    first = false;
  }
  AddWarning(view, "frames-skipped", std::move(message));
}

void AddLegacyWarning(size_t legacy, TagView* view) {
  AddWarning(view, "legacy-text",
             std::to_string(legacy) + (legacy == 1 ? " text" : " texts") +
                 " in a legacy code page (neither ASCII nor UTF-8), converted with the one page detected for "
                 "the whole tag");
}

void CollectFaults(const std::vector<FrameView>& frames, size_t* count, std::string* named) {
  for (const FrameView& frame : frames) {
    if (!frame.fault.empty()) {
      if (++*count <= kMaxNamedFrames) *named += (named->empty() ? "" : "; ") + frame.id + ": " + frame.fault;
    }
    CollectFaults(frame.subFrames, count, named);
  }
}

V1View ReadV1(const ID3& id3) {
  V1View v1;
  v1.present = true;
  v1.version = id3.version();
  for (const CommonField& field : ReadCommon(id3)) v1.fields.push_back(field);
  TextRun run;
  for (CommonField& field : v1.fields) run.add(&field.value);
  run.convert();
  return v1;
}

}  // namespace

const char* VersionName(int version) {
  switch (version) {
    case ID3::ID3_V1: return "ID3v1";
    case ID3::ID3_V1_1: return "ID3v1.1";
    case ID3::ID3_V2_2: return "ID3v2.2";
    case ID3::ID3_V2_3: return "ID3v2.3";
    case ID3::ID3_V2_4: return "ID3v2.4";
    default: return "none";
  }
}

TagView ViewTag(ID3& id3) {
  TagView view;
  ViewTag(id3, &view);
  return view;
}

void ClearView(TagView* view) {
  SpareFrames(&view->frames, &view->spares);
  view->version = 0;
  view->warnings.clear();
  view->common.clear();
  view->commonAsRead.clear();
  view->v1 = V1View();
  view->legacyTexts.clear();
  view->legacySources.clear();
}

void ViewTag(ID3& id3, TagView* into) {
  TagView& view = *into;
  ClearView(&view);
  view.version = id3.version();
  const ID3::Diagnostics& d = id3.diagnostics();
  if (d.rejectCode) AddWarning(&view, "tag-rejected", std::string(d.rejectCode) + ": " + d.rejectMessage);
  if (d.truncated) {
    AddWarning(&view, "tag-truncated",
               "the tag declares " + std::to_string(d.declaredSize) + " bytes after its header; the file holds " +
                   std::to_string(d.readSize));
  }
  AddSkipWarning(d, &view);

  const bool v1Tag = view.version == ID3::ID3_V1 || view.version == ID3::ID3_V1_1;
  if (v1Tag) {
    view.v1 = ReadV1(id3);
    view.common = ReadCommon(id3);
  } else if (id3.isValid()) {
    size_t valuesLeft = kMaxListValues;
    DecodeFrames(id3, 0, &valuesLeft, &view.frames, &view.spares);
    CommonFromFrames(id3, view.frames, &view.common);
    // The whole tag's ISO-8859-1 text is one sample for one code page: the common fields and
    // every frame's raw text together.
    TextRun run(&view);
    for (CommonField& field : view.common) run.add(&field.value, field.key, false);
    run.addFrames(&view.frames);
    if (run.converts()) {
      for (const CommonField& field : view.common) view.commonAsRead.push_back(field.value);
    }
    if (const size_t legacy = run.convert()) AddLegacyWarning(legacy, &view);
    size_t faults = 0;
    std::string named;
    CollectFaults(view.frames, &faults, &named);
    if (faults > 0) {
      AddWarning(&view, "frame-malformed",
                 std::to_string(faults) + (faults == 1 ? " frame" : " frames") + " with fields that lie: " + named +
                     (faults > kMaxNamedFrames ? "; ..." : ""));
    }
    if (const ID3* beside = id3.id3v1Beside()) {
      view.v1 = ReadV1(*beside);
      AddWarning(&view, "v1-ignored", "an ID3v1 tag is present beside the ID3v2 tag; the ID3v2 tag is read");
    }
  }
  // An ID3v1 tag's fields are converted on their own, as the library converts them.
  if (v1Tag) {
    TextRun run(&view);
    for (CommonField& field : view.common) run.add(&field.value, field.key);
    if (const size_t legacy = run.convert()) AddLegacyWarning(legacy, &view);
  }
}

size_t MergeV1(TagView* view) {
  const bool v2 = view->version >= ID3::ID3_V2_2;
  if (!v2 || !view->v1.present) return 0;
  std::vector<CommonField> merged;
  size_t filled = 0;
  for (const CommonId& common : kCommonIds) {
    const std::string key = common.key;
    const CommonField* found = nullptr;
    for (const CommonField& field : view->common) {
      if (key == field.key) found = &field;
    }
    if (!found) {
      for (const CommonField& field : view->v1.fields) {
        if (key == field.key) found = &field;
      }
      if (found) {
        merged.push_back(CommonField{found->key, found->value, true});
        ++filled;
        continue;
      }
    }
    if (found) merged.push_back(*found);
  }
  view->common = std::move(merged);
  if (filled > 0) {
    for (Warning& warning : view->warnings) {
      if (warning.code == "v1-ignored") {
        warning.message = "an ID3v1 tag is present beside the ID3v2 tag; " + std::to_string(filled) +
                          (filled == 1 ? " field" : " fields") + " the ID3v2 tag lacks filled from it";
      }
    }
  }
  return filled;
}

}  // namespace tagview
