// The PDF proof: measures text for the layout of text/proof_layout and paints its pages.
#include "print/pdf_proof.h"

#include "platform/cp1251.h"
#include "platform/w1251_literal.h"

#include <QBuffer>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QStringList>
#include <array>
#include <cstdio>
#include <memory>

namespace orlamo::print {

using namespace cp1251::literals;

namespace {

// Measuring and painting both convert through here, so the layout counts the same characters that
// are later drawn. The explicit length keeps a NUL byte from ending the text early.
QString FromCp1251(std::string_view text) {
    const std::string utf8 = cp1251::ToUtf8(text);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A GUI application object for a process that has none (the batch tool), ended with the call.
class GuiApplicationScope {
public:
    // An application that already exists is borrowed: app_ stays null, and the destructor then
    // leaves it and the message handler alone.
    GuiApplicationScope() {
        if (QCoreApplication::instance()) {
            // Fonts need the GUI application, and Qt allows one application object per process, so
            // a plain QCoreApplication can't be supplemented here.
            if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
                throw std::logic_error("the PDF proof needs a QGuiApplication, not a QCoreApplication");
            return;
        }
        // The toolkit's notes on the desktop session (no runtime folder, no display) are not the batch tool's
        // messages; its critical and fatal ones still go out.
        PreviousHandler() = qInstallMessageHandler(&QuietNotes);
        // Qt keeps references to argc_ and argv_, so both are members declared before app_ and
        // outlive it.
        app_ = std::make_unique<QGuiApplication>(argc_, argv_.data());
    }
    ~GuiApplicationScope() {
        if (!app_) return;
        // The application ends while QuietNotes is still installed, so notes of its shutdown are
        // filtered too.
        app_.reset();
        qInstallMessageHandler(PreviousHandler());
    }
    // argv_ points into this object's own arrays; a copy would point into another object.
    GuiApplicationScope(const GuiApplicationScope&) = delete;
    GuiApplicationScope& operator=(const GuiApplicationScope&) = delete;

private:
    static void QuietNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type != QtCriticalMsg && type != QtFatalMsg) return;
        if (PreviousHandler())
            PreviousHandler()(type, context, message);
        else
            std::fprintf(stderr, "%s\n", qPrintable(message));
    }
    // Static because Qt takes a plain function pointer without an object. One slot is enough: a
    // nested scope finds an application and installs nothing.
    static QtMessageHandler& PreviousHandler() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }

    // The offscreen platform: no display is needed to lay out and paint a document.
    std::array<char, 11> name_{"orlamo-pdf"};
    // The sizes count the closing NUL: "-platform" is 9 characters, so 10.
    std::array<char, 10> platformOption_{"-platform"};
    std::array<char, 10> platform_{"offscreen"};
    int argc_ = 3;
    std::array<char*, 4> argv_{name_.data(), platformOption_.data(), platform_.data(), nullptr};
    std::unique_ptr<QGuiApplication> app_;
};

constexpr std::string_view kNoFont = "Нет шрифта с кириллицей для PDF: нужен Liberation Sans или DejaVu Sans."_w1251;

// Needs a living application, as the font database does. Throwing when neither family covers
// Cyrillic prevents a silent substitution by some other font.
QString ProofFamily() {
    const QStringList cyrillic = QFontDatabase::families(QFontDatabase::Cyrillic);
    for (const char* family : {"Liberation Sans", "DejaVu Sans"})
        if (cyrillic.contains(QLatin1String(family))) return QString::fromLatin1(family);
    throw PdfError(std::string(kNoFont));
}

// The fonts of the kinds: the day heading 14 pt bold, a channel heading 11 pt bold, an item 10 pt, the page
// number 9 pt.
QFont FontOf(const QString& family, text::ProofKind kind) {
    QFont font(family);
    font.setStyleHint(QFont::SansSerif, QFont::PreferOutline);
    font.setKerning(false);
    switch (kind) {
    case text::ProofKind::DayHeading:
        font.setPointSizeF(14);
        font.setBold(true);
        break;
    case text::ProofKind::ChannelHeading:
        font.setPointSizeF(11);
        font.setBold(true);
        break;
    case text::ProofKind::Item:
        font.setPointSizeF(10);
        break;
    case text::ProofKind::PageNumber:
        font.setPointSizeF(9);
        break;
    }
    return font;
}

// Shared by the line count and the painting, so text wraps in both at the same places.
constexpr int kFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

} // namespace

std::string PdfProof(const std::vector<text::ProofLine>& lines, std::string_view title) {
    GuiApplicationScope application;
    const QString family = ProofFamily();

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block destroys the painter, then the writer, before the buffer is read; the
        // PDF is complete only after that.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Portrait);
        // Left, top, right, bottom: A4 keeps 175 by 267 mm, about 496 by 757 points.
        writer.setPageMargins(QMarginsF(20, 15, 15, 15), QPageLayout::Millimeter);
        writer.setResolution(720); // device units of a tenth of a point
        writer.setTitle(FromCp1251(title));
        writer.setCreator(QStringLiteral("Orlamo"));
        // The layout works in points, the writer in device units: 720 / 72 gives 10 units a point.
        const double scale = writer.resolution() / 72.0;

        // Indexed by the value of ProofKind, so the order here must follow the enumerators.
        const std::array<QFont, 4> fonts = {
            FontOf(family, text::ProofKind::DayHeading), FontOf(family, text::ProofKind::ChannelHeading),
            FontOf(family, text::ProofKind::Item), FontOf(family, text::ProofKind::PageNumber)};
        auto font = [&](text::ProofKind kind) -> const QFont& { return fonts[static_cast<std::size_t>(kind)]; };
        // Measured against the writer, not a screen, so results come in its units and the
        // callbacks below divide them by scale.
        auto metrics = [&](text::ProofKind kind) { return QFontMetricsF(font(kind), &writer); };

        text::ProofMeasure measure;
        const QRectF area = writer.pageLayout().paintRectPoints();
        measure.pageWidth = area.width();
        measure.pageHeight = area.height();
        measure.width = [&](text::ProofKind kind, std::string_view s) {
            return metrics(kind).horizontalAdvance(FromCp1251(s)) / scale;
        };
        measure.lineHeight = [&](text::ProofKind kind) { return metrics(kind).lineSpacing() / scale; };
        // The box is practically endless in height, so only the width limits the text. Height over
        // line spacing is rounded: 340 / 115 = 2.96, plus 0.5 and cut, gives 3. A height of 0
        // still counts as one line.
        measure.lineCount = [&](text::ProofKind kind, std::string_view s, double width) {
            const QFontMetricsF fm = metrics(kind);
            const QRectF box = fm.boundingRect(QRectF(0, 0, width * scale, 1e7), kFlags, FromCp1251(s));
            return std::max(1, static_cast<int>(box.height() / fm.lineSpacing() + 0.5));
        };
        const std::vector<text::ProofPage> pages = text::LayOutProof(lines, measure);

        QPainter painter(&writer);
        for (std::size_t p = 0; p < pages.size(); ++p) {
            // The writer starts with a page open, so a new one is needed only from the second on.
            if (p > 0) writer.newPage();
            for (const text::ProofPiece& piece : pages[p]) {
                painter.setFont(font(piece.kind));
                // The painter's origin is the corner inside the margins, so the layout's
                // coordinates need scaling but no offset.
                const QRectF box(piece.x * scale, piece.y * scale, piece.width * scale, piece.height * scale);
                // The page number stands in the middle of the page's width.
                const int flags =
                    piece.kind == text::ProofKind::PageNumber ? (kFlags & ~Qt::AlignLeft) | Qt::AlignHCenter : kFlags;
                painter.drawText(box, flags, FromCp1251(piece.text));
                if (piece.kind == text::ProofKind::DayHeading) {
                    // A rule under the day heading.
                    painter.setPen(QPen(Qt::black, 0.5 * scale));
                    // The rule lies 2 points (20 units) below the heading's box, outside the
                    // height the layout gave the piece.
                    painter.drawLine(box.bottomLeft() + QPointF(0, 2 * scale),
                                     box.bottomRight() + QPointF(0, 2 * scale));
                }
            }
        }
    }
    return buffer.data().toStdString();
}

} // namespace orlamo::print
