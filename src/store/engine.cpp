// The engine's entry point and error translation.
#include "store/engine.h"

#include "platform/cp1251.h"

#include "store/engine_environment.h"

#include <algorithm>
#include <vector>

namespace orlamo::store::detail {

Firebird::IMaster* Master() {
    static Firebird::IMaster* master = [] {
        const std::string lockFolder = PrepareEngineLockFolder();
        if (CurrentLocalStoreSharing() == LocalStoreSharing::SeveralProcesses)
            PrepareSharedEngineRoot(lockFolder);
        else
            LeaveSharedEngineRoot(lockFolder);
        UseUtf8FileNames();
        return Firebird::fb_get_master_interface();
    }();
    return master;
}

Firebird::IUtil* Util() {
    static Firebird::IUtil* util = Master()->getUtilInterface();
    return util;
}

StoreError ToStoreError(Firebird::IStatus* status) {
    std::vector<char> buf(4096);
    unsigned n = Util()->formatStatus(buf.data(), static_cast<unsigned>(buf.size()), status);
    std::string message(buf.data(), std::min<std::size_t>(n, buf.size()));
    while (!message.empty() && (message.back() == '\n' || message.back() == '\0'))
        message.pop_back();

    // The error vector is a run of clusters: an argument kind, then its value (or length and pointer for a
    // counted string). Error codes are the values of isc_arg_gds clusters.
    std::vector<std::int64_t> codes;
    std::vector<int> systemErrors;
    const ISC_STATUS* v = status->getErrors();
    while (v && *v != isc_arg_end) {
        ISC_STATUS kind = v[0];
        if (kind == isc_arg_gds) codes.push_back(static_cast<std::int64_t>(v[1]));
        if (kind == isc_arg_unix) systemErrors.push_back(static_cast<int>(v[1]));
        v += (kind == isc_arg_cstring) ? 3 : 2;
    }
    if (message.empty()) message = "database engine error";
    // The engine writes file names as the file system holds them (UTF-8); every text of the store is Windows-1251.
    return StoreError(cp1251::FromUtf8(message), std::move(codes), std::move(systemErrors));
}

} // namespace orlamo::store::detail
