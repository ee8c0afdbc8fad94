// Fuzz target of the client's reply classification (ClassifyReply). The first byte chooses the mode:
// - raw: the rest is a reply as received; the result must be one of the four a non-empty receive gives, and what it
//   carries must come from the reply (a payload is a piece of it, a notice is shown without a zero byte);
// - framed: the rest becomes a status line choice, a server message and a payload, framed by the stand-in
//   service's FrameBody and HttpResponse; the client must read back exactly the payload and the message. A message
//   that contains the framing's own marks is left out (the protocol has no escapes), and so is a payload that
//   looks like a message when there is none.
#include "net/http_message.h"
#include "service/http_request.h"
#include "service/service.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace net = orlamo::net;

namespace {

bool Contains(std::string_view s, std::string_view part) {
    return s.find(part) != std::string_view::npos;
}

void Raw(std::string_view bytes) {
    const net::ClassifiedReply r = net::ClassifyReply(std::string(bytes));
    switch (r.result) {
    case net::kResultPayload:
        // The payload lies between an opening and a closing delimiter of the reply.
        if (!Contains(bytes, std::string(net::kPayloadOpen) + r.reply + std::string(net::kPayloadClose))) std::abort();
        break;
    case net::kResultNewVersion:
        if (!r.message || !Contains(bytes, r.reply)) std::abort();
        break;
    case net::kResultNoPayload:
        if (!r.reply.empty()) std::abort();
        break;
    case net::kResultHttpFailure:
        // Only a head says so, and it is never part of what is handed on.
        if (!r.message || !Contains(bytes, "\r\n\r\n") || r.reply.size() + 4 > bytes.size()) std::abort();
        break;
    default:
        std::abort();
    }
    if (r.message && Contains(r.message->text, std::string_view("\0", 1))) std::abort();
}

void Framed(FuzzedDataProvider& in) {
    const int status = in.PickValueInArray({200, 200, 407, 404});
    std::string message = in.ConsumeRandomLengthString(64);
    const bool withPayload = in.ConsumeBool();
    const std::string payload = in.ConsumeRemainingBytesAsString();
    // A message that holds a mark, or a payload that holds a message without one before it, is read otherwise.
    for (std::string_view mark : {net::kMessageStart, net::kMessageEnd, net::kPayloadOpen}) {
        if (Contains(message, mark)) return;
    }
    if (message.empty() && Contains(payload, net::kMessageStart) && Contains(payload, net::kMessageEnd)) return;
    const std::optional<std::string> body = withPayload ? std::optional<std::string>(payload) : std::nullopt;
    const net::ClassifiedReply r =
        net::ClassifyReply(orlamo::service::HttpResponse(status, orlamo::service::FrameBody(message, body)));
    if (status != 200) {
        if (r.result != net::kResultHttpFailure || !r.message) std::abort();
        return;
    }
    const std::string shown = message.substr(0, message.find('\0'));
    if (message.empty()) {
        if (r.message) std::abort();
    } else if (!r.message || r.message->text != shown) {
        std::abort();
    }
    if (Contains(message, net::kNewVersionNotice)) {
        if (r.result != net::kResultNewVersion) std::abort();
    } else if (withPayload) {
        if (r.result != net::kResultPayload || r.reply != payload) std::abort();
    } else if (r.result != net::kResultNoPayload) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1) {
        FuzzedDataProvider in(data + 1, size - 1);
        Framed(in);
    } else {
        Raw(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    }
    return 0;
}
