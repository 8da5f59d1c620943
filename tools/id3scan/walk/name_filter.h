// Which regular files inside folders the walk takes, by the extension of their names.
#pragma once

#include <string>
#include <vector>

class NameFilter {
 public:
  // The audio extensions: .mp3, .mp2, .mpa and .aac.
  NameFilter();

  // Every regular file, whatever its name (--all).
  static NameFilter Everything();

  // The extensions of a comma-separated list (--ext): each with or without its leading dot,
  // compared in any ASCII case; "mp3,.ID3" takes a.mp3 and b.id3. False with a one-line reason
  // for an empty list or an empty, dotted or slashed extension.
  static bool Parse(const std::string& list, NameFilter* filter, std::string* error);

  // True when the walk takes a regular file of this name found in a folder.
  bool wants(const char* name) const;

 private:
  bool mAll = false;
  std::vector<std::string> mExtensions;  // lower case, without the dot
};
