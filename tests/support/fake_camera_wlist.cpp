/*
 * Answers a camera's list and record commands from in-memory state that tests fill. A request
 * reaches a handler through a lambda registered with the framed device; the handler reads its
 * form, takes mutex_, lets Override substitute a fault, and only then builds the normal JSON
 * reply. Tests change the same state under the same mutex, so they can do so while requests
 * arrive. The request history is not kept here but filtered out of the framed device's own log.
 * The lambdas hold a pointer to this object, so it must outlive any dispatch of these commands.
 */
#include "support/fake_camera_wlist.h"

#include <cstdlib>
#include <cstring>
#include <regex>

#include "common/json_util.h"
#include "crypto/base64.h"

namespace kxtest {

namespace {

std::string Compact(const Json::Value& v) {
    return common::JsonWriteCompact(v);
}

std::string FormOf(const Json::Value& root) {
    return common::JsonStringOr(root, "operator_type", "");
}

bool Parse(const ReceivedFrame& request, Json::Value& root) {
    return common::JsonParse(request.body, root);
}

}  // namespace

// The bytes are the struct's memory image, so size and layout follow ZR_PlateResult as compiled.
std::string PlateRecord(int id, const std::string& license) {
    ZR_PlateResult r;
    std::memset(&r, 0, sizeof(r));
    r.uId = id;
    // Copying at most size minus one into zeroed memory keeps the last byte as terminator; a
    // longer licence is cut there.
    std::strncpy(r.license, license.c_str(), sizeof(r.license) - 1);
    return std::string(reinterpret_cast<const char*>(&r), sizeof(r));
}

std::string RecordData(const std::string& record) {
    char* t = kx_encrypt::base64_encode(reinterpret_cast<const unsigned char*>(record.data()),
                                        static_cast<int>(record.size()));
    // The encoder's buffer is released with free, so its text is copied out first.
    std::string out(t);
    std::free(t);
    return out;
}

FakeCameraWhiteList::FakeCameraWhiteList(FakeFramedDevice& framed) : framed_(framed) {
    framed_.SetResponder("white_list_operator",
                         [this](const ReceivedFrame& r) { return WhiteList(r); });
    framed_.SetResponder("ivs_result_operator",
                         [this](const ReceivedFrame& r) { return Records(r); });
    framed_.SetResponder("get_max_rec_id", [this](const ReceivedFrame& r) { return MaxId(r); });
    framed_.SetResponder("get_offline_image", [this](const ReceivedFrame& r) { return Image(r); });
}

void FakeCameraWhiteList::AddVehicle(const Json::Value& entry) {
    std::lock_guard<std::mutex> g(mutex_);
    vehicles_.push_back(entry);
}

std::vector<Json::Value> FakeCameraWhiteList::Vehicles() const {
    std::lock_guard<std::mutex> g(mutex_);
    return vehicles_;
}

void FakeCameraWhiteList::AddRecord(int id, const std::string& license, const std::string& image) {
    std::lock_guard<std::mutex> g(mutex_);
    // An id used twice replaces the earlier record and its image.
    records_[id] = std::make_pair(PlateRecord(id, license), image);
}

void FakeCameraWhiteList::SetMaxId(int max_id) {
    std::lock_guard<std::mutex> g(mutex_);
    // A separate flag marks the value as set, so that even 0 or a negative number overrides the
    // highest stored id.
    max_set_ = true;
    max_id_ = max_id;
}

void FakeCameraWhiteList::SetRaw(const std::string& form, const std::string& body) {
    std::lock_guard<std::mutex> g(mutex_);
    raw_[form] = body;
}

void FakeCameraWhiteList::Hold(const std::string& form, bool held) {
    std::lock_guard<std::mutex> g(mutex_);
    // Storing false behaves like no entry, so a raw body set for the same form applies again after
    // release.
    held_[form] = held;
}

// Drops only the scripted faults of this form; vehicles, records and a set maximum id stay.
void FakeCameraWhiteList::Clear(const std::string& form) {
    std::lock_guard<std::mutex> g(mutex_);
    raw_.erase(form);
    held_.erase(form);
}

// The caller must hold mutex_, since both maps are read without locking here. A hold wins over a
// raw body; on false the answer is left untouched and the normal reply is built.
bool FakeCameraWhiteList::Override(const std::string& form, Answer& answer) const {
    auto held = held_.find(form);
    if (held != held_.end() && held->second) {
        answer = Answer::NoReply();
        return true;
    }
    auto raw = raw_.find(form);
    if (raw != raw_.end()) {
        answer = Answer::Reply(raw->second);
        return true;
    }
    return false;
}

// Matches either name, so passing "white_list_operator" collects requests of its every form, while
// "delete" picks out just that one. Frames whose body does not parse as JSON are left out.
std::vector<std::string> FakeCameraWhiteList::RequestTexts(const std::string& form) const {
    std::vector<std::string> out;
    for (const ReceivedFrame& f : framed_.Frames()) {
        Json::Value root;
        if (!common::JsonParse(f.body, root))
            continue;
        if (f.cmd == form || FormOf(root) == form)
            out.push_back(f.body);
    }
    return out;
}

std::vector<Json::Value> FakeCameraWhiteList::Requests(const std::string& form) const {
    std::vector<Json::Value> out;
    for (const std::string& text : RequestTexts(form)) {
        Json::Value root;
        // The result needs no check because RequestTexts returns only bodies that have already
        // parsed.
        common::JsonParse(text, root);
        out.push_back(root);
    }
    return out;
}

Answer FakeCameraWhiteList::WhiteList(const ReceivedFrame& request) {
    Json::Value root;
    if (!Parse(request, root))
        return Answer::NoReply();
    const std::string form = FormOf(root);
    std::lock_guard<std::mutex> g(mutex_);
    Answer answer;
    // The lookup key is the operator type, not the command, so one form can fail while the others
    // of this command still work.
    if (Override(form, answer))
        return answer;
    Json::Value reply(Json::objectValue);
    reply["cmd"] = "white_list_operator";
    reply["operator_type"] = form;
    reply["state_code"] = 200;
    if (form == "update_or_add") {
        for (const Json::Value& entry : root["dldb_rec"]) {
            bool replaced = false;
            // The scan goes on after a hit: AddVehicle does not check for duplicates, so several
            // entries may share a plate and all of them are replaced.
            for (Json::Value& v : vehicles_) {
                if (v["plate"] == entry["plate"]) {
                    v = entry;
                    replaced = true;
                }
            }
            if (!replaced)
                vehicles_.push_back(entry);
        }
    } else if (form == "delete") {
        // The mere presence of "plates" empties the list; its content is not read.
        if (root.isMember("plates")) {
            vehicles_.clear();
        } else {
            // Erasing returns the next element, so the iterator is advanced only when nothing was
            // removed.
            for (auto it = vehicles_.begin(); it != vehicles_.end();) {
                if ((*it)["plate"] == root["plate"])
                    it = vehicles_.erase(it);
                else
                    ++it;
            }
        }
    } else if (form == "select_count") {
        reply["total_count"] = static_cast<int>(vehicles_.size());
    } else if (form == "select_fuzzy") {
        const std::string filter = root["plate"].asString();
        const int start = root["start_pos"].asInt();
        const int count = root["select_count"].asInt();
        Json::Value rows(Json::arrayValue);
        int position = 0;
        // Position counts matching vehicles, not list slots. With five matches, start 2 and count
        // 2, the rows are the matches at positions 2 and 3.
        for (const Json::Value& v : vehicles_) {
            if (v["plate"].asString().find(filter) == std::string::npos)
                continue;
            if (position >= start && position < start + count)
                rows.append(v);
            ++position;
        }
        reply["dldb_rec"] = rows;
    } else {
        // An unknown form still gets a reply, with its name echoed and the state code as the only
        // sign of failure.
        reply["state_code"] = 400;
    }
    return Answer::Reply(Compact(reply));
}

Answer FakeCameraWhiteList::Records(const ReceivedFrame& request) {
    Json::Value root;
    if (!Parse(request, root))
        return Answer::NoReply();
    const std::string form = FormOf(root);
    std::lock_guard<std::mutex> g(mutex_);
    Answer answer;
    if (Override(form, answer))
        return answer;
    Json::Value reply(Json::objectValue);
    reply["cmd"] = "ivs_result_operator";
    reply["operator_type"] = form;
    reply["state_code"] = 200;
    Json::Value rows(Json::arrayValue);
    auto add = [&rows](const std::string& record) {
        Json::Value row(Json::objectValue);
        row["ivs_data"] = RecordData(record);
        rows.append(row);
    };
    auto matches = [&root](const std::string& record) {
        const std::string plate = root["plate"].asString();
        ZR_PlateResult r;
        // Copies the bytes into a real struct instead of casting the string's buffer, which need
        // not be aligned for it. The record must hold at least sizeof(r) bytes, which PlateRecord
        // guarantees.
        std::memcpy(&r, record.data(), sizeof(r));
        return std::string(r.license).find(plate) != std::string::npos;
    };
    if (form == "select_by_id") {
        auto it = records_.find(root["plate_id "].asInt());
        if (it != records_.end())
            add(it->second.first);
    } else if (form == "select_by_plate_time") {
        const int start = root["start_pos"].asInt();
        const int count = root["select_count"].asInt();
        int position = 0;
        // The map iterates by ascending id, so pages are in id order whatever the order of
        // insertion. As with vehicles, only matches advance the position.
        for (const auto& r : records_) {
            if (!matches(r.second.first))
                continue;
            if (position >= start && position < start + count)
                add(r.second.first);
            ++position;
        }
    } else if (form == "select_count_by_pt") {
        int n = 0;
        for (const auto& r : records_)
            n += matches(r.second.first) ? 1 : 0;
        reply["total_count"] = n;
    } else if (form == "select_by_sql") {
        const std::string sql = root["sql_cmd"].asString();
        static const std::regex id_term("id = (\\d+)");
        // Picks out the ids instead of evaluating the statement: "id = 7 or id = 3" gives record
        // 7, then record 3. Rows follow the order of the text, and ids without a record are
        // skipped.
        for (std::sregex_iterator it(sql.begin(), sql.end(), id_term), end; it != end; ++it) {
            auto found = records_.find(std::stoi((*it)[1].str()));
            if (found != records_.end())
                add(found->second.first);
        }
    }
    // A count reply carries only the total. The other forms always carry the array, which stays
    // empty when nothing was found.
    if (form != "select_count_by_pt")
        reply["ivs_result"] = rows;
    return Answer::Reply(Compact(reply));
}

Answer FakeCameraWhiteList::MaxId(const ReceivedFrame& /*request*/) {
    std::lock_guard<std::mutex> g(mutex_);
    Answer answer;
    if (Override("get_max_rec_id", answer))
        return answer;
    Json::Value reply(Json::objectValue);
    reply["cmd"] = "get_max_rec_id";
    reply["state_code"] = 200;
    // Map keys are sorted, so the last one is the highest id; with no records the answer is 0.
    reply["max_id"] = max_set_ ? max_id_ : (records_.empty() ? 0 : records_.rbegin()->first);
    return Answer::Reply(Compact(reply));
}

Answer FakeCameraWhiteList::Image(const ReceivedFrame& request) {
    Json::Value root;
    if (!Parse(request, root))
        return Answer::NoReply();
    std::lock_guard<std::mutex> g(mutex_);
    Answer answer;
    if (Override("get_offline_image", answer))
        return answer;
    auto it = records_.find(root["id"].asInt());
    // An unknown id and a record without an image look the same to the client: silence.
    if (it == records_.end() || it->second.second.empty())
        return Answer::NoReply();
    Json::Value reply(Json::objectValue);
    reply["cmd"] = "get_offline_image";
    reply["size"] = static_cast<int>(it->second.second.size());
    std::string body = Compact(reply);
    // The body is the JSON, one zero byte, then the raw image. For a 5-byte image it is 6 bytes
    // longer than the JSON, and "size" says 5, which tells the reader how much follows the zero.
    body.push_back('\0');
    body += it->second.second;
    return Answer::Reply(body);
}

}  // namespace kxtest
