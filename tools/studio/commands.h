// Commands of the studio tool, one file each.
#pragma once

namespace kh::studio {

// package --from DIR --out FILE.zip : zips a folder (entries in sorted order, folders first)
int runPackageCommand(int argc, char** argv);
// picture --out FILE.(jpg|png) [--size WxH] [--label TEXT] : a placeholder picture
int runPictureCommand(int argc, char** argv);
// pages --out DIR : the four link pages of the panel server
int runPagesCommand(int argc, char** argv);
// sample-content --out DIR : the whole tree the development server serves
int runSampleContentCommand(int argc, char** argv);
// user --db FILE --id ID [--banner NAME] : writes the USERS row into a working database copy
int runUserCommand(int argc, char** argv);
// artwork --out DIR : the app's screen artwork, sounds and screen document
int runArtworkCommand(int argc, char** argv);
// movie compile SRC.json OUT | movie info FILE... : the movie compiler and its reader
int runMovieCommand(int argc, char** argv);
// screens --out FILE : the screen document, from the catalogue and the fixed layouts
int runScreensCommand(int argc, char** argv);
// icon --out FILE.png --size N : the app's icon at N x N pixels
int runIconCommand(int argc, char** argv);

}  // namespace kh::studio
