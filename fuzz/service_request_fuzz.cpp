// Fuzz target of the stand-in service's request reader (ParseRequest). The first byte chooses the mode:
// - raw: the rest is what a connection has received, read with small limits taken from the input so that the
//   413 paths run too. Beyond no crash: the reader is judged on what has arrived so far, so once a start of the
//   bytes is read as a complete request, the whole is read as the same request, and once a start is refused the
//   whole is refused too (a server answers on the first verdict); an Incomplete verdict that names the length
//   needed is no longer Incomplete at that length.
// - client: the rest gives the fields of a request as the client builds it (BuildRequestText); the service must
//   read back the kind, prog, time, dkey and the credential.
#include "net/credentials.h"
#include "net/http_message.h"
#include "service/http_request.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace service = orlamo::service;
namespace net = orlamo::net;
using service::ParseStatus;

namespace {

bool Same(const service::ParseOutcome& a, const service::ParseOutcome& b) {
    return a.status == b.status && a.request.kind == b.request.kind && a.request.id == b.request.id &&
           a.request.prog == b.request.prog && a.request.time == b.request.time && a.request.dkey == b.request.dkey;
}

void Raw(std::string_view bytes, const service::RequestLimits& limits) {
    const service::ParseOutcome whole = service::ParseRequest(bytes, limits);
    if (whole.status == ParseStatus::Complete && whole.request.time.empty()) std::abort();
    if (whole.status == ParseStatus::Incomplete && whole.needed != 0) {
        if (whole.needed <= bytes.size()) std::abort();
    }
    // Cuts after every line feed and at a few more places.
    std::vector<std::size_t> cuts;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n') cuts.push_back(i + 1);
    cuts.push_back(bytes.size() / 2);
    for (std::size_t cut : cuts) {
        const service::ParseOutcome start = service::ParseRequest(bytes.substr(0, cut), limits);
        if (start.status == ParseStatus::Incomplete) {
            // The length named is enough: at that length the request is judged.
            if (start.needed != 0 && start.needed <= bytes.size() &&
                service::ParseRequest(bytes.substr(0, start.needed), limits).status == ParseStatus::Incomplete)
                std::abort();
            continue;
        }
        // A request read in full is the request; a refusal stays one (which refusal may depend on how much
        // had come: a head over the limit without its line end yet is 413, the same head whole may be 400).
        if (start.status == ParseStatus::Complete
                ? !Same(start, whole)
                : whole.status == ParseStatus::Complete || whole.status == ParseStatus::Incomplete)
            std::abort();
    }
}

void Client(FuzzedDataProvider& in) {
    static const char* const kKinds[] = {"login", "sokr", "getprogram", "newversion"};
    const std::string host = in.ConsumeBool() ? "tv1.orlamo.ru" : "127.0.0.1:8080";
    const std::string kind = in.PickValueInArray(kKinds);
    const std::string prog = in.ConsumeRandomLengthString(16);
    const std::int64_t time = in.ConsumeIntegralInRange<std::int64_t>(0, 99'999'999'999);
    const std::string credential = in.ConsumeRandomLengthString(24);
    const std::string dkey = in.ConsumeRandomLengthString(200);
    // What the client puts into the request line as it stands: prog is a word of the protocol, no blank, '&',
    // '%' or line break; the dkey is sent in a body that a delimiter line must not occur in.
    for (char c : prog)
        if (static_cast<unsigned char>(c) <= 0x20 || c == '&' || c == '%' || c == '?' || c == '#') return;
    if (dkey.find("\r\n--") != std::string::npos) return;
    net::RequestFields fields;
    fields.host = host;
    fields.request = kind;
    fields.prog = prog;
    fields.login = credential;
    fields.dkey = dkey;
    const std::string request = net::BuildRequestText(fields, time);
    const service::ParseOutcome out = service::ParseRequest(request);
    if (out.status != ParseStatus::Complete) std::abort();
    if (out.request.kind != kind || out.request.prog != prog || out.request.time != std::to_string(time) ||
        out.request.dkey != dkey)
        std::abort();
    if (net::DecodeRequestId(out.request.id, time) != credential) std::abort();
    Raw(request, {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    if (data[0] & 1) {
        FuzzedDataProvider in(data + 1, size - 1);
        Client(in);
        return 0;
    }
    service::RequestLimits limits;
    limits.maxHead = 16 + data[1] * 4;
    limits.maxBody = data[2] * 2;
    auto buffer = std::make_unique<char[]>(size - 3);
    std::copy(data + 3, data + size, buffer.get());
    Raw(std::string_view(buffer.get(), size - 3), limits);
    return 0;
}
