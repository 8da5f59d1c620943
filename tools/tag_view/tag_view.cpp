#include "tag_view.h"

#include <iterator>  // size
#include <optional>
#include <string>
#include <vector>

#include "frame_content.h"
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

std::vector<CommonField> ReadCommon(const ID3& id3) {
  std::vector<CommonField> fields;
  fields.reserve(std::size(kCommonIds));
  for (const CommonId& common : kCommonIds) {
    // The ID3v2.2 id is looked for only when the other is missing.
    ID3::Iterator it(id3, common.v23);
    std::optional<ID3::Iterator> v22;
    if (it.done()) v22.emplace(id3, common.v22);
    const ID3::Iterator& found = v22 ? *v22 : it;
    if (found.done()) continue;
    android::String8 text;
    found.getString(&text);
    fields.push_back(CommonField{common.key, std::string(text.string(), text.length())});
  }
  return fields;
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
    view.common = ReadCommon(id3);
    // The whole tag's ISO-8859-1 text is one sample for one code page: the common fields and
    // every frame's raw text together.
    TextRun run(&view);
    for (CommonField& field : view.common) run.add(&field.value, field.key, false);
    run.addFrames(&view.frames);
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
