// Snapshots and stored images.
// The operations keep their fixed order: implementations and callers rely on it.
#pragma once

#include "KxLPRSDK.h"

namespace kxsdk {
namespace session {

class BaseImageModule {
  public:
    BaseImageModule() = default;
    virtual ~BaseImageModule() = default;
    BaseImageModule(const BaseImageModule&) = delete;
    BaseImageModule& operator=(const BaseImageModule&) = delete;

    virtual int SaveSnapImageToJpeg(const char* path) = 0;
    virtual int LoadImageById(int id, char* buffer, int* size) = 0;
    virtual int LoadImageByPath(const char* path, char* buffer, int* size) = 0;
    virtual int GetSnapImage(char* buffer, int size) = 0;
    virtual int SetOutputImageSize(int width, int height) = 0;
};

}  // namespace session
}  // namespace kxsdk
