// Log statements. Each first asks whether logging is on, so a statement costs
// only that test when it is off. Never log passwords, keys or authentication values.
//
//   KXLOG(address) << "connect failed";      // INFO record to the device's file
//   KXLOG_WARN("global") << "...";
#pragma once

#include <glog/logging.h>

#include "common/file_sink.h"

// An expression, so that it is safe inside an unbraced if/else.
#define KXLOG_AT(name, severity)                                                      \
    !FileSinkManage::GetInstance()->GetOutputFlag()                                   \
        ? (void)0                                                                     \
        : google::LogMessageVoidify() &                                               \
              google::LogMessage(__FILE__, __LINE__, severity,                        \
                                 FileSinkManage::GetInstance()->GetSink(name), false) \
                  .stream()

#define KXLOG(name) KXLOG_AT(name, google::GLOG_INFO)
#define KXLOG_WARN(name) KXLOG_AT(name, google::GLOG_WARNING)
#define KXLOG_GLOBAL KXLOG("global")
