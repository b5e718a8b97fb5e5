// The white-list and stored-record side of a fake LPR camera that keeps them
// itself, installed on its framed channel: "white_list_operator" over a list of
// vehicles, "ivs_result_operator" over numbered plate records, "get_max_rec_id"
// and "get_offline_image". Every reply can be replaced or held back per
// command form, so tests script faults. Its answers are responders of the
// framed device, keyed by "cmd", so they sit beside other scripted commands.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <jsoncpp/json/json.h>

#include "KxLPRSDK.h"
#include "support/fake_framed_device.h"

namespace kxtest {

// A 168-byte record with the id and the licence set.
std::string PlateRecord(int id, const std::string& license);
// The text of one stored record as the camera sends it (base64).
std::string RecordData(const std::string& record);

class FakeCameraWhiteList {
  public:
    explicit FakeCameraWhiteList(FakeFramedDevice& framed);
    FakeCameraWhiteList(const FakeCameraWhiteList&) = delete;
    FakeCameraWhiteList& operator=(const FakeCameraWhiteList&) = delete;

    // Vehicles as the camera holds them ("update_or_add" entries, in insertion
    // order, keyed by "plate").
    void AddVehicle(const Json::Value& entry);
    std::vector<Json::Value> Vehicles() const;

    // Stored records by id, each with an image (empty: "get_offline_image"
    // gets no reply).
    void AddRecord(int id, const std::string& license, const std::string& image = std::string());
    // The "max_id" answer; by default the highest record id.
    void SetMaxId(int max_id);

    // form: an "operator_type" ("select_fuzzy", "select_by_sql", ...) or a
    // "cmd" ("get_max_rec_id", "get_offline_image"). A raw body replaces the
    // answer; Hold gives no answer at all.
    void SetRaw(const std::string& form, const std::string& body);
    void Hold(const std::string& form, bool held = true);
    void Clear(const std::string& form);

    // Frames of one form received so far, in order (their JSON parsed).
    std::vector<Json::Value> Requests(const std::string& form) const;
    std::vector<std::string> RequestTexts(const std::string& form) const;

  private:
    Answer WhiteList(const ReceivedFrame& request);
    Answer Records(const ReceivedFrame& request);
    Answer MaxId(const ReceivedFrame& request);
    Answer Image(const ReceivedFrame& request);
    bool Override(const std::string& form, Answer& answer) const;

    FakeFramedDevice& framed_;
    mutable std::mutex mutex_;
    std::vector<Json::Value> vehicles_;
    std::map<int, std::pair<std::string, std::string>> records_;  // record, image
    bool max_set_ = false;
    int max_id_ = 0;
    std::map<std::string, std::string> raw_;
    std::map<std::string, bool> held_;
};

}  // namespace kxtest
