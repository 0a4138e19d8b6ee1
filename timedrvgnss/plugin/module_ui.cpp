/*
 * Serves the plug-in's interface side: it opens the window when the window library is built in and
 * draws the module's icons. Exceptions and messages go to the shell application when one was
 * given.
 */
#include "module_ui.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <exception>
#include <stdexcept>

#ifdef TIMEDRVGNSS_HAS_WINDOW
#include "timedrvgnss_window/gnss_form.h"
#endif

namespace timedrvgnss_plugin {

namespace {

// The module's icon: a globe with a satellite's signal arcs, drawn at the size asked for.
QIcon* NewModuleIcon(int size) {
  // A QPixmap needs a GUI application to be painted, so without one an empty icon is returned.
  if (!QGuiApplication::instance()) return new QIcon();
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = size;
  p.setPen(QPen(QColor(20, 60, 120), s / 16));
  p.setBrush(QColor(90, 160, 230));
  const QRectF globe(s * 0.06, s * 0.30, s * 0.62, s * 0.62);
  p.drawEllipse(globe);
  p.setBrush(Qt::NoBrush);
  // This ellipse is 0.4 of the globe's width and centred on it, which draws a meridian; the next
  // line draws the equator.
  p.drawEllipse(QRectF(globe.center().x() - globe.width() / 5, globe.top(), globe.width() * 0.4, globe.height()));
  p.drawLine(QPointF(globe.left(), globe.center().y()), QPointF(globe.right(), globe.center().y()));
  p.setPen(QPen(QColor(200, 40, 40), s / 12));
  for (int arc = 1; arc <= 2; ++arc) {
    const double r = s * 0.16 * arc;
    // Angles are in sixteenths of a degree: each quarter arc runs from 180° to 270°, facing the
    // globe, with radii of 0.16 and 0.32 of the size.
    p.drawArc(QRectF(s * 0.80 - r, s * 0.20 - r, 2 * r, 2 * r), 180 * 16, 90 * 16);
  }
  p.setBrush(QColor(200, 40, 40));
  p.drawEllipse(QPointF(s * 0.82, s * 0.18), s / 14, s / 14);
  return new QIcon(pixmap);
}

}  // namespace

timedrvgnss::IGnssWindow* TGnssModuleUi::CreateWindow(timedrvgnss::TProjectLibrary& library) {
#ifdef TIMEDRVGNSS_HAS_WINDOW
  return timedrvgnss_window::OpenGnssForm(library, app_);
#else
  (void)library;
  return nullptr;
#endif
}

QIcon* TGnssModuleUi::NewLargeIcon() { return NewModuleIcon(32); }
QIcon* TGnssModuleUi::NewSmallIcon() { return NewModuleIcon(16); }

void TGnssModuleUi::HandleException(const std::exception_ptr& error) {
  if (app_)
    app_->HandleException(error);
  else
    platform::HandleException(error);
}

void TGnssModuleUi::LogToShell(const std::string& message) {
  // The shell's log is reached through its exception handler, so the message travels as a
  // runtime_error; without an application it is dropped.
  if (app_) app_->HandleException(std::make_exception_ptr(std::runtime_error(message)));
}

}  // namespace timedrvgnss_plugin
