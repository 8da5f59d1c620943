#include "output/report_format.h"

#include <cstring>  // strlen, strcmp

#include "text/text_escape.h"

namespace {

constexpr size_t kLabelWidth = 13;  // "albumartist" and two spaces

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

void AppendLabel(std::string* out, const char* label, size_t length) {
  out->append("  ");
  AppendPrintable(out, label, length);
  out->append(length < kLabelWidth - 1 ? kLabelWidth - length : 1, ' ');
}

const char* const kDisplayOrder[] = {"title",    "artist",      "album",      "albumartist", "composer",
                                     "year",     "tracknumber", "discnumber", "genre"};

bool IsKnownKey(const char* key) {
  for (const char* known : kDisplayOrder)
    if (std::strcmp(key, known) == 0) return true;
  return false;
}

void AppendRow(std::string* out, const metadata& pair) {
  const char* key = OrEmpty(pair.key);
  const char* value = OrEmpty(pair.value);
  AppendLabel(out, key, std::strlen(key));
  AppendPrintable(out, value, std::strlen(value));
  out->push_back('\n');
}

void AppendValue(std::string* out, const char* value) {
  AppendJsonString(out, value, std::strlen(value), InvalidUtf8::kReplace);
}

}  // namespace

const char* VersionName(int version) {
  static const char* const kNames[] = {"no tag", "ID3v1", "ID3v1.1", "ID3v2.2", "ID3v2.3", "ID3v2.4"};
  if (version < 0 || version >= static_cast<int>(sizeof(kNames) / sizeof(kNames[0]))) return "unknown";
  return kNames[version];
}

void AppendTextReport(std::string* out, const std::string& path, const TagView& tag) {
  AppendPrintable(out, path.data(), path.size());
  out->push_back('\n');
  AppendLabel(out, "version", 7);
  out->append(VersionName(tag.version));
  out->push_back('\n');
  // The known keys in reading order, then any other key in the library's order.
  for (const char* known : kDisplayOrder) {
    for (size_t i = 0; i < tag.pairCount; ++i)
      if (std::strcmp(OrEmpty(tag.pairs[i].key), known) == 0) AppendRow(out, tag.pairs[i]);
  }
  for (size_t i = 0; i < tag.pairCount; ++i)
    if (!IsKnownKey(OrEmpty(tag.pairs[i].key))) AppendRow(out, tag.pairs[i]);
  if (tag.picture != nullptr) {
    AppendLabel(out, "picture", 7);
    if (*tag.mime != '\0')
      AppendPrintable(out, tag.mime, std::strlen(tag.mime));
    else
      out->append("unknown type");
    out->append(", ");
    out->append(std::to_string(tag.pictureSize));
    out->append(tag.pictureSize == 1 ? " byte\n" : " bytes\n");
  }
  out->push_back('\n');
}

void AppendJsonReport(std::string* out, const std::string& path, const TagView& tag) {
  out->append("{\"path\":");
  AppendJsonString(out, path.data(), path.size(), InvalidUtf8::kSurrogateEscape);
  out->append(",\"version\":");
  out->append(std::to_string(tag.version));
  out->append(",\"version_name\":\"");
  out->append(VersionName(tag.version));
  out->append("\",\"tags\":{");
  // A handful of pairs per tag: grouping by a quadratic scan allocates nothing.
  bool firstKey = true;
  for (size_t i = 0; i < tag.pairCount; ++i) {
    const char* key = OrEmpty(tag.pairs[i].key);
    bool seen = false;
    for (size_t j = 0; j < i && !seen; ++j) seen = std::strcmp(OrEmpty(tag.pairs[j].key), key) == 0;
    if (seen) continue;
    size_t repeats = 0;
    for (size_t j = i + 1; j < tag.pairCount; ++j) repeats += std::strcmp(OrEmpty(tag.pairs[j].key), key) == 0;
    if (!firstKey) out->push_back(',');
    firstKey = false;
    AppendJsonString(out, key, std::strlen(key), InvalidUtf8::kReplace);
    out->push_back(':');
    if (repeats == 0) {
      AppendValue(out, OrEmpty(tag.pairs[i].value));
      continue;
    }
    out->push_back('[');
    AppendValue(out, OrEmpty(tag.pairs[i].value));
    for (size_t j = i + 1; j < tag.pairCount; ++j) {
      if (std::strcmp(OrEmpty(tag.pairs[j].key), key) != 0) continue;
      out->push_back(',');
      AppendValue(out, OrEmpty(tag.pairs[j].value));
    }
    out->push_back(']');
  }
  out->append("},\"picture\":");
  if (tag.picture == nullptr) {
    out->append("null");
  } else {
    out->append("{\"mime\":");
    AppendValue(out, tag.mime);
    out->append(",\"size\":");
    out->append(std::to_string(tag.pictureSize));
    out->push_back('}');
  }
  out->append("}\n");
}

void AppendJsonError(std::string* out, const std::string& path, const char* reason) {
  out->append("{\"path\":");
  AppendJsonString(out, path.data(), path.size(), InvalidUtf8::kSurrogateEscape);
  out->append(",\"error\":");
  AppendValue(out, reason);
  out->append("}\n");
}
