// The library's log files in a folder of their own under /tmp, logging on,
// while this lives; then logging off, the sinks dropped and the folder gone.
// Drop it only once nothing logs any more: the sinks go with it.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/file_sink.h"

namespace kxtest {

class LogFolder {
  public:
    LogFolder() {
        char tmpl[] = "/tmp/kx_log.XXXXXX";
        if (mkdtemp(tmpl) != nullptr)
            dir_ = tmpl;
        FileSinkManage::GetInstance()->SetFilePath(dir_ + "/");
        FileSinkManage::GetInstance()->SetOutputFlag(true);
    }
    ~LogFolder() {
        FileSinkManage::GetInstance()->SetOutputFlag(false);
        FileSinkManage::GetInstance()->DestoryAllSink();
        FileSinkManage::GetInstance()->SetFilePath("./");
        for (const std::string& name : Files())
            unlink((dir_ + "/" + name).c_str());
        rmdir(dir_.c_str());
    }
    LogFolder(const LogFolder&) = delete;
    LogFolder& operator=(const LogFolder&) = delete;

    std::vector<std::string> Files() const {
        std::vector<std::string> out;
        if (DIR* d = opendir(dir_.c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.')
                    out.push_back(e->d_name);
            closedir(d);
        }
        return out;
    }
    // Everything written so far, the files in any order.
    std::string All() const {
        std::string text;
        for (const std::string& name : Files()) {
            std::ifstream in(dir_ + "/" + name);
            std::stringstream ss;
            ss << in.rdbuf();
            text += ss.str();
        }
        return text;
    }
    bool ok() const { return !dir_.empty(); }

  private:
    std::string dir_;
};

}  // namespace kxtest
