#include "read/file_reader.h"

#include <sys/stat.h>

#include <cstdio>   // snprintf
#include <cstring>  // strcmp
#include <string_view>

#include "audio_properties.h"
#include "media_framework/data_source.h"
#include "media_framework/id3.h"
#include "media_library/character_encoding_detector.h"
#include "media_library/page_evidence.h"
#include "utf8/utf8.h"

namespace {

// The file for the platform reader, through the reader's cache.
class CachedDataSource : public android::DataSource {
 public:
  explicit CachedDataSource(CachedFile* file) : mFile(file) {}
  android::status_t initCheck() const override { return android::OK; }
  int32_t readAt(android::off64_t offset, void* data, uint32_t size) override {
    if (offset < 0) return 0;
    const ssize_t got = mFile->read(static_cast<uint64_t>(offset), data, size);
    return static_cast<int32_t>(got);
  }
  android::status_t getSize(android::off64_t* size) override {
    *size = static_cast<android::off64_t>(mFile->size());
    return android::OK;
  }

 private:
  CachedFile* mFile;
};

// The same for the audio properties reader: a read succeeds whole or fails.
class CachedByteSource final : public mpeg_audio::ByteSource {
 public:
  explicit CachedByteSource(CachedFile* file) : mFile(file) {}
  bool readAt(uint64_t offset, void* out, size_t n) override {
    return mFile->read(offset, out, n) == static_cast<ssize_t>(n);
  }
  const uint8_t* bytesAt(uint64_t offset, size_t n) override { return mFile->bytes(offset, n); }
  uint64_t getSize() const override { return mFile->size(); }

 private:
  CachedFile* mFile;
};

// "MPEG-1 Layer III", from a table: no string is put together per file.
const char* FormatName(mpeg_audio::MpegVersion version, int layer) {
  static const char* const kNames[3][3] = {
      {"MPEG-1 Layer I", "MPEG-1 Layer II", "MPEG-1 Layer III"},
      {"MPEG-2 Layer I", "MPEG-2 Layer II", "MPEG-2 Layer III"},
      {"MPEG-2.5 Layer I", "MPEG-2.5 Layer II", "MPEG-2.5 Layer III"}};
  const int v = version == mpeg_audio::MpegVersion::kMpeg1 ? 0 : version == mpeg_audio::MpegVersion::kMpeg2 ? 1 : 2;
  const int l = layer >= 1 && layer <= 3 ? layer - 1 : 2;
  return kNames[v][l];
}

void Summarise(const mpeg_audio::AudioProperties& in, AudioSummary* out) {
  out->present = true;
  out->hasDuration = in.durationSource != mpeg_audio::DurationSource::kNone;
  out->durationMs = in.durationMs;
  out->bitrateKbps = in.bitrateKbps;
  out->sampleRate = in.sampleRate;
  out->channels = static_cast<unsigned>(in.channels);
  out->mode = mpeg_audio::ChannelModeName(in.mode);
  out->format = FormatName(in.version, in.layer);
  out->vbr = in.vbr;
  out->estimated = in.estimated;
  out->encoder = in.encoder;
  if (in.hasLame) {
    if (out->encoder.empty()) out->encoder = in.lame.encoder;
    out->hasGapless = true;
    out->encoderDelay = in.lame.encoderDelay;
    out->encoderPadding = in.lame.encoderPadding;
    out->hasTrackGain = in.lame.hasTrackGain;
    out->trackGainDb = in.lame.trackGainDb;
    out->hasAlbumGain = in.lame.hasAlbumGain;
    out->albumGainDb = in.lame.albumGainDb;
    out->hasPeak = in.lame.hasPeak;
    out->peak = in.lame.peak;
  }
}

// The frames the nine fields are read from: the view lists their legacy text under the field's key
// already.
bool IsCommonFrame(const std::string& id) {
  static const char* const kIds[] = {"TALB", "TPE1", "TPE2", "TCOM", "TCON", "TIT2", "TYER", "TRCK", "TPOS",
                                     "TAL",  "TP1",  "TP2",  "TCM",  "TCO",  "TT2",  "TYE",  "TRK",  "TPA"};
  for (const char* known : kIds)
    if (id == known) return true;
  return false;
}

}  // namespace

int FileReader::read(const char* path, FileOrigin origin, FileReport* report) {
  report->clear();
  mReport = report;
  mFileStarted = false;
  mId3.reset();
  mViewBuilt = false;
  mTagFromReader = false;
  const bool more = mChoices.view || mChoices.audio || mChoices.frames || mChoices.mergeV1;
  const int error = mScanner.scan(path, origin, &report->tag, more ? this : nullptr);
  mReport = nullptr;
  return error;
}

bool FileReader::startFile(int fd, const unsigned char* prefix, size_t prefixSize, int64_t size) {
  if (mFileStarted) return true;
  struct stat st;
  if (size < 0) {
    if (fstat(fd, &st) != 0) return false;
    size = st.st_size;
  }
  mFile.reset(fd, static_cast<uint64_t>(size), prefix, prefixSize);
  mFileStarted = true;
  return true;
}

// The view's reader holds the tag the library would parse from the same bytes (the scan offers
// only a tag within the size probe's cap, which the library reads whole too): the nine fields are
// taken from the view instead of being read a second time by the library.
bool FileReader::readV2(int fd, const unsigned char* prefix, size_t prefixSize, int64_t size, TagView* tag) {
  if (!wantsView() || !startFile(fd, prefix, prefixSize, size)) return false;
  buildView();
  if (mId3->version() < android::ID3::ID3_V2_2) return false;  // no valid ID3v2 tag: the scan reads ID3v1
  fillTag(tag);
  mTagFromReader = true;
  return true;
}

void FileReader::visit(int fd, const unsigned char* prefix, size_t prefixSize, int64_t size) {
  if (!startFile(fd, prefix, prefixSize, size)) return;
  if (wantsView()) readView();
  if (mChoices.audio) readAudio();
}

void FileReader::buildView() {
  if (mViewBuilt) return;
  android::sp<android::DataSource> source(new CachedDataSource(&mFile));
  mId3.emplace(source, false, 0, android::ID3::kReadV1Beside);
  tagview::ViewTag(*mId3, &mReport->view);
  mViewBuilt = true;
}

// The nine fields as the library gives them for the ID3v2 tag the view's reader holds: the texts the
// view read for them (getString's), converted on their own as the library converts them, in its
// order; the version and the picture from the same reader.
void FileReader::fillTag(TagView* tag) {
  const tagview::TagView& view = mReport->view;
  const size_t count = view.common.size();
  mValues.resize(count);
  mPairs.resize(count);
  bool legacy = false;
  for (size_t i = 0; i < count; ++i) {
    mValues[i] = view.commonAsRead.empty() ? view.common[i].value : view.commonAsRead[i];
    const auto* bytes = reinterpret_cast<const uint8_t*>(mValues[i].data());
    legacy = legacy || !android::IsWellFormedUtf8(bytes, mValues[i].size());
  }
  // ASCII and UTF-8 alone the library's conversion leaves as they are.
  if (legacy) {
    android::CharacterEncodingDetector detector;
    for (size_t i = 0; i < count; ++i) detector.addTag(view.common[i].key, mValues[i].c_str());
    detector.detectAndConvert();
    for (size_t i = 0; i < count; ++i) {
      const char* key = nullptr;
      const char* value = nullptr;
      if (detector.getTag(static_cast<int>(i), &key, &value) == 0) mValues[i] = value;
    }
  }
  for (size_t i = 0; i < count; ++i) mPairs[i] = metadata{view.common[i].key, mValues[i].c_str()};
  tag->version = mId3->version();
  tag->pairs = mPairs.data();
  tag->pairCount = count;
  unsigned size = 0;
  const void* picture = mId3->getAlbumArt(&size, &mMime);
  if (picture != nullptr && size > 0) {
    tag->picture = static_cast<const unsigned char*>(picture);
    tag->pictureSize = size;
    tag->mime = mMime.string();
  }
}

void FileReader::readView() {
  FileReport& report = *mReport;
  buildView();
  // Kept only while the tag's picture may point into it: a tag the library read needs it no more.
  if (!mTagFromReader) mId3.reset();
  report.hasView = true;
  if (mChoices.mergeV1) mergeV1();
  for (const tagview::Warning& warning : report.view.warnings) report.warnings.push_back({warning.code, warning.message});
  if (!report.view.legacyTexts.empty()) {
    LegacySummary& legacy = report.legacy;
    legacy.present = true;
    for (const std::string& source : report.view.legacySources)
      if (!IsCommonFrame(source)) legacy.fields.push_back(source);
    std::vector<std::string_view> values(report.view.legacyTexts.begin(), report.view.legacyTexts.end());
    const android::encoding::PageGuess guess =
        android::encoding::Decide(android::encoding::WeighPages(values.data(), values.size()));
    if (guess.page != nullptr) {
      legacy.page = guess.page;
      legacy.confidence = guess.confidence;
      if (guess.runnerUp != nullptr) legacy.runnerUp = guess.runnerUp;
      for (Warning& warning : report.warnings) {
        if (warning.code != "legacy-text") continue;
        char confidence[16];
        std::snprintf(confidence, sizeof(confidence), "%.3f", guess.confidence);
        warning.message += " (" + legacy.page + ", confidence " + confidence + ")";
      }
    }
  }
}

// The nine fields the library gave stay as they are; those it lacks come from the ID3v1 tag.
void FileReader::mergeV1() {
  FileReport& report = *mReport;
  if (tagview::MergeV1(&report.view) == 0) return;
  report.mergedPairs.assign(report.tag.pairs, report.tag.pairs + report.tag.pairCount);
  for (const tagview::CommonField& field : report.view.common) {
    if (!field.fromV1) continue;
    bool given = false;
    for (const metadata& pair : report.mergedPairs)
      given = given || (pair.key != nullptr && std::strcmp(pair.key, field.key) == 0);
    if (given) continue;
    report.fromV1.push_back(field.key);
    // The view owns the value; it lives as long as the report.
    report.mergedPairs.push_back(metadata{field.key, field.value.c_str()});
  }
  report.tag.pairs = report.mergedPairs.data();
  report.tag.pairCount = report.mergedPairs.size();
  // The view is kept for --frames only; without, its frames are let go now.
  if (!mChoices.frames) report.view.frames.clear();
}

void FileReader::readAudio() {
  CachedByteSource source(&mFile);
  mpeg_audio::AudioOptions options;
  options.exact = mChoices.exactDuration;
  mpeg_audio::AudioProperties audio;
  const bool found = mpeg_audio::ReadAudioProperties(&source, options, &audio);
  if (found) Summarise(audio, &mReport->audio);
  for (const mpeg_audio::AudioWarning& warning : audio.warnings) mReport->warnings.push_back({warning.code, warning.message});
}
