// Stand-in for the platform's OS-abstraction logging: a printf-style sink and a global level.
#pragma once

#if defined(_WIN32)
#define ID3P_OS_API __declspec(dllimport)
#else
#define ID3P_OS_API __attribute__((visibility("default")))
#endif

// Current verbosity, read by callers before they log. 0 by default; callers write debug messages only
// when it is above their message's level. Read and written without synchronisation.
extern ID3P_OS_API int nLogLevel;

// Writes the printf-style message to standard error, adding no prefix and no line end; control
// characters other than tab and line end are written as \xNN.
// Returns the number of bytes written, or a negative value on an output error.
ID3P_OS_API int LogOutput(const char* format, ...) __attribute__((format(printf, 1, 2)));
