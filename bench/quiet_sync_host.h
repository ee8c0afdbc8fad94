// A synchronisation host for benchmarks: it answers No, shows nothing and keeps no list.
#pragma once

#include "net/synchronisation.h"

namespace orlamo::bench {

class QuietHost : public net::SyncHost {
public:
    void Tell(std::string_view, std::string_view) override {}
    bool AskYesNo(std::string_view, std::string_view) override { return false; }
    void StatusLine(std::string_view) override {}
    void PumpMessages() override {}
    void EndProgram() override {}
    void SetSyncCaption() override {}
    void RememberListRow() override {}
    void RefreshList() override {}
};

} // namespace orlamo::bench
