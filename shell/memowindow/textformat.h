// SPDX-License-Identifier: MIT
// Formatting a text memo's body: the paragraph operations the body's menu and the format bar
// share (bullets, indent, alignment, character format of the selection), and the format at the
// caret that the format bar shows.
#pragma once

#include <QColor>
#include <QString>
#include <Qt>

class QTextCharFormat;
class QTextEdit;

namespace dm::memowindow {

// What the format bar shows for the caret (or the start of the selection).
struct CaretFormat {
    QString family;
    qreal pointSize = 0; // 0 when the text has no size of its own
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor colour;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool bullets = false;
};

CaretFormat caretFormat(const QTextEdit& edit);

// Applies to the selection, or to what is typed next when nothing is selected.
void applyCharFormat(QTextEdit& edit, const QTextCharFormat& format);
// Bullets on or off for the paragraphs of the selection; off also takes their indent away.
void setBullets(QTextEdit& edit, bool on);
// One indent step more (+1) or less (-1), never below none.
void changeIndent(QTextEdit& edit, int step);

} // namespace dm::memowindow
