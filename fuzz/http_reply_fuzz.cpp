// Fuzz target of the client's reply classification (ClassifyReply). The first byte chooses the mode:
// - raw: the rest is a reply as received; the result must be one of the five a non-empty receive gives, and what it
//   carries must come from the reply (a payload is a piece of it, or of the chunks' data joined when the head
//   declares chunked transfer; a notice is shown without a zero byte);
// - framed: the rest becomes a status line choice, a server message and a payload, framed by the stand-in
//   service's FrameBody and HttpResponse, or sent as chunks of a chosen size; the client must read back exactly the
//   payload and the message. A message that contains the framing's own marks is left out (the protocol has no
//   escapes), and so is a payload that looks like a message when there is none.
#include "net/http_message.h"
#include "service/http_request.h"
#include "service/service.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace net = orlamo::net;

namespace {

bool Contains(std::string_view s, std::string_view part) {
    return s.find(part) != std::string_view::npos;
}

// The reply's body read as a chunk stream, when it is one; else the reply as it is.
std::string Dechunked(std::string_view bytes) {
    const auto head = bytes.find("\r\n\r\n");
    std::string fault;
    if (head == std::string_view::npos) return std::string(bytes);
    return net::DecodeChunked(bytes.substr(head + 4), fault).value_or(std::string(bytes));
}

void Raw(std::string_view bytes) {
    const net::ClassifiedReply r = net::ClassifyReply(std::string(bytes));
    const std::string body = Dechunked(bytes);
    switch (r.result) {
    case net::kResultPayload:
        // The payload lies between an opening and a closing delimiter of the reply (or of its chunks' data).
        if (!Contains(bytes, std::string(net::kPayloadOpen) + r.reply + std::string(net::kPayloadClose)) &&
            !Contains(body, std::string(net::kPayloadOpen) + r.reply + std::string(net::kPayloadClose)))
            std::abort();
        break;
    case net::kResultNewVersion:
        if (!r.message || (!Contains(bytes, r.reply) && !Contains(body, r.reply))) std::abort();
        break;
    case net::kResultNoPayload:
        if (!r.reply.empty()) std::abort();
        break;
    case net::kResultHttpFailure:
        // Only a head says so, and it is never part of what is handed on.
        if (!r.message || !Contains(bytes, "\r\n\r\n") || r.reply.size() + 4 > bytes.size()) std::abort();
        break;
    case net::kResultBrokenReply:
        // Nothing is handed on, and the status line says why.
        if (!r.reply.empty() || r.fault.empty()) std::abort();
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
    const std::size_t piece = in.ConsumeIntegralInRange<std::size_t>(0, 64); // 0: not chunked
    const std::string payload = in.ConsumeRemainingBytesAsString();
    // A message that holds a mark, or a payload that holds a message without one before it, is read otherwise.
    for (std::string_view mark : {net::kMessageStart, net::kMessageEnd, net::kPayloadOpen}) {
        if (Contains(message, mark)) return;
    }
    if (message.empty() && Contains(payload, net::kMessageStart) && Contains(payload, net::kMessageEnd)) return;
    const std::optional<std::string> body = withPayload ? std::optional<std::string>(payload) : std::nullopt;
    std::string reply = orlamo::service::HttpResponse(status, orlamo::service::FrameBody(message, body));
    if (piece > 0) { // the same body sent in chunks of `piece` bytes, with an extension and a trailer
        const std::string framed = orlamo::service::FrameBody(message, body);
        reply = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " No") +
                "\r\nTransfer-Encoding: chunked\r\n\r\n";
        for (std::size_t at = 0; at < framed.size(); at += piece) {
            char size[24];
            std::snprintf(size, sizeof size, "%zX;n=v\r\n", std::min(piece, framed.size() - at));
            reply += size + framed.substr(at, piece) + "\r\n";
        }
        reply += "0\r\nX-Trailer: 1\r\n\r\n";
    }
    const net::ClassifiedReply r = net::ClassifyReply(reply);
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
