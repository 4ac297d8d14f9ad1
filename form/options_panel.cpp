// The options panel: opening and closing it, picking colours, and the preview
// of a track bar's position on the bar.
#include <cstdlib>

#include "form/Unit1.h"
#include "match/texts.h"

void TForm1::Showoptions1Click() {
  GroupBox1.visible = true;
  setLastMessage(texts::kOptionsShown);
  CheckBox1.color = diskColors[1];
  CheckBox2.color = diskColors[16];
  Panel5.caption = texts::playerColor(0, Edit1.text);
  Panel6.caption = texts::playerColor(1, Edit2.text);
  tellHeld();
}

void TForm1::BtnClose1Click() {
  GroupBox1.visible = false;
  ProgressBar1.setPosition(0);
  // New names show at once; everything else waits for the next battle or match.
  drawNameBands();
  setLastMessage(texts::kOptionsClosed);
  tellHeld();
  // A shot the computer found while the panel was open is fired now.
  finishComputerTurn();
}

void TForm1::Panel2DblClick(TPanel& sender) {
  if (!desktop.chooseColor) return;
  // The dialog opens with the colour last chosen in it, not the panel's own.
  const std::optional<TColor> chosen = desktop.chooseColor(ColorDialog1Color);
  if (!chosen) return;
  ColorDialog1Color = *chosen;
  sender.color = *chosen;
}

void TForm1::TBRnd1Change() {
  ProgressBar1.setPosition(TBRnd1.position());
  showLevelCaptions();
}

void TForm1::TrackBar1Change(TTrackBar& sender) {
  ProgressBar1.setPosition(2 * std::abs(sender.position()));
  showLevelCaptions();
}

void TForm1::showLevelCaptions() {
  LevelTitle1 = texts::levelTitle(TrackBar1.position());
  LevelPlace1 = texts::levelPlace(TrackBar1.position(), TBRnd1.position());
  LevelTitle2 = texts::levelTitle(TrackBar2.position());
  LevelPlace2 = texts::levelPlace(TrackBar2.position(), TBRnd1.position());
}

void TForm1::TrackBar1Exit() { ProgressBar1.setPosition(0); }
