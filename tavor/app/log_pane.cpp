/*
 * A read-only, no-wrap log view with a syntax highlighter, two actions and a cap on its line
 * count. TLogHighlighter colours each text block as Qt lays it out: keywords in blue first, then
 * quoted text in bold red over them. TLogPane's clear and copy actions are shared by its keyboard
 * shortcuts and its context menu, and are enabled only while the document holds lines; every text
 * change re-checks that. AppendLine adds a line, trims the oldest lines down to the cap and
 * scrolls to the end.
 */
#include "log_pane.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>

namespace tavor_app {

TLogHighlighter::TLogHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

void TLogHighlighter::highlightBlock(const QString& text) {
  QTextCharFormat keyword;
  keyword.setForeground(Qt::blue);
  // Static, so the pattern is compiled once and not on every block.
  static const QRegularExpression kKeywords(QString::fromUtf8(R"(\bRX\b|\bTX\b|Тавор не отвечает на запрос!)"));
  for (auto it = kKeywords.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    setFormat(static_cast<int>(m.capturedStart()), static_cast<int>(m.capturedLength()), keyword);
  }
  QTextCharFormat quoted;
  quoted.setForeground(Qt::red);
  quoted.setFontWeight(QFont::Bold);
  // Applied after the keywords, so a keyword inside quotes ends up bold red; a quote with no
  // closing partner on the line is not highlighted.
  static const QRegularExpression kQuoted(R"("[^"]*")");
  for (auto it = kQuoted.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    setFormat(static_cast<int>(m.capturedStart()), static_cast<int>(m.capturedLength()), quoted);
  }
}

TLogPane::TLogPane(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName("LogPane");
  setReadOnly(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  // A tab is as wide as four spaces.
  setTabStopDistance(fontMetrics().horizontalAdvance(' ') * 4);
  // The highlighter takes the document as parent, which owns it.
  new TLogHighlighter(document());
  clear_ = new QAction(QString::fromUtf8("Очистить журнал"), this);
  clear_->setShortcut(QKeySequence(Qt::Key_Delete));
  // The shortcut works only while the pane has focus.
  clear_->setShortcutContext(Qt::WidgetShortcut);
  copy_ = new QAction(QString::fromUtf8("Копировать"), this);
  copy_->setShortcut(QKeySequence::Copy);
  copy_->setShortcutContext(Qt::WidgetShortcut);
  addAction(clear_);
  addAction(copy_);
  connect(clear_, &QAction::triggered, this, [this] { clear(); });
  connect(copy_, &QAction::triggered, this, [this] {
    // Without a selection the whole log is copied.
    if (!textCursor().hasSelection()) selectAll();
    copy();
  });
  connect(this, &QPlainTextEdit::textChanged, this, [this] { UpdateActions(); });
  UpdateActions();
}

// An empty document still has one block, so isEmpty makes an empty pane report 0 lines rather than
// 1.
int TLogPane::LineCount() const { return document()->isEmpty() ? 0 : document()->blockCount(); }

void TLogPane::UpdateActions() {
  const bool any = LineCount() > 0;
  clear_->setEnabled(any);
  copy_->setEnabled(any);
}

void TLogPane::AppendLine(const QString& line, int maxLines) {
  appendPlainText(line);
  // For example, maxLines 1000 and 1003 blocks after the append give extra 3: the cursor selects
  // from the start across the first three lines and their line breaks, leaving 1000.
  const int extra = document()->blockCount() - maxLines;
  if (extra > 0) {
    // One edit block: the view updates once, not once per removed line.
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, extra);
    cursor.removeSelectedText();
    cursor.endEditBlock();
  }
  // Keeps the newest line in view.
  moveCursor(QTextCursor::End);
}

void TLogPane::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  // The menu shows the pane's own actions, so their enabled state carries over.
  menu.addAction(clear_);
  menu.addAction(copy_);
  menu.exec(event->globalPos());
}

void TLogPane::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::SelectAll)) {
    selectAll();
    return;
  }
  // A plain Delete clears the log; with modifiers the key goes to the base class.
  if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
    clear();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

}  // namespace tavor_app
