/*
 * Blocks user input to one top-level window for as long as the object lives: it filters every
 * event of the application and drops mouse, key, shortcut, touch, tablet, drag and context-menu
 * events aimed at that window.
 */
#include "window_input_block.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QShortcut>
#include <QWidget>

namespace tempora {
namespace {

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

}  // namespace

TWindowInputBlock::TWindowInputBlock(QWidget* window) : window_(window) { qApp->installEventFilter(this); }

TWindowInputBlock::~TWindowInputBlock() {
  // The application object may already be gone when the block is destroyed.
  if (qApp) qApp->removeEventFilter(this);
}

bool TWindowInputBlock::InsideWindow(QObject* receiver) const {
  // window() climbs to the top-level widget, so a dialog that is a top-level of its own keeps its
  // input.
  if (receiver->isWidgetType()) return static_cast<QWidget*>(receiver)->window() == window_;
  // Shortcuts arrive at the action or shortcut object; it counts where its owner is.
  if (qobject_cast<QAction*>(receiver) || qobject_cast<QShortcut*>(receiver)) {
    QObject* owner = receiver->parent();
    return owner && owner->isWidgetType() && static_cast<QWidget*>(owner)->window() == window_;
  }
  return false;
}

bool TWindowInputBlock::eventFilter(QObject* receiver, QEvent* event) {
  // Returning true drops the event; anything else goes on to its receiver.
  return IsUserInput(event->type()) && InsideWindow(receiver);
}

}  // namespace tempora
