// Readers of pushed recognition results: the "ivs_result" JSON push into the
// plate record, the "roadsite_result" push into the road-site record.
#pragma once

#include <jsoncpp/json/json.h>

#include <string>

#include "KxLPRSDK.h"

namespace kxsdk {
namespace protocol {

// Parses text as one JSON value; never throws. Trailing bytes are allowed.
bool ParseResultJson(const char* begin, const char* end, Json::Value& root);

// Fills the record from a parsed push (the caller zeroes it first) and stores
// "fullImgSize" and "clipImgSize" when they are 32-bit integers.
void ParsePlateResultResponse(Json::Value& push, ZR_PlateResult& record, int& fullImageSize,
                              int& clipImageSize);

// Fills the zeroed record from the push text; false when the text does not parse.
bool ParseRoadSiteResultResponse(std::string& text, ZR_RoadSiteResult& record);

}  // namespace protocol
}  // namespace kxsdk
