// Names of the files a package download streams to. Every transfer has its own
// "<zip>.dl<n>", the name its finished file gets, so a finished download is never replaced
// under an install that reads it; the install queue moves the finished file to the zip path
// when its turn comes. While it runs, the bytes go to the package's resumable part file
// "<zip>.part" (its validator beside it, "<zip>.part.validator"), which a cut transfer
// leaves for the next one to continue; a second download of the package while the first
// one runs streams to a fresh part file of its own ("<zip>.dl<n>.part-XXXXXX").
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/net/network.h"

namespace kh {

// How a package is fetched to zip's folder: into its resumable part file, and only when its
// announced size fits in the free space of app storage (with the margin of free_space.h).
GetOptions packageGetOptions(const std::filesystem::path& zip);
// The trace line of a download that continued a part file ("" when it started from zero).
std::string resumedLine(const Transfer& transfer, const std::string& zipFileName);

// A new name for the next download of zip (numbers count up through the run).
std::filesystem::path nextDownloadTarget(const std::filesystem::path& zip);
// The resumable part file of the package whose zip path this is ("olum/f2.zip.part").
std::filesystem::path resumablePartOf(const std::filesystem::path& zip);
// True for a download file or a fresh part file ("f1.zip.dl3", "tashvigh.zip.dl1.part-Ab12Cd"),
// never for a resumable part file or its validator.
bool isDownloadFileName(const std::string& fileName);
// Removes download files left by a run that was cut off, up to maxDepth folders below root.
// Resumable part files stay, to be continued.
int sweepDownloadLeftovers(const std::filesystem::path& root, int maxDepth = 4);
// Removes the zip of every lesson whose presence path exists, with the resumable part file
// of its download and that file's validator: a run cut off between placing a lesson and
// deleting its zip leaves them, and a Present lesson is never fetched again, so nothing else
// would ever remove them. The start-up packages' zips are not lessons': a leftover one is
// unpacked again. Returns how many files went. Only while no lesson is being fetched or
// unpacked (the first main-menu entry of a run).
int sweepZipsOfPresentLessons(const std::filesystem::path& base, const std::string& movieExt);
// True when name can stand for one file inside a folder: not empty, no '/', not "." or "..",
// and otherwise a safe relative name.
bool isPlainFileName(const std::string& name);

}  // namespace kh
