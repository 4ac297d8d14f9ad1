// The commands of the main menu, the last-message item and saving the board picture.
#include "form/Unit1.h"
#include "match/texts.h"

void TForm1::New1Click() {
  // The host's match goes on in a network game.
  if (network) return;
  setLastMessage(texts::kRestarted);
  newgame();
}

void TForm1::Pause1Click() {
  Pause1.checked = !Pause1.checked;
  // The message names the command as its caption stood before this choice.
  setLastMessage(texts::paused(Pause1.caption));
  Pause1.caption = texts::pauseCaption(Pause1.checked);
  tellHeld();
  // A shot the computer found while the game was held is fired now.
  finishComputerTurn();
}

void TForm1::Exit1Click() {
  if (desktop.closeWindow) desktop.closeWindow();
}

void TForm1::About1Click() {
  if (desktop.showMessage) desktop.showMessage(texts::about());
}

void TForm1::Help1Click() {
  if (desktop.showPage) desktop.showPage(texts::kHelpTitle, texts::help(true));
}

void TForm1::Lastmessage1Click() {
  if (desktop.showMessage) desktop.showMessage(texts::kLastMessagePrefix + Lastmessage1.caption);
}

void TForm1::Image1DblClick() {
  if (!desktop.chooseSaveFile) return;
  const std::optional<std::string> chosen = desktop.chooseSaveFile(kPictureFilter);
  if (!chosen) return;
  std::string path = *chosen;
  // A dot anywhere, in a folder name too, counts as an extension already given.
  if (path.find('.') == std::string::npos) path += ".bmp";
  if (!Image1.Canvas.saveToBitmapFile(path) && desktop.reportError) {
    desktop.reportError("Cannot create file \"" + path + "\".");
  }
}
