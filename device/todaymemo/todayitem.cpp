// SPDX-License-Identifier: MIT
#include "device/todaymemo/todayitem.h"

#include "device/todaymemo/todaycount.h"
#include "platform/device/deviceroot.h"
#include "platform/device/programs.h"
#include "platform/inputfile.h"
#include "platform/qt/dbusnames.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QVBoxLayout>


namespace dm::today {
namespace {

constexpr int kWidth = 240;
// One pixel taller than the height RefreshState reports.
constexpr int kHeight = 23;
constexpr int kIconSize = 16;
constexpr int kTextLeft = 30;

// Icon 128 of the plug-in: a small yellow memo sheet.
QPixmap memoIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 16-unit grid scaled to `size`, so a request for 32 gives the same sheet at double
    // scale; the path cuts the bottom-right corner as a fold.
    p.scale(size / 16.0, size / 16.0);
    QPainterPath sheet;
    sheet.moveTo(1.5, 1.5);
    sheet.lineTo(14.5, 1.5);
    sheet.lineTo(14.5, 11);
    sheet.lineTo(11, 14.5);
    sheet.lineTo(1.5, 14.5);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(0x60, 0x50, 0x20), 0.8));
    p.setBrush(QColor(0xFF, 0xE8, 0x6A));
    p.drawPath(sheet);
    p.setPen(QPen(QColor(0x80, 0x70, 0x30), 1));
    for (qreal y : {5.0, 8.0}) p.drawLine(QPointF(4, y), QPointF(12, y));
    p.drawLine(QPointF(4, 11), QPointF(9, 11));
    return pixmap;
}

// The item window: RefreshState decides when to count, the Today screen's custom events drive it,
// and the parent supplies the watermark and the text colour.
class TodayMemoItem : public QWidget {
    Q_OBJECT
public:
    // The platform info is read once here and used by every paint.
    explicit TodayMemoItem(QWidget* parent) : QWidget(parent), m_platform(device::platformInfo()) {
        setObjectName(QStringLiteral("deskmemoToday"));
        setWindowTitle(QStringLiteral("deskmemo Today"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(kWidth, kHeight);
        updateAccessibleText();
        // Without a known session bus the item recounts only every fifth query; with one, the
        // empty service and path accept the count-changed signal from any sender.
        if (qt::sessionBusKnown())
            QDBusConnection::sessionBus().connect(QString(), QString(), QString::fromLatin1(qt::kDeviceInterface),
                                                  QString::fromLatin1(qt::kCountChangedSignal), this, SLOT(countChanged()));
    }

    // The line as it is shown, also for screen readers.
    QString text() const { return QString::fromStdString(countText(m_state.count())); }

public slots:
    // "deskmemoCountChanged": count at the next query.
    void countChanged() { m_state.countChanged(); }

protected:
    bool event(QEvent* event) override {
        switch (int(event->type())) {
        case kQueryRefreshCache: {
            auto* query = static_cast<QueryRefreshCacheEvent*>(event);
            // A query without an item record passes kHeight (23); otherwise the record's own
            // height goes in and comes back unchanged unless the height is being reported.
            int height = query->item ? query->item->height : kHeight;
            const RefreshState::Answer answer = m_state.query(countMemos, height);
            if (query->item) query->item->height = height;
            query->refresh = answer.refresh;
            if (answer.invalidate) {
                updateAccessibleText();
                update();
                // The parent is redrawn too, since the item's background is the screen's
                // watermark.
                if (parentWidget()) parentWidget()->update();
            }
            return true;
        }
        // Clearing the cache makes the next query report the height again.
        case kClearCache: m_state.clearCache(); return true;
        default: return QWidget::event(event);
        }
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Erasing the background is the Today screen's watermark.
        if (QWidget* screen = parentWidget()) {
            // With WA_OpaquePaintEvent Qt does not clear the widget, so the watermark request is
            // what paints the background.
            DrawWatermarkEvent watermark(&painter, rect(), this);
            QCoreApplication::sendEvent(screen, &watermark);
        }
        const bool pocketPc = m_platform.type == u"PocketPC";
        const bool palm = m_platform.type == u"Palm PC2";
        // A PocketPC then paints white over the watermark.
        if (pocketPc) painter.fillRect(rect(), Qt::white);

        QFont font = this->font();
        // Palm PC2 before major version 4 draws the text at 95% of the font size.
        if (palm && m_platform.majorVersion < 4) font.setPointSizeF(font.pointSizeF() * 0.95);
        painter.setFont(font);
        GetColourEvent colour(GetColourEvent::Text);
        if (QWidget* screen = parentWidget()) QCoreApplication::sendEvent(screen, &colour);
        // If the screen leaves the colour invalid, the palette's text colour is used.
        painter.setPen(colour.colour.isValid() ? colour.colour : palette().color(QPalette::WindowText));

        // A handheld of the other kind carries the icon at 32×32; it is drawn at 16×16 all the same.
        painter.drawPixmap(QRect(2, 2, kIconSize, kIconSize), memoIcon(palm ? 2 * kIconSize : kIconSize));
        painter.drawText(QRect(kTextLeft, 0, width() - kTextLeft, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         text());
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        // Acts on a release inside the item only, so a press dragged off it starts nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) startPocketmemo();
    }

private:
    void updateAccessibleText() { setAccessibleName(text()); }

    // Starts the installed program when its file can be opened; nothing happens otherwise.
    static void startPocketmemo() {
        const std::filesystem::path program = device::hostPath(device::pocketmemoProgram());
        InputFile file;
        // The open only tests that the file can be opened; nothing is read from it.
        if (file.open(program) != ReadFileStatus::Ok) return;
        QProcess::startDetached(QString::fromStdString(program.string()), {});
    }

    device::PlatformInfo m_platform;
    RefreshState m_state;
};

} // namespace
} // namespace dm::today

QWidget* InitializeCustomItem(TodayListItem* item, QWidget* parent) {
    // A null item or a cleared enabled flag gives no window; otherwise the widget is made a Qt
    // child of `parent` and shown at once.
    if (!item || !item->enabled) return nullptr;
    auto* widget = new dm::today::TodayMemoItem(parent);
    widget->show();
    return widget;
}

int CustomItemOptionsDlgProc(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("deskmemo Today"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("설정할 항목이 없습니다."), &dialog));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    // exec blocks until the dialog closes; the result is 1 however it closes, and the label and
    // buttons go with the dialog as its children.
    dialog.exec();
    return 1;
}

#include "todayitem.moc"
