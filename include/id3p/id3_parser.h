// lib_id3_parser_tolvane: reads the ID3 tag of an audio file from a memory buffer.
//
// A C++ interface: the functions have C++ linkage (their names are mangled), so a C program cannot
// call them; include this header from C++ only.
//
// A handle collects the text fields of every tag parsed with it as (key, value) pairs in UTF-8, under
// the keys "album", "artist", "albumartist", "composer", "genre", "title", "year", "tracknumber" and
// "discnumber"; it also answers the picture and the version of the last tag parsed. Pairs accumulate
// across parses on one handle: use a fresh handle for each file whose tags are wanted alone.
//
// Typical use:
//   void* h;  ID3ParserCreatParser(&h);
//   if (ID3ParserParseV1(h, buf, len)) { unsigned n; ID3ParserGetSize(h, &n); /* ... */ }
//   ID3ParserDeleteParser(h);
//
// No function validates its arguments: a handle must come from ID3ParserCreatParser and not yet be
// deleted, pointers must not be null, and buffers must hold the given number of bytes. One handle is
// used from one thread at a time; different handles are independent.
#pragma once

#ifndef __cplusplus
#error "id3_parser.h is a C++ interface: compile the code that includes it as C++"
#endif

#if defined(_WIN32)
#define ID3P_EXPORT __declspec(dllexport)
#else
#define ID3P_EXPORT __attribute__((visibility("default")))
#endif

// One (key, value) pair. Both strings belong to the handle: valid until its next parse or deletion.
struct metadata {
  const char* key;
  const char* value;
};

// Makes a new handle and writes it to *handle. Returns 0.
ID3P_EXPORT int ID3ParserCreatParser(void** handle);

// Releases the handle and everything handed out from it.
ID3P_EXPORT void ID3ParserDeleteParser(void* handle);

// Parses the tag in buffer[0, length): an ID3v2 tag at its start or, failing that, an ID3v1 tag in its
// last 128 bytes. Returns 1 for a valid tag, whose text fields are added to the handle's pairs, and 0
// otherwise (the pairs are kept). The buffer is read during the call only.
ID3P_EXPORT int ID3ParserParseV1(void* handle, unsigned char const* buffer, unsigned int length);

// As ID3ParserParseV1, but accepts only an ID3v2 tag at the buffer's start.
ID3P_EXPORT int ID3ParserParseV2(void* handle, unsigned char const* buffer, unsigned int length);

// Writes the number of pairs the handle holds to *count and returns it.
ID3P_EXPORT unsigned int ID3ParserGetSize(void* handle, unsigned int* count);

// Fills records[0, n) with the handle's pairs, n being the count ID3ParserGetSize reports; records
// past n are not touched. Returns 0.
ID3P_EXPORT int ID3ParserGetTag(void* handle, metadata* records);

// Returns the last parsed tag's picture (the front cover when there is one), or null when it has
// none; writes its size in bytes to *size (0 when none) and its MIME type to *mime ("" when unknown,
// never null). Bytes and MIME text stay valid until the next parse or deletion. Only after a parse.
ID3P_EXPORT void const* ID3ParserGetAlbumArt(void* handle, unsigned int* size, char** mime);

// Returns the last parsed tag's version: 0 none, 1 ID3v1, 2 ID3v1.1, 3 ID3v2.2, 4 ID3v2.3, 5 ID3v2.4.
// Only after a parse.
ID3P_EXPORT int ID3ParserGetVersion(void* handle);

// From the first ten bytes of a file, returns the size of the ID3v2 tag at its head, header included:
// 0 when the bytes do not start with "ID3" or length is below 10, else 10 plus the tag's size field,
// capped at 10 + 3 MiB (read that many bytes and parse them; the text frames fit). The handle is not
// used and may be null.
ID3P_EXPORT long long ID3ParserGetV2Size(void* handle, unsigned char const* buffer, unsigned int length);
