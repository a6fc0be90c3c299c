// Drivalo's program: the carried installer is linked in as bytes; its
// messages show in a window when a display is there.
#include <gtk/gtk.h>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "firmware/drivalo/drivalo_app.h"
#include "firmware/drivalo/drivalo_options.h"
#include "platform/path.h"
#include "platform/std_output.h"

// The installer built beside this program, taken in whole by the assembler.
asm(".section .rodata\n"
    ".balign 16\n"
    "drivalo_installer_begin:\n"
    ".incbin \"" QENTRA_DRIVALO_INSTALLER "\"\n"
    "drivalo_installer_end:\n"
    ".previous\n");
extern "C" const uint8_t drivalo_installer_begin[];
extern "C" const uint8_t drivalo_installer_end[];

namespace {

// A modal message window captioned with the program's name; false without
// a display.
bool ShowWindow(const std::string& caption, const std::string& text, bool error) {
  static const bool shown = (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr) &&
                            gtk_init_check(nullptr, nullptr);
  if (!shown) return false;
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, error ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO,
                                          GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), caption.c_str());
  if (error) {
    // The toolkit's error kind draws no picture of its own.
    GtkWidget* image = gtk_image_new_from_icon_name("dialog-error", GTK_ICON_SIZE_DIALOG);
    gtk_widget_show(image);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(box), image);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  while (gtk_events_pending()) gtk_main_iteration();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  drivalo::DrivaloRun run;
  run.program_path = platform::ProgramPath();
  run.args.assign(argv + 1, argv + argc);
  run.installer = std::span<const uint8_t>(drivalo_installer_begin, drivalo_installer_end);
  const std::string caption = platform::SplitPath(run.program_path).name;
  run.show_window = [&caption](const std::string& text, bool error) { return ShowWindow(caption, text, error); };
  const int code = drivalo::RunDrivalo(run);
  // Without a display the installer's report is the run's output: lost, it
  // is the run's failure.
  return platform::FinishStandardOutput(code, drivalo::kExitFailure);
}
