// Prints what TagLib reads from a file's ID3v2 tag, one "ID<TAB>text" line per text frame, COMM
// and USLT: the peer reader of the id3fix tests.
#include <taglib/id3v2frame.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  TagLib::MPEG::File file(argv[1], false);
  TagLib::ID3v2::Tag* tag = file.ID3v2Tag(false);
  if (tag == nullptr) return 1;
  std::printf("version\t%u\n", tag->header()->majorVersion());
  for (TagLib::ID3v2::Frame* frame : tag->frameList()) {
    const TagLib::ByteVector id = frame->frameID();
    std::printf("%s\t%s\n", TagLib::String(id).toCString(true), frame->toString().toCString(true));
  }
  return 0;
}
