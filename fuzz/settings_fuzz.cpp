// Arbitrary bytes as the settings file: they load as the rules say or stop the load.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "form/Unit1.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TForm1 form;
  form.applySettings(std::string_view(reinterpret_cast<const char*>(data), size));
  // Whatever the file held, the track bars stay within their ranges.
  if (form.TBRnd1.position() < 0 || form.TBRnd1.position() > 8) __builtin_trap();
  if (form.TrackBar1.position() < -4 || form.TrackBar1.position() > 4) __builtin_trap();
  if (form.TrackBar2.position() < -4 || form.TrackBar2.position() > 4) __builtin_trap();
  return 0;
}
