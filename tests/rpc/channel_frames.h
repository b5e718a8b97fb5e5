// The command texts and requests the channel tests send and answer.
#pragma once

#include <memory>
#include <string>

#include "rpc/request.h"

namespace kxtest {

inline std::string Cmd(const std::string& name, const std::string& extra = "") {
    return "{\"cmd\":\"" + name + "\"" + extra + "}";
}

inline std::shared_ptr<kxsdk::rpc::Request> Req(const std::string& name,
                                                const std::string& extra = "") {
    return std::make_shared<kxsdk::rpc::Request>(name, Cmd(name, extra));
}

}  // namespace kxtest
