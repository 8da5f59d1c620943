#include "media_framework/data_source.h"

namespace android {

// Unknown length: sources that know theirs override this.
status_t DataSource::getSize(off64_t* size) {
  *size = 0;
  return ERROR_UNSUPPORTED;
}

uint32_t DataSource::flags() { return 0; }

status_t DataSource::reconnectAtOffset(off64_t /*offset*/) { return ERROR_UNSUPPORTED; }

sp<DecryptHandle> DataSource::DrmInitialization(const char* /*mime*/) { return sp<DecryptHandle>(); }

void DataSource::getDrmInfo(sp<DecryptHandle>& /*handle*/, DrmManagerClient** /*client*/) {}

String8 DataSource::getUri() { return String8(); }

String8 DataSource::getMIMEType() const { return String8("application/octet-stream"); }

}  // namespace android
