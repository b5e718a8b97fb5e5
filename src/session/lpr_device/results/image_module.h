// The image module of an LPR camera session: snapshots, stored images by
// record id and by path, and the size of the images attached to results.
#pragma once

#include <memory>

#include "session/base_image_module.h"

namespace kxsdk {
namespace session {

class lpr_device;

class LprImageModule : public BaseImageModule {
  public:
    explicit LprImageModule(std::shared_ptr<lpr_device> session) : session_(session) {}

    // 0 when a snapshot was written to the file; -1 otherwise, and no file is left.
    int SaveSnapImageToJpeg(const char* path) override;
    // On entry *size is the buffer's capacity; on success the image's byte count.
    int LoadImageById(int id, char* buffer, int* size) override;
    int LoadImageByPath(const char* path, char* buffer, int* size) override;
    // The snapshot's byte count; -2 for a buffer too small (nothing copied); -1.
    int GetSnapImage(char* buffer, int size) override;
    // quality 10..100 in steps of 10, resolution one of 2, 3, 5, 9, 10.
    int SetOutputImageSize(int quality, int resolution) override;

  private:
    // The decoded snapshot, or false.
    bool TakeSnapshot(const std::shared_ptr<lpr_device>& session, std::string& image);

    std::weak_ptr<lpr_device> session_;
};

}  // namespace session
}  // namespace kxsdk
