/*
 * Gives TForm1 its defaulted constructor and destructor, defined out of line.
 */
#include "window/Unit1.h"

TForm1::TForm1() = default;

TForm1::~TForm1() = default;
