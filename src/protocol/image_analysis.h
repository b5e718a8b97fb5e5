// Readers of the image replies: snapshot, stored image by record id, by path.
#pragma once

#include <string>

namespace kxsdk {
namespace protocol {

// True for a "get_snapshot" reply with state 200 and "imgformat" "jpg"; then
// imageText is the base64 "imgdata" text.
bool PraseSnapshotRespond(std::string& reply, std::string& imageText);

// "get_image"/"get_offline_image" reply: "size" bytes behind the JSON text's NUL.
// On entry *length is the buffer's size; on success the bytes are copied and
// *length is their count. Nothing changes on failure.
bool PraseLoadImageByIdRespond(std::string& reply, void* buffer, int* length);

// "get_image_by_path" reply: the same, except that "size" 0 fails.
bool ParseLoadImageByPathRespond(std::string reply, void* buffer, int* length);

}  // namespace protocol
}  // namespace kxsdk
