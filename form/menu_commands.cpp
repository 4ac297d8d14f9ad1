// The commands of the main menu, the last-message item and saving the board picture.
#include "form/Unit1.h"

namespace {

constexpr const char* kAboutText =
    "Disk Battle\n\n"
    "Two sides, eight disks each. Press on one of your disks, drag away from it and release: "
    "the disk is shot through its centre, harder the longer the drag. "
    "Knock every disk of the other side off the board to win the battle.";

}  // namespace

void TForm1::New1Click() {
  // The host's match goes on in a network game.
  if (network) return;
  setLastMessage("You have restarted the game");
  newgame();
}

void TForm1::Pause1Click() {
  Pause1.checked = !Pause1.checked;
  // The message names the command as its caption stood before this choice.
  setLastMessage("The game was " + Pause1.caption + "d");
  Pause1.caption = Pause1.checked ? "Un&Pause" : "&Pause";
  // A shot the computer found while the game was held is fired now.
  finishComputerTurn();
}

void TForm1::Exit1Click() {
  if (desktop.closeWindow) desktop.closeWindow();
}

void TForm1::About1Click() {
  if (desktop.showMessage) desktop.showMessage(kAboutText);
}

void TForm1::Lastmessage1Click() {
  if (desktop.showMessage) desktop.showMessage("Last message: " + Lastmessage1.caption);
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
