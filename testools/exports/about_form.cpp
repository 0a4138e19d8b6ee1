/*
 * Builds a fixed-size About dialog laid out by hand in pixels: the icon at the top left, the given
 * text to its right, a right-aligned column of contact captions under the text, three clickable
 * contact labels beside those captions, and an OK button centred below. The dialog filters mouse
 * events for itself, its labels and the button. Moving over a contact label paints it red and the
 * other two blue, and moving anywhere else paints all three blue. A left-button release on a
 * contact label opens the target kept in its tooltip and consumes the event.
 */
#include "about_form.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

#include "desktop_opener.h"

namespace testools {
namespace {

// The family's support contacts.
const char* const kEmail = "info@korvex.example";
const char* const kSupportEmail = "support@korvex.example";
const char* const kWebsite = "www.korvex.example";

void SetTextColour(QLabel* label, Qt::GlobalColor colour) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
}

int Bottom(const QWidget* widget) { return widget->y() + widget->height(); }

}  // namespace

TAboutForm::TAboutForm(QWidget* parentWindow, const QIcon& icon, const QString& aboutText)
    : QDialog(parentWindow, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(QString::fromUtf8("О программе"));
  setMouseTracking(true);
  installEventFilter(this);

  LogoImage = new QLabel(this);
  LogoImage->setObjectName("LogoImage");
  LogoImage->setPixmap(icon.pixmap(32, 32));
  LogoImage->move(10, 10);
  LogoImage->adjustSize();

  AboutLabel = new QLabel(aboutText, this);
  AboutLabel->setObjectName("AboutLabel");
  AboutLabel->move(58, 10);
  AboutLabel->adjustSize();

  ContactsLabel = new QLabel(QString::fromUtf8("Электронный адрес: \nТех.поддержка: \nВеб-сайт: "), this);
  ContactsLabel->setObjectName("ContactsLabel");
  ContactsLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
  // Placed at the text's bottom edge, so the captions start right under it however many lines the
  // text has.
  ContactsLabel->move(58, Bottom(AboutLabel));
  ContactsLabel->adjustSize();

  // The contact labels start where the right-aligned captions end. Each one is stacked under the
  // previous one, beginning at the captions' top, so that each address lines up with its caption
  // row.
  const int contactsLeft = ContactsLabel->x() + ContactsLabel->width();
  EmailLabel = MakeContactLabel(QString::fromUtf8(kEmail), QString::fromUtf8("mailto:") + kEmail);
  EmailLabel->setObjectName("EmailLabel");
  EmailLabel->move(contactsLeft, ContactsLabel->y());
  SupportLabel = MakeContactLabel(QString::fromUtf8(kSupportEmail), QString::fromUtf8("mailto:") + kSupportEmail);
  SupportLabel->setObjectName("SupportLabel");
  SupportLabel->move(contactsLeft, Bottom(EmailLabel));
  // The website's hint carries no mailto prefix, so a click sends it through QUrl::fromUserInput
  // instead of QUrl.
  WebsiteLabel = MakeContactLabel(QString::fromUtf8(kWebsite), QString::fromUtf8(kWebsite));
  WebsiteLabel->setObjectName("WebsiteLabel");
  WebsiteLabel->move(EmailLabel->x(), Bottom(SupportLabel));

  // 74 is the text's left offset of 58 plus a 16-pixel right margin. For example, text 300 wide
  // gives a width of 374, and the 92-wide button then sits at x = (374 − 92) / 2 = 141.
  const int width = AboutLabel->width() + 74;
  OKButton = new QPushButton(QString::fromUtf8("О&К"), this);
  OKButton->setObjectName("OKButton");
  OKButton->setToolTip(QString::fromUtf8("Закрыть это окно"));
  OKButton->setDefault(true);
  OKButton->setGeometry((width - 92) / 2, Bottom(ContactsLabel) + 15, 92, 23);
  OKButton->installEventFilter(this);
  OKButton->setMouseTracking(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);  // Escape rejects, also closing

  for (QLabel* label : {LogoImage, AboutLabel, ContactsLabel}) {
    label->setMouseTracking(true);
    label->installEventFilter(this);
  }
  // The height is the button's top plus its 23-pixel height plus a 40-pixel bottom margin.
  setFixedSize(width, OKButton->y() + 63);
}

QLabel* TAboutForm::MakeContactLabel(const QString& text, const QString& hint) {
  auto* label = new QLabel(text, this);
  label->setToolTip(hint);
  label->setCursor(Qt::PointingHandCursor);
  label->setMouseTracking(true);
  label->installEventFilter(this);
  SetTextColour(label, Qt::blue);
  label->adjustSize();
  return label;
}

// Only a left-button release on a contact label is consumed (true), so that click never reaches
// the label itself. Every other event goes on to QDialog's filter after any recolouring.
bool TAboutForm::eventFilter(QObject* watched, QEvent* event) {
  auto* label = qobject_cast<QLabel*>(watched);
  const bool contact = label && (label == EmailLabel || label == SupportLabel || label == WebsiteLabel);
  if (event->type() == QEvent::MouseMove) {
    if (contact) {
      ContactsMouseMove(label);
    } else {
      OtherMouseMove();
    }
  } else if (event->type() == QEvent::MouseButtonRelease && contact &&
             static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    ContactsClick(label);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TAboutForm::ContactsClick(QLabel* label) {
  const QString target = label->toolTip();
  // Mailto targets are parsed as given. A bare host name goes through fromUserInput, which turns
  // it into a web address.
  OpenOnDesktop(target.startsWith(QLatin1String("mailto:")) ? QUrl(target) : QUrl::fromUserInput(target));
  // The clicked label goes back to blue, because after the click it is no longer shown as hovered.
  SetTextColour(label, Qt::blue);
}

void TAboutForm::ContactsMouseMove(QLabel* label) {
  for (QLabel* other : {EmailLabel, SupportLabel, WebsiteLabel}) SetTextColour(other, other == label ? Qt::red : Qt::blue);
}

void TAboutForm::OtherMouseMove() {
  for (QLabel* other : {EmailLabel, SupportLabel, WebsiteLabel}) SetTextColour(other, Qt::blue);
}

}  // namespace testools
