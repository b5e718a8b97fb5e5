// Texts between the caller's GB2312 and the camera's base64 of UTF-8, into
// fixed caller fields.
#pragma once

namespace kxsdk {
namespace session {

// Decodes and converts text into out (room `size`): at most size-1 bytes, never
// half a character, the rest zero-filled. -1 for a null argument or a size
// below 1; 0 otherwise, also when nothing converts (out is then left alone).
int base64_to_gb2312(const char* text, char* out, int size);
// Converts and encodes text into out, which is zero-filled first: at most
// size-1 characters. An empty or unconvertible text gives an empty result.
int gb2312_to_base64(const char* text, char* out, int size);

}  // namespace session
}  // namespace kxsdk
