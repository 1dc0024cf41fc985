// The program: wx runs the application object that create_app makes.
#include <wx/app.h>

#include "gui/main/app.h"

int main(int argc, char** argv) {
  remember_command_line(argc, argv);
  return wxEntry(argc, argv);
}
