// Online validation through the embedded engine's service manager.
#include "store/validation.h"

#include "platform/cp1251.h"
#include "store/engine.h"

#include <filesystem>
#include <ibase.h>
#include <unistd.h>

namespace orlamo::store {

using namespace detail;

namespace {

// Threads of this process now.
int ThreadCount() {
    int n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++n;
    return n;
}

bool IsErrorLine(const std::string& line) {
    return line.find("Error:") != std::string::npos || line.find("ERRORS found") != std::string::npos ||
           line.find("errors found") != std::string::npos;
}

} // namespace

ValidationReport ValidateStoreFile(const std::string& path, const std::string& user, const std::string& password) {
    int threadsBefore = 0;
    ValidationReport report = Guarded([&] {
        Status st;
        const Disposed<Firebird::IXpbBuilder> attachSpb(
            Util()->getXpbBuilder(st.get(), Firebird::IXpbBuilder::SPB_ATTACH, nullptr, 0));
        attachSpb->insertString(st.get(), isc_spb_user_name, user.c_str());
        attachSpb->insertString(st.get(), isc_spb_password, password.c_str());
        attachSpb->insertString(st.get(), isc_spb_config, "Providers=Engine12");
        attachSpb->insertTag(st.get(), isc_spb_utf8_filename); // the store's name below is UTF-8, like its folder

        const Released<Firebird::IProvider> provider(Master()->getDispatcher());
        const OwnedService service(provider->attachServiceManager(
            st.get(), "service_mgr", attachSpb->getBufferLength(st.get()), attachSpb->getBuffer(st.get())));

        threadsBefore = ThreadCount();
        const Disposed<Firebird::IXpbBuilder> startSpb(
            Util()->getXpbBuilder(st.get(), Firebird::IXpbBuilder::SPB_START, nullptr, 0));
        startSpb->insertTag(st.get(), isc_action_svc_validate);
        startSpb->insertString(st.get(), isc_spb_dbname, path.c_str());
        service->start(st.get(), startSpb->getBufferLength(st.get()), startSpb->getBuffer(st.get()));

        ValidationReport report;
        const unsigned char receive[] = {isc_info_svc_line};
        unsigned char buffer[16384];
        for (;;) {
            service->query(st.get(), 0, nullptr, sizeof receive, receive, sizeof buffer, buffer);
            // The reply: items of a tag, a two-byte little-endian length and the text, up to isc_info_end.
            bool gotLine = false;
            for (std::size_t at = 0; at + 3 <= sizeof buffer && buffer[at] == isc_info_svc_line;) {
                const std::size_t length = buffer[at + 1] | (static_cast<std::size_t>(buffer[at + 2]) << 8);
                at += 3;
                if (at + length > sizeof buffer) break;
                std::string line =
                    cp1251::FromUtf8(std::string_view(reinterpret_cast<const char*>(buffer + at), length));
                at += length;
                if (line.empty()) continue;
                gotLine = true;
                // The engine puts the time of day before each line.
                if (line.size() > 12 && line[2] == ':' && line[5] == ':' && line[11] == ' ') line.erase(0, 12);
                if (IsErrorLine(line)) report.errors.push_back(line);
                report.lines.push_back(std::move(line));
            }
            if (!gotLine) break;
        }
        return report;
    });
    // The engine runs the service on a thread of its own, which ends a little after the service is detached. Wait
    // for it (a few seconds at most): a process that ended meanwhile would pull the engine's state from under it.
    for (int i = 0; i < 600 && ThreadCount() > threadsBefore; ++i)
        usleep(5000);
    return report;
}

} // namespace orlamo::store
