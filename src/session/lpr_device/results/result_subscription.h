// The texts that ask a camera to push its recognition results.
#pragma once

#include <string>

namespace kxsdk {
namespace session {

// Plate results as JSON, with or without images.
std::string GetRequestRecvPlateText(bool image);

// True for an "ivsresult" reply whose "state_code" is the integer 200.
bool ParseRecvPlateText(std::string reply);

// Road-site results, binary format with images.
const std::string& GetRequestRecvRoadSiteText();

}  // namespace session
}  // namespace kxsdk
