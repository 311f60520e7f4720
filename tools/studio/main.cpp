// kahkeshan-studio: builds the app's content and artwork from our own sources. The commands
// and their usage are in one table (commands.cpp).
#include "tools/studio/commands.h"

int main(int argc, char** argv) { return kh::studio::runStudio(argc, argv); }
