// Must not build: the tool plays matches without the form.
#include "cli/app.h"
#include "form/Unit1.h"
