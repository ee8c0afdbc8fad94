// Fuzz target of the XMLTV reader: outside input from any grabber or guide. A bad document may only raise
// XmltvError, with a line of the document (1 .. its number of lines); a good one, written again and read back,
// gives the same moments (channels of one name are written as one, so only the moments are compared).
#include "text/xmltv.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace text = orlamo::text;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view doc(reinterpret_cast<const char*>(data), size);
    std::vector<text::XmltvChannel> channels;
    try {
        channels = text::ReadXmltv(doc);
    } catch (const text::XmltvError& e) {
        const long lines = 1 + std::count(doc.begin(), doc.end(), '\n');
        if (e.Line() < 1 || e.Line() > lines) std::abort();
        return 0;
    }
    const std::vector<text::XmltvChannel> again = text::ReadXmltv(text::WriteXmltv(channels, "fuzz"));
    std::size_t withItems = 0;
    for (const text::XmltvChannel& c : channels)
        withItems += c.items.empty() ? 0 : 1;
    if (again.size() > withItems) std::abort();
    auto moments = [](const std::vector<text::XmltvChannel>& cs) {
        std::vector<std::int64_t> m;
        for (const text::XmltvChannel& c : cs)
            for (const text::XmltvItem& i : c.items)
                m.push_back(orlamo::platform::DaysFromCivil(i.day) * 1440 + i.minute);
        std::sort(m.begin(), m.end());
        return m;
    };
    if (moments(channels) != moments(again)) std::abort();
    return 0;
}
