#pragma once
// The log pane: a read-only text view that keeps at most a given number of lines, highlights
// quoted text in bold red and the link's keywords (RX, TX, the no-answer line) in blue, and
// offers "Очистить журнал" (Delete) and "Копировать" (Ctrl+C) while it holds lines.
#include <QPlainTextEdit>
#include <QSyntaxHighlighter>

class QAction;

namespace tavor_app {

class TLogHighlighter : public QSyntaxHighlighter {
 public:
  explicit TLogHighlighter(QTextDocument* document);

 protected:
  void highlightBlock(const QString& text) override;
};

class TLogPane : public QPlainTextEdit {
 public:
  explicit TLogPane(QWidget* parent = nullptr);
  // Appends `line` and removes lines from the top until at most `maxLines` remain.
  void AppendLine(const QString& line, int maxLines);
  int LineCount() const;
  QAction* ClearAction() const { return clear_; }
  QAction* CopyAction() const { return copy_; }

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void UpdateActions();
  QAction* clear_;
  QAction* copy_;
};

}  // namespace tavor_app
