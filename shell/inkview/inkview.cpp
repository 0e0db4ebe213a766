// SPDX-License-Identifier: MIT
#include "shell/inkview/inkview.h"

#include "memo/ink/inkblock.h"
#include "platform/prompter.h"
#include "platform/qt/colorref.h"
#include "platform/qt/colourswatch.h"
#include "platform/qt/modalcounter.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTabletEvent>
#include <QWidgetAction>

#include <algorithm>
#include <climits>
#include <cmath>

namespace dm::inkview {
namespace {

// Files from elsewhere may hold any width; wider strokes than this are drawn this wide (and
// kept as they are).
constexpr int kMaxPaintedWidth = 64;

int paintedWidth(int32_t width) {
    return std::clamp<int32_t>(width, 1, kMaxPaintedWidth);
}

// `blackShownAs`: the colour black strokes are drawn in (the high byte of a stroke's colour is
// not a colour).
QPen penFor(int32_t width, uint32_t colour, const QColor& blackShownAs) {
    const QColor shown = (colour & 0xFFFFFF) == 0 ? blackShownAs : qt::fromColorRef(colour);
    return QPen(shown, paintedWidth(width), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Where a point is painted: the centre of its pixel, so that a line one pixel wide covers whole
// pixels as on every other desktop.
QPointF pointF(ink::InkPoint p) {
    return QPointF(p.x + 0.5, p.y + 0.5);
}

// The square a round pen covers around `p`.
QRectF penSquare(ink::InkPoint p, int32_t width) {
    const double w = paintedWidth(width);
    return QRectF(pointF(p) - QPointF(w / 2, w / 2), QSizeF(w, w));
}

// One stroke: a dot at its first point, then one line per segment, with round caps so the
// lines join as one solid polyline. A stroke being drawn is painted by the very same calls, one
// segment at a time, so the picture shown while drawing is the one every repaint shows. (One
// long antialiased polyline would also be several times slower in Qt's stroker.) Segments
// outside `area` (content coordinates) are skipped.
void drawStroke(QPainter& p, const ink::Stroke& s, const QRectF& area, const QColor& blackShownAs = Qt::black) {
    if (s.points.empty()) return;
    p.setPen(penFor(s.width, s.colour, blackShownAs));
    const double reach = paintedWidth(s.width) / 2.0 + 1;
    QPointF from = pointF(s.points.front());
    if (QRectF(from - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach)).intersects(area)) p.drawPoint(from);
    for (size_t i = 1; i < s.points.size(); ++i) {
        const QPointF to = pointF(s.points[i]);
        if (QRectF(from, to).normalized().adjusted(-reach, -reach, reach, reach).intersects(area)) p.drawLine(from, to);
        from = to;
    }
}

// An entry of the width pop-up: a line of that width across a square of the menu's icon size.
QIcon widthIcon(int width, const QColor& colour, int side) {
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(0, side / 2.0), QPointF(side, side / 2.0));
    return QIcon(pm);
}

} // namespace

InkView::InkView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent); // the cache covers every pixel
    viewport()->setCursor(Qt::CrossCursor);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
}

// ---- The picture ---------------------------------------------------------------------------

std::string InkView::block() const {
    return ink::serializeInkBlock(m_picture.strokes());
}

bool InkView::loadBlock(std::string_view block, bool markModified, std::string* problem) {
    std::vector<ink::Stroke> strokes;
    ink::InkResult r = ink::parseInkBlock(block, strokes);
    if (!r.ok) {
        if (problem) *problem = r.problem;
        return false;
    }
    if (markModified) {
        replaceStrokes(std::move(strokes));
    } else {
        abandonDrawing();
        m_picture.replace(std::move(strokes));
        m_picture.setModified(false);
        pictureReplaced();
    }
    return true;
}

void InkView::replaceStrokes(std::vector<ink::Stroke> strokes) {
    abandonDrawing();
    m_picture.replace(std::move(strokes));
    pictureReplaced();
    emit pictureChanged();
}

void InkView::pictureReplaced() {
    m_bounds.clear();
    m_bounds.reserve(m_picture.strokes().size());
    for (const ink::Stroke& s : m_picture.strokes())
        m_bounds.push_back(strokeBounds(s));
    relayout();
    invalidateCache();
}

QRectF InkView::strokeBounds(const ink::Stroke& s) {
    QRectF r;
    for (const ink::InkPoint& p : s.points)
        r |= penSquare(p, s.width);
    return r;
}

QRectF InkView::contentBounds() const {
    QRectF r;
    for (const QRectF& b : m_bounds)
        r |= b;
    return r;
}

// ---- Pen and look --------------------------------------------------------------------------

void InkView::setPenWidth(int width) {
    m_penWidth = std::clamp(width, int(ink::kMinPenWidth), int(ink::kMaxPenWidth));
}

void InkView::setPenColourIndex(int index) {
    if (index >= 0 && index < int(ink::kPenColours.size())) m_penColourIndex = index;
}

void InkView::setBackground(const QColor& colour) {
    if (colour == m_background) return;
    m_background = colour;
    invalidateCache();
}

void InkView::setBlackShownAs(const QColor& colour) {
    if (colour == m_blackShownAs) return;
    m_blackShownAs = colour;
    invalidateCache();
}

void InkView::setViewMode(ViewMode mode) {
    if (mode == m_viewMode) return;
    abandonDrawing();
    m_viewMode = mode;
    const Qt::ScrollBarPolicy bars = mode == ViewMode::Normal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    setHorizontalScrollBarPolicy(bars);
    setVerticalScrollBarPolicy(bars);
    relayout();
    invalidateCache();
}

void InkView::setReadOnly(bool readOnly) {
    abandonDrawing();
    m_readOnly = readOnly;
    viewport()->setCursor(readOnly ? Qt::ArrowCursor : Qt::CrossCursor);
}

// ---- Coordinates ---------------------------------------------------------------------------

ink::InkPoint InkView::toContent(QPointF viewportPos) const {
    const QPointF c = m_toViewport.inverted().map(viewportPos);
    auto coordinate = [](double v) { return int32_t(std::clamp(std::round(v), double(INT_MIN), double(INT_MAX))); };
    return {coordinate(c.x()), coordinate(c.y())};
}

QPointF InkView::toViewport(ink::InkPoint contentPos) const {
    return m_toViewport.map(QPointF(contentPos.x, contentPos.y));
}

double InkView::scale() const {
    return m_toViewport.m11();
}

QRect InkView::viewportRectOf(const QRectF& contentRect) const {
    return m_toViewport.mapRect(contentRect).toAlignedRect().adjusted(-2, -2, 2, 2); // antialiased edges
}

void InkView::relayout() {
    if (m_drawing) return; // the picture keeps still under the pen; settled when the stroke ends
    const QSize vp = viewport()->size();
    const QRectF bounds = contentBounds();
    QTransform t;
    if (m_viewMode == ViewMode::Normal) {
        // Scrolling reaches what lies right and below; the origin stays the top-left corner.
        auto extent = [](double edge) { return int(std::clamp(std::ceil(edge), 0.0, double(INT_MAX))); };
        const int right = bounds.isNull() ? 0 : extent(bounds.right());
        const int bottom = bounds.isNull() ? 0 : extent(bounds.bottom());
        horizontalScrollBar()->setRange(0, std::max(0, right - vp.width()));
        verticalScrollBar()->setRange(0, std::max(0, bottom - vp.height()));
        horizontalScrollBar()->setPageStep(std::max(1, vp.width()));
        verticalScrollBar()->setPageStep(std::max(1, vp.height()));
        t.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    } else {
        // The whole picture, from the origin (or further up and left) to its far corner, shrunk
        // to fit; never enlarged.
        const QRectF all = QRectF(QPointF(0, 0), QSizeF(1, 1)) | bounds;
        const double s = std::min({1.0, vp.width() / all.width(), vp.height() / all.height()});
        t = QTransform(s, 0, 0, s, -all.left() * s, -all.top() * s);
    }
    if (t != m_toViewport) {
        m_toViewport = t;
        invalidateCache();
    }
}

// ---- Painting ------------------------------------------------------------------------------

void InkView::paintStrokes(QPainter& painter, const std::vector<ink::Stroke>& strokes, const QRectF& contentArea) {
    painter.setRenderHint(QPainter::Antialiasing);
    for (const ink::Stroke& s : strokes)
        drawStroke(painter, s, contentArea);
}

void InkView::invalidateCache() {
    m_cacheValid = false;
    viewport()->update();
}

void InkView::ensureCache() {
    const qreal dpr = viewport()->devicePixelRatioF();
    const QSize size = viewport()->size() * dpr;
    if (m_cacheValid && m_cache.size() == size && m_cache.devicePixelRatio() == dpr) return;
    if (m_cache.size() != size) m_cache = QPixmap(size);
    m_cache.setDevicePixelRatio(dpr);
    m_cacheValid = true;
    renderCache(viewport()->rect());
}

void InkView::renderCache(const QRect& viewportArea) {
    const QRect area = viewportArea & viewport()->rect();
    if (area.isEmpty()) return;
    QPainter p(&m_cache);
    p.setClipRect(area);
    p.fillRect(area, m_background);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(m_toViewport);
    const QRectF contentArea = m_toViewport.inverted().mapRect(QRectF(area));
    const std::vector<ink::Stroke>& strokes = m_picture.strokes();
    for (size_t i = 0; i < strokes.size(); ++i)
        if (m_bounds[i].intersects(contentArea)) drawStroke(p, strokes[i], contentArea, m_blackShownAs);
}

void InkView::beginCachePainting(QPainter& p, const ink::Stroke& s) {
    p.begin(&m_cache);
    p.setClipRect(viewport()->rect()); // as renderCache() clips: the same pixels
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(m_toViewport);
    p.setPen(penFor(s.width, s.colour, m_blackShownAs));
}

void InkView::paintEvent(QPaintEvent* event) {
    ensureCache();
    QPainter p(viewport());
    const qreal dpr = m_cache.devicePixelRatio();
    for (const QRect& r : event->region())
        p.drawPixmap(r, m_cache, QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr));
}

void InkView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
    invalidateCache();
}

void InkView::scrollContentsBy(int, int) {
    if (m_drawing) abandonDrawing(); // a wheel turned under the pen
    relayout();
}

// ---- Drawing -------------------------------------------------------------------------------

void InkView::beginStroke(QPointF viewportPos) {
    if (m_readOnly || m_drawing) return;
    const ink::InkPoint pt = toContent(viewportPos);
    const uint32_t colour = ink::kPenColours[size_t(m_penColourIndex)];
    m_picture.beginStroke(m_penWidth, colour, pt);
    m_bounds.push_back(penSquare(pt, m_penWidth));
    m_drawing = true;
    viewport()->setMouseTracking(true); // a move without the button tells that the release went elsewhere
    if (m_cacheValid) {
        QPainter p;
        beginCachePainting(p, m_picture.strokes().back());
        p.drawPoint(pointF(pt));
    }
    viewport()->update(viewportRectOf(m_bounds.back()));
    emit pictureChanged();
}

void InkView::extendStroke(QPointF viewportPos, bool always) {
    if (!m_drawing) return;
    const ink::Stroke& s = m_picture.strokes().back();
    const ink::InkPoint from = s.points.back();
    const ink::InkPoint to = toContent(viewportPos);
    if (!always && to == from) return;
    m_picture.extendStroke(to);
    const QRectF segment = penSquare(from, s.width) | penSquare(to, s.width);
    m_bounds.back() |= segment;
    // Only the new segment is painted, into the cache, and only its rectangle is repainted:
    // the cost of a point does not grow with the picture.
    if (m_cacheValid) {
        QPainter p;
        beginCachePainting(p, s);
        p.drawLine(pointF(from), pointF(to));
    }
    viewport()->update(viewportRectOf(segment));
}

void InkView::endStroke(QPointF viewportPos) {
    if (!m_drawing) return;
    extendStroke(viewportPos, true);
    abandonDrawing();
}

void InkView::abandonDrawing() {
    if (!m_drawing) return;
    m_drawing = false;
    viewport()->setMouseTracking(false);
    relayout(); // the picture may have grown: scroll range, or the reduced view's scale
}

void InkView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    beginStroke(event->position()); // the press grabs the mouse until the release
    event->accept();
}

void InkView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_drawing) return QAbstractScrollArea::mouseMoveEvent(event);
    if (!(event->buttons() & Qt::LeftButton)) {
        abandonDrawing(); // the release went elsewhere
        return;
    }
    extendStroke(event->position(), false);
}

void InkView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_drawing) return QAbstractScrollArea::mouseReleaseEvent(event);
    endStroke(event->position());
}

void InkView::tabletEvent(QTabletEvent* event) {
    // Handled here, the pen's events bring no mouse events; the pen's side buttons do (menus).
    switch (event->type()) {
    case QEvent::TabletPress:
        if (event->button() != Qt::LeftButton) return event->ignore();
        beginStroke(event->position());
        break;
    case QEvent::TabletMove:
        if (!m_drawing) return event->ignore();
        extendStroke(event->position(), false);
        break;
    case QEvent::TabletRelease:
        if (!m_drawing || event->button() != Qt::LeftButton) return event->ignore();
        endStroke(event->position());
        break;
    default:
        return event->ignore();
    }
    event->accept();
}

void InkView::hideEvent(QHideEvent* event) {
    abandonDrawing();
    QAbstractScrollArea::hideEvent(event);
}

// ---- Commands ------------------------------------------------------------------------------

bool InkView::undo() {
    if (m_readOnly || m_drawing || !m_picture.undo()) return false;
    m_bounds.pop_back();
    relayout();
    invalidateCache();
    emit pictureChanged();
    return true;
}

bool InkView::redo() {
    if (m_readOnly || m_drawing || !m_picture.redo()) return false;
    m_bounds.push_back(strokeBounds(m_picture.strokes().back()));
    relayout();
    invalidateCache();
    emit pictureChanged();
    return true;
}

bool InkView::clearPicture() {
    if (m_readOnly || m_drawing) return false;
    if (m_picture.hasContent() && !askYesNo("그림의 내용을 지우시겠습니까?")) return false;
    m_picture.clear();
    pictureReplaced();
    emit pictureChanged();
    return true;
}

void InkView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Undo)) {
        undo();
    } else if (event->matches(QKeySequence::Redo) ||
               (event->key() == Qt::Key_Z && event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier))) {
        // Not Ctrl+Y: in a memo window that answers the memo.
        redo();
    } else {
        return QAbstractScrollArea::keyPressEvent(event);
    }
    event->accept();
}

// ---- Menu ----------------------------------------------------------------------------------

void InkView::addMenuActions(QMenu* menu) {
    const bool editable = !m_readOnly && !m_drawing;
    const QColor penColour = qt::fromColorRef(ink::kPenColours[size_t(m_penColourIndex)]);

    QMenu* widths = menu->addMenu(QStringLiteral("선 두께(&W)"));
    widths->setEnabled(editable);
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, widths);
    for (int w = ink::kMinPenWidth; w <= ink::kMaxPenWidth; ++w) {
        QAction* a = widths->addAction(widthIcon(w, penColour, side), QStringLiteral("&%1 픽셀").arg(w));
        a->setCheckable(true);
        a->setChecked(w == m_penWidth);
        connect(a, &QAction::triggered, this, [this, w] { setPenWidth(w); });
    }
    QMenu* colours = menu->addMenu(QStringLiteral("선 색(&C)"));
    colours->setEnabled(editable);
    for (int i = 0; i < int(ink::kPenColours.size()); ++i) {
        QAction* a = qt::addSwatchAction(colours, qt::fromColorRef(ink::kPenColours[size_t(i)]),
                                         QString::fromUtf8(ink::kPenColourNames[size_t(i)]), i, i == m_penColourIndex);
        connect(a, &QAction::triggered, this, [this, i] { setPenColourIndex(i); });
    }
    menu->addSeparator();
    QAction* undoAction = menu->addAction(QStringLiteral("그리기 취소(&U)\tCtrl+Z"), this, [this] { undo(); });
    undoAction->setEnabled(editable && m_picture.canUndo());
    QAction* redoAction = menu->addAction(QStringLiteral("다시 그리기(&R)\tCtrl+Shift+Z"), this, [this] { redo(); });
    redoAction->setEnabled(editable && m_picture.canRedo());
    QAction* clear = menu->addAction(QStringLiteral("전부 지우기"), this, [this] { clearPicture(); });
    clear->setEnabled(editable);
    menu->addSeparator();
    QAction* normal = menu->addAction(QStringLiteral("보통 보기(&N)"), this, [this] { setViewMode(ViewMode::Normal); });
    normal->setCheckable(true);
    normal->setChecked(m_viewMode == ViewMode::Normal);
    QAction* reduced =
        menu->addAction(QStringLiteral("축소 보기(&O)"), this, [this] { setViewMode(ViewMode::Reduced); });
    reduced->setCheckable(true);
    reduced->setChecked(m_viewMode == ViewMode::Reduced);
}

QMenu* InkView::createMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    addMenuActions(menu);
    return menu;
}

void InkView::contextMenuEvent(QContextMenuEvent* event) {
    if (m_drawing) return;
    std::unique_ptr<QMenu> menu(createMenu(this));
    qt::MenuLoopScope loop;
    menu->exec(event->globalPos());
}

} // namespace dm::inkview
