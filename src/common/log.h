// Log statements. Each first asks whether logging is on, so a statement costs
// only that test when it is off. Never log passwords, keys or authentication values.
//
//   KXLOG(address) << "connect failed";      // INFO record to the device's file
//   KXLOG_WARN("global") << "...";
//   KXLOG_VERBOSE_TO(sink) << "...";         // per-frame detail, see below
#pragma once

#include <glog/logging.h>

#include "common/file_sink.h"

// One record to a sink; the statements below first ask whether to write it.
#define KXLOG_SINK_AT(sink, severity) \
    google::LogMessageVoidify() &     \
        google::LogMessage(__FILE__, __LINE__, severity, sink, false).stream()

// An expression, so that it is safe inside an unbraced if/else.
#define KXLOG_AT(name, severity)                    \
    !FileSinkManage::GetInstance()->GetOutputFlag() \
        ? (void)0                                   \
        : KXLOG_SINK_AT(FileSinkManage::GetInstance()->GetSink(name), severity)

// Records of every frame or tick: written only when logging is on and the host
// application asked glog for verbose records (--v=1 or more). sink_expr is
// evaluated only then, so a caller may look its sink up lazily.
#define KXLOG_VERBOSE_TO(sink_expr)                                     \
    (!FileSinkManage::GetInstance()->GetOutputFlag() || !VLOG_IS_ON(1)) \
        ? (void)0                                                       \
        : KXLOG_SINK_AT(sink_expr, google::GLOG_INFO)

#define KXLOG(name) KXLOG_AT(name, google::GLOG_INFO)
#define KXLOG_WARN(name) KXLOG_AT(name, google::GLOG_WARNING)
#define KXLOG_GLOBAL KXLOG("global")
