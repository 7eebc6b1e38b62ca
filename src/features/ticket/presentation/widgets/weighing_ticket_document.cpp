/*
 * Lays a WeighingTicket out on one A5 page and saves it as PDF. TicketLayout walks the ticket top
 * to bottom, keeping a running y in points. It first runs without drawing to measure the height,
 * and paintWeighingTicket uses that height to decide whether to shrink the drawing run.
 * saveWeighingTicketPdf wraps the painting in a QSaveFile, so a failed write leaves any earlier
 * file untouched.
 */
#include "features/ticket/presentation/widgets/weighing_ticket_document.h"

#include "core/common/widgets/app_theme.h"
#include "core/platform/system_error_text.h"

#include "core/database/owner_only_file.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace tarvola {

namespace {

// Sizes in points (1/72 inch): the painter is scaled so that one unit is one
// point on paper whatever the device's resolution.
constexpr int kBody = 9;
constexpr int kSmall = 7;
constexpr int kHeading = 10;
constexpr int kCompany = 13;
constexpr int kTitle = 15;
// Labels wrap within the first 114 points (120 less a 6-point gap), and values start at 120.
constexpr double kLabelColumn = 120;
constexpr double kRowGap = 3;
constexpr double kSectionGap = 10;
constexpr double kSignatureHeight = 62;

QFont font(int pixelSize, bool bold = false)
{
    // The pixel size acts as a size in points here, because the painter is scaled to points.
    QFont result(QStringLiteral("DejaVu Sans"));
    result.setStyleHint(QFont::SansSerif);
    result.setPixelSize(pixelSize);
    result.setBold(bold);
    return result;
}

// Draws (or only measures, when `draw` is false) the whole ticket at the top
// of a column `width` points wide; returns its height.
class TicketLayout {
public:
    TicketLayout(QPainter &painter, double width, bool draw) : m_painter(painter), m_width(width), m_draw(draw) {}

    double run(const WeighingTicket &ticket)
    {
        // Header: the company at the left, the title and code at the right.
        const double titleWidth = m_width * 0.42;
        // The title block takes 42% of the width and the company block the rest, less an 8-point
        // gap. On an A5 page with 10 mm margins, about 362.8 points wide, that is about 152.4 and
        // 202.4.
        const double companyWidth = m_width - titleWidth - 8;
        double left = 0;
        if (!ticket.companyName.isEmpty()) {
            left += _text(0, left, companyWidth, ticket.companyName, font(kCompany, true));
        }
        for (const QString &line : ticket.companyLines) {
            left += _text(0, left, companyWidth, line, font(kSmall));
        }
        double right = _text(m_width - titleWidth, 0, titleWidth, ticket.title, font(kTitle, true), Qt::AlignRight);
        right += _text(m_width - titleWidth, right, titleWidth, QStringLiteral("N° ") + ticket.weighingCode,
                       font(kHeading, true), Qt::AlignRight);
        if (!ticket.duplicateOf.isEmpty()) {
            right += _text(m_width - titleWidth, right, titleWidth, QStringLiteral("DUPLICATA"), font(kTitle, true),
                           Qt::AlignRight);
            right += _text(m_width - titleWidth, right, titleWidth, ticket.duplicateOf, font(kSmall), Qt::AlignRight);
        }
        // The two header columns grow independently, and the body starts 6 points below the taller
        // one.
        m_y = std::max(left, right) + 6;
        _rule();

        _section(QStringLiteral("Livraison"), ticket.delivery);
        _section(QStringLiteral("Pesées"), ticket.weights);
        if (!ticket.payment.isEmpty()) {
            _section(QStringLiteral("Paiement"), ticket.payment);
        }
        m_y += kSectionGap;
        m_y += _text(0, m_y, m_width, QStringLiteral("Opérateur : ") + ticket.operatorName, font(kBody));

        // Two signature boxes side by side.
        m_y += kSectionGap;
        // Two boxes with a 16-point gap share the width.
        const double boxWidth = (m_width - 16) / 2;
        const double captions =
            std::max(_text(0, m_y, boxWidth, QStringLiteral("Le client"), font(kBody, true)),
                     _text(boxWidth + 16, m_y, boxWidth, QStringLiteral("L'opérateur"), font(kBody, true)));
        // The captions may wrap to different heights, and the taller one sets where both boxes
        // begin.
        m_y += captions + 2;
        if (m_draw) {
            m_painter.setPen(QPen(Qt::black, 0.8));
            m_painter.setBrush(Qt::NoBrush);
            m_painter.drawRect(QRectF(0, m_y, boxWidth, kSignatureHeight));
            m_painter.drawRect(QRectF(boxWidth + 16, m_y, boxWidth, kSignatureHeight));
        }
        m_y += kSignatureHeight + 8;
        m_y += _text(0, m_y, m_width, QStringLiteral("Imprimé le ") + ticket.printedAt, font(kSmall), Qt::AlignRight);
        return m_y;
    }

private:
    // One block of wrapped text; returns its height.
    double _text(double x, double y, double width, const QString &text, const QFont &textFont,
                 Qt::Alignment alignment = Qt::AlignLeft)
    {
        m_painter.setFont(textFont);
        const int flags = int(alignment) | Qt::AlignTop | Qt::TextWordWrap;
        // A height of 10000 points leaves the box open, so boundingRect returns the wrapped
        // height. Drawing uses the same flags, so the measured and drawn heights agree.
        const QRectF box(x, y, width, 10000);
        const QRectF needed = m_painter.boundingRect(box, flags, text);
        if (m_draw) {
            m_painter.setPen(Qt::black);
            m_painter.drawText(QRectF(x, y, width, needed.height()), flags, text);
        }
        return needed.height();
    }

    void _rule()
    {
        if (m_draw) {
            m_painter.setPen(QPen(AppTheme::primary, 1.2));
            m_painter.drawLine(QPointF(0, m_y), QPointF(m_width, m_y));
        }
        m_y += 6;
    }

    void _section(const QString &heading, const QList<TicketLine> &lines)
    {
        m_y += kSectionGap;
        m_y += _text(0, m_y, m_width, heading, font(kHeading, true)) + 2;
        for (const TicketLine &line : lines) {
            const QFont valueFont = line.emphasised ? font(kHeading, true) : font(kBody);
            // A row is as tall as the taller of its label and value, since either may wrap.
            const double height = std::max(_text(0, m_y, kLabelColumn - 6, line.label, font(kBody)),
                                           _text(kLabelColumn, m_y, m_width - kLabelColumn, line.value, valueFont));
            m_y += height + kRowGap;
        }
    }

    QPainter &m_painter;
    double m_width;
    bool m_draw;
    double m_y = 0;
};

} // namespace

void setUpTicketPage(QPagedPaintDevice &device)
{
    // A5 portrait with 10 mm margins leaves a paint area of 128 by 190 mm, about 362.8 by 538.6
    // points.
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                     QPageLayout::Millimeter));
}

std::optional<QString> paintWeighingTicket(const WeighingTicket &ticket, QPagedPaintDevice &device)
{
    QPainter painter;
    // If the device cannot begin painting, a message is returned and nothing is drawn.
    if (!painter.begin(&device)) {
        return QStringLiteral("le bon n'a pas pu être commencé");
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF page = device.pageLayout().paintRect(QPageLayout::Point);
    // logicalDpiY over 72 gives device units per point: at 300 dpi, one point is about 4.17 units.
    const double toDevice = device.logicalDpiY() / 72.0;
    painter.scale(toDevice, toDevice);
    // The measuring run draws nothing; it only sets fonts to compute heights.
    const double height = TicketLayout(painter, page.width(), false).run(ticket);
    if (height > page.height()) {
        // Smaller, on the same page, rather than a second page.
        const double shrink = page.height() / height;
        painter.scale(shrink, shrink);
        TicketLayout(painter, page.width() / shrink, true).run(ticket);
    } else {
        TicketLayout(painter, page.width(), true).run(ticket);
    }
    if (!painter.end()) {
        return QStringLiteral("le bon n'a pas pu être terminé");
    }
    return std::nullopt;
}

std::optional<QString> saveWeighingTicketPdf(const WeighingTicket &ticket, const QString &path)
{
    // QSaveFile writes to a temporary file and replaces path only on commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return QStringLiteral("Impossible d'écrire « %1 » : %2")
            .arg(QFileInfo(path).fileName(), systemErrorText(file.errorString(), path));
    }
    // The ticket carries the farmer's name, weights and amount.
    db::restrictOpenFileToOwner(file.handle());
    {
        // The writer lives in this block, so it is gone before commit or after cancelWriting.
        QPdfWriter writer(&file);
        // 300 dpi makes the point scale in paintWeighingTicket about 4.17.
        writer.setResolution(300);
        writer.setTitle(ticket.title + QStringLiteral(" ") + ticket.weighingCode);
        writer.setCreator(QStringLiteral("Tarvola"));
        setUpTicketPage(writer);
        if (const auto problem = paintWeighingTicket(ticket, writer)) {
            file.cancelWriting(); // the earlier file of that name stays whole
            return QStringLiteral("Impossible d'écrire « %1 » : %2").arg(QFileInfo(path).fileName(), *problem);
        }
    }
    // A failed commit leaves the earlier file of that name in place.
    if (!file.commit()) {
        return QStringLiteral("Impossible d'écrire « %1 » : %2")
            .arg(QFileInfo(path).fileName(), systemErrorText(file.errorString(), path));
    }
    return std::nullopt;
}

} // namespace tarvola
