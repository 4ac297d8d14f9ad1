// Arbitrary bytes as the settings file. Whatever they load as, the settings
// written back load as the same controls and are written back as the same bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>

#include "form/Unit1.h"

namespace {

auto controlsOf(const TForm1& f) {
  return std::tuple(f.TBRnd1.position(), f.CheckBox3.checked, f.CheckBox4.checked, f.CheckBox1.checked,
                    f.TrackBar1.position(), f.Edit1.text, f.CheckBox2.checked, f.TrackBar2.position(), f.Edit2.text,
                    f.Panel2.color, f.Panel3.color, f.Panel4.color, f.Panel5.color, f.Panel6.color, f.Left, f.Top,
                    f.ClientHeight, f.CheckBox5.checked);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TForm1 loaded, reloaded;
  loaded.applySettings(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string written = loaded.settingsText();
  // The written file holds every line a load sets but the optional size and
  // sound lines, which are left out when no size is stored and the sound is on:
  // as at a start, neither is.
  reloaded.ClientHeight = 0;
  reloaded.CheckBox5.checked = true;
  reloaded.applySettings(written);
  if (controlsOf(reloaded) != controlsOf(loaded)) __builtin_trap();
  if (reloaded.settingsText() != written) __builtin_trap();
  return 0;
}
