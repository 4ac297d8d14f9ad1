#include "form/Unit1.h"

TForm1::TForm1() {
  match.setObserver(this);
  Pause1.shortCut = 16464;  // Ctrl+P
  New1.shortCut = 16462;    // Ctrl+N
  Exit1.shortCut = 16465;   // Ctrl+Q
  Lastmessage1.isDefault = true;
  // A track bar shows every change of its position on the bar, a settings load included.
  TBRnd1.onChange = [this] { TBRnd1Change(); };
  TrackBar1.onChange = [this] { TrackBar1Change(TrackBar1); };
  TrackBar2.onChange = [this] { TrackBar1Change(TrackBar2); };
  showLevelCaptions();

  TakeBack1.shortCut = 16474;    // Ctrl+Z
  WatchAgain1.shortCut = 16466;  // Ctrl+R
  Hint1.shortCut = 16456;        // Ctrl+H
  enableNetworkItems();
}

TForm1::~TForm1() = default;
