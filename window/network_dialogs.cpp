/*
 * Builds the modal dialogs of a network game from Qt widgets and turns what was entered into plain
 * setup structs. The two asking functions fill their widgets from a proposal, run the dialog, and
 * read the widgets back only when it was accepted; otherwise they return nothing. The two showing
 * functions only present addresses, codes and links, and ignore how they were closed. Each dialog
 * lives on its function's stack, so its widgets must be read before the function returns.
 */
#include "window/network_dialogs.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <tuple>

#include "engine/engine.h"
#include "net/link_texts.h"
#include "window/widget_helpers.h"

namespace {

// The rows of a player's own side: their name, and whether the computer plays it and at which level.
struct SeatRows {
  // Plain pointers, not owned here: the widgets pass to the dialog with the form layout, so they
  // are valid only as long as that dialog.
  QLineEdit* name;
  QCheckBox* comp;
  QSpinBox* level;

  SeatRows(QFormLayout& form, const NetworkSeat& seat)
      : name(new QLineEdit), comp(new QCheckBox(qtext(net::kComputerPlaysMySide))), level(new QSpinBox) {
    // The range comes before the value, because a spin box clamps to the range in force when a
    // value is set.
    level->setRange(kLowestLevel, kHighestLevel);
    show(seat);
    form.addRow(qtext(net::kNamePrompt), name);
    form.addRow(QString(), comp);
    form.addRow(qtext(net::kLevelPrompt), level);
  }
  // Overwrites all three rows, including anything the player has typed in them.
  void show(const NetworkSeat& seat) {
    name->setText(qtext(seat.name));
    comp->setChecked(seat.comp);
    level->setValue(seat.level);
  }
  NetworkSeat seat() const { return {gameText(name->text()), comp->isChecked(), level->value()}; }
};

// The box starts without a parent; adding it to the dialog's layout hands it over. With an Ok
// button alone it never emits rejected, but Escape still closes the dialog.
QDialogButtonBox* okAndCancel(QDialog& dialog, QDialogButtonBox::StandardButtons buttons) {
  auto* box = new QDialogButtonBox(buttons);
  QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  return box;
}

}  // namespace

std::optional<HostSetup> askHostSetup(QWidget* parent, const HostSetup& proposed) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("HostDialog"));
  dialog.setWindowTitle(QStringLiteral("Host a network game"));
  auto* form = new QFormLayout;
  auto* port = new QSpinBox;
  // Needed before the value: a spin box stops at 99 by default, so a proposed 47474 would become
  // 99. The upper bound also lets the result fit a quint16 without loss.
  port->setRange(1, 65535);
  port->setValue(proposed.port);
  form->addRow(QStringLiteral("Port:"), port);
  const SeatRows seat(*form, proposed.seat);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(QStringLiteral("The other player joins at this port of your machine.\n") +
                               qtext(net::kOptionsRuleTheMatch)));
  // Nesting the form in the dialog's layout gives the dialog ownership of the rows' widgets,
  // created without a parent.
  layout->addLayout(form);
  layout->addWidget(okAndCancel(dialog, QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
  port->selectAll();
  port->setFocus();
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return HostSetup{static_cast<quint16>(port->value()), seat.seat()};
}

std::optional<JoinSetup> askJoinSetup(QWidget* parent, const JoinSetup& proposed) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("JoinDialog"));
  dialog.setWindowTitle(qtext(net::kJoinDialogTitle));
  auto* form = new QFormLayout;
  auto* address = new QLineEdit(proposed.address);
  address->setPlaceholderText(qtext(net::kAddressPlaceholder));
  form->addRow(qtext(net::kAddressPrompt), address);
  auto* join = new QRadioButton(qtext(net::kJoinByCode));
  auto* create = new QRadioButton(qtext(net::kCreateOnServer));
  auto* code = new QLineEdit(proposed.code);
  code->setPlaceholderText(qtext(net::kCodePlaceholder));
  code->setAccessibleName(qtext(net::kCodeName));
  form->addRow(join, code);
  form->addRow(create);
  SeatRows seat(*form, proposed.create ? proposed.creatorSeat : proposed.seat);
  auto* told = new QLabel;
  // Fits the dialog to joining or creating. The side's rows are refilled from the matching
  // proposal, so edits made there before a switch are dropped, while the code is only disabled and
  // keeps its text.
  const auto choose = [&](bool creating) {
    code->setEnabled(!creating);
    seat.show(creating ? proposed.creatorSeat : proposed.seat);
    told->setText(qtext(creating ? net::createTold() : std::string(net::kJoinTold)));
  };
  // One connection serves both directions: the buttons exclude each other once they share the
  // dialog as parent, so choosing to join also toggles this one off.
  QObject::connect(create, &QRadioButton::toggled, &dialog, choose);
  (proposed.create ? create : join)->setChecked(true);
  // Called directly because checking the join button at the start doesn't toggle the create
  // button, and the explanatory label would stay empty.
  choose(proposed.create);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(told);
  layout->addLayout(form);
  layout->addWidget(okAndCancel(dialog, QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
  // The code follows the address, as a joiner types them.
  QWidget::setTabOrder(address, code);
  address->selectAll();
  address->setFocus();
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // Starting from the proposal keeps the seat of the side not chosen: after joining, creatorSeat
  // comes back as it was proposed, and only seat takes the rows' values.
  JoinSetup chosen = proposed;
  chosen.address = address->text();
  chosen.create = create->isChecked();
  chosen.code = code->text();
  (chosen.create ? chosen.creatorSeat : chosen.seat) = seat.seat();
  return chosen;
}

void showHostedGame(QWidget* parent, const std::vector<std::string>& addresses, const std::string& code) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("HostedDialog"));
  dialog.setWindowTitle(QStringLiteral("Network game hosted"));
  QStringList lines;
  for (const std::string& address : addresses) lines << qtext(address);
  auto* places = new QLabel(lines.join(QLatin1Char('\n')));
  // A label's text can't be selected by default; this lets an address be copied with the mouse.
  places->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* shownCode = new QLineEdit(qtext(code));
  // Read-only rather than disabled, so that the code can still take the focus and be selected.
  shownCode->setReadOnly(true);
  shownCode->setFont(pixelFont(16, true));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Addresses:"), places);
  form->addRow(QStringLiteral("Join code:"), shownCode);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(
      new QLabel(QStringLiteral("Tell the other player one of these addresses and the join code.\n"
                                "The game begins when they join.")));
  layout->addLayout(form);
  layout->addWidget(okAndCancel(dialog, QDialogButtonBox::Ok));
  // Selected, so that Ctrl+C copies it.
  shownCode->selectAll();
  shownCode->setFocus();
  dialog.exec();
}

void showCreatedGame(QWidget* parent, const std::string& address, const std::string& code, const std::string& joinLink,
                     const std::string& watchLink) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("CreatedDialog"));
  dialog.setWindowTitle(QStringLiteral("Network game created"));
  auto* shownCode = new QLineEdit(qtext(code));
  shownCode->setReadOnly(true);
  shownCode->setFont(pixelFont(16, true));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Server:"), new QLabel(qtext(address)));
  form->addRow(QStringLiteral("Join code:"), shownCode);
  // The links, read-only fields to select and copy: the friend opens the first in a browser.
  for (const auto& [caption, link, name] :
       {std::tuple{"Join link:", joinLink, "JoinLinkText"}, std::tuple{"Watch link:", watchLink, "WatchLinkText"}}) {
    // A link that is empty, as both are by default, gets no row.
    if (link.empty()) continue;
    auto* field = new QLineEdit(qtext(link));
    field->setObjectName(QString::fromLatin1(name));
    field->setReadOnly(true);
    // Wide enough for the whole link, with 16 pixels over for the frame and margins: a text 400
    // pixels wide gives a minimum of 416.
    field->setMinimumWidth(field->fontMetrics().horizontalAdvance(field->text()) + 16);
    form->addRow(QString::fromLatin1(caption), field);
  }
  auto* layout = new QVBoxLayout(&dialog);
  // The wording depends on the join link alone; a watch link changes only the rows.
  layout->addWidget(new QLabel(
      joinLink.empty() ? QStringLiteral("Tell the other player the server's address and the join code.\n"
                                        "The game begins when they join.")
                       : QStringLiteral("Send the other player the join link, or the server's address and the "
                                        "join code.\nThe game begins when they join.")));
  layout->addLayout(form);
  layout->addWidget(okAndCancel(dialog, QDialogButtonBox::Ok));
  // Selected, so that Ctrl+C copies it.
  shownCode->selectAll();
  shownCode->setFocus();
  dialog.exec();
}
