// Firmware uploads that address a device by IP without a session. Each runs on
// an uploader of its own, kept here until its thread has ended; the last
// clean-up of the library stops and joins those still running.
#pragma once

namespace kxsdk {
namespace core {

// True when the upload thread started.
bool StartRootUpload(const char* host, unsigned short port, const char* path, const char* file);
// Asks every running upload to stop and joins every uploader's thread.
void StopRootUploads();
// Uploaders held (running or not yet reaped); for tests.
int RootUploadCount();

}  // namespace core
}  // namespace kxsdk
