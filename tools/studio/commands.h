// The studio's commands: one table of their names, arguments, one-line help and handlers,
// from which the dispatch, the usage list and each command's own usage line are all made.
#pragma once
#include <cstdio>
#include <string_view>
#include <vector>

namespace kh::studio {

struct StudioCommand {
  const char* name;
  // The arguments after the name, as the usage shows them: "--name VALUE" options, in
  // brackets when they may be left out (the option parser reads its options from here).
  const char* arguments;
  const char* help;
  int (*run)(int argc, char** argv);  // argv[0] is the command's name
};

// Every command, in the order the usage lists them. A command of two forms (movie compile,
// movie info) has one entry per form, all with the same name and handler.
const std::vector<StudioCommand>& studioCommands();

// Runs the command argv[1] with the rest of the arguments: its handler's exit status, or 2
// with the usage list when there is no such command.
int runStudio(int argc, char** argv);

// The usage list: one line of arguments and one of help per command form.
void printUsage(std::FILE* to);
// "usage: kahkeshan-studio NAME ARGUMENTS" for every form of the command, to standard
// error; returns 2, the exit status of a bad command line.
int commandUsage(std::string_view name);

// One handler per command, each in its own file (package_command.cpp, ...).
int runPackageCommand(int argc, char** argv);
int runPictureCommand(int argc, char** argv);
int runPagesCommand(int argc, char** argv);
int runSampleContentCommand(int argc, char** argv);
int runUserCommand(int argc, char** argv);
int runArtworkCommand(int argc, char** argv);
int runMovieCommand(int argc, char** argv);
int runScreensCommand(int argc, char** argv);
int runIconCommand(int argc, char** argv);
int runHelpCommand(int argc, char** argv);

}  // namespace kh::studio
